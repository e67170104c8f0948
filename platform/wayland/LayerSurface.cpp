// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/LayerSurface.h"

#include "platform/wayland/WaylandConnection.h"

// The scanner names an argument "namespace", a word C++ keeps for itself.
#define namespace surface_namespace
#include "wlr-layer-shell-client.h"
#undef namespace

namespace lf {

// Binds the compositor's layer shell and puts one surface over a whole output with it.
// Construction asks for the role, size and keyboard and commits without a buffer; a configure
// event then brings a size, which is acknowledged, stored and announced through FEvents. From then
// on Commit shows buffers, sending scale, buffer and damage as one state. A close event only tells
// the owner, who is left to destroy the object.
TLayerShell::TLayerShell(wl_registry* registry, uint32_t name, uint32_t version)
    // Version 3: the destroy request.
    : FProxy(BindGlobal<zwlr_layer_shell_v1>(registry, name, zwlr_layer_shell_v1_interface, version,
                                             ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION))
{}

bool TLayerShell::IsInterface(const char* interface)
{
    // The lf:: is needed: inside the class the plain name finds this one-argument member, not the
    // free function.
    return lf::IsInterface(interface, zwlr_layer_shell_v1_interface);
}

TLayerShell::~TLayerShell()
{
    if (zwlr_layer_shell_v1_get_version(FProxy) >= ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION)
        zwlr_layer_shell_v1_destroy(FProxy);
    else
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(FProxy));
}

TLayerSurface::TLayerSurface(wl_compositor* compositor, const TLayerShell& shell, wl_output* output,
                             TLayerSurfaceEvents& events)
    : FEvents(events), FSurface(wl_compositor_create_surface(compositor))
{
    FRole = zwlr_layer_shell_v1_get_layer_surface(shell.Proxy(), FSurface, output, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY,
                                                  "lumenfold");
    // Static, since libwayland keeps the listener's address and not a copy of it.
    static constexpr zwlr_layer_surface_v1_listener listener = {.configure = Configure, .closed = Close};
    zwlr_layer_surface_v1_add_listener(FRole, &listener, this);
    // The whole output, over panels and their reserved areas, and the
    // keyboard for us alone.
    zwlr_layer_surface_v1_set_anchor(FRole, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // Zero leaves both sides to the compositor, which the protocol allows only with opposite edges
    // anchored, as they are above.
    zwlr_layer_surface_v1_set_size(FRole, 0, 0);
    zwlr_layer_surface_v1_set_exclusive_zone(FRole, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(FRole, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
    // No buffer yet on purpose: attaching one before the first configure is acknowledged is a
    // protocol error.
    wl_surface_commit(FSurface);
}

TLayerSurface::~TLayerSurface()
{
    // The role object has to go before the surface it was given to.
    zwlr_layer_surface_v1_destroy(FRole);
    wl_surface_destroy(FSurface);
}

void TLayerSurface::Configure(void* data, zwlr_layer_surface_v1* role, uint32_t serial, uint32_t width, uint32_t height)
{
    auto* surface = static_cast<TLayerSurface*>(data);
    zwlr_layer_surface_v1_ack_configure(role, serial);
    if (width == 0 || height == 0)
        return; // anchored on every edge: the compositor always says
    surface->FWidth = int32_t(width);
    surface->FHeight = int32_t(height);
    surface->FConfigured = true;
    // Called last, so that the owner finds the new size and Configured already set.
    surface->FEvents.LayerConfigured();
}

void TLayerSurface::Close(void* data, zwlr_layer_surface_v1*)
{
    static_cast<TLayerSurface*>(data)->FEvents.LayerClosed();
}

void TLayerSurface::Commit(TShmBuffer& buffer, const TDamage& damage, int32_t scale)
{
    const uint32_t version = wl_surface_get_version(FSurface);
    if (FBufferScale != scale && version >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION) {
        // Pending until the commit below, so that scale and buffer change together.
        wl_surface_set_buffer_scale(FSurface, scale);
        FBufferScale = scale;
    }
    wl_surface_attach(FSurface, buffer.Buffer(), 0, 0);
    damage.ForEach([this, version](const TRect& r) {
        if (version >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
            wl_surface_damage_buffer(FSurface, r.Left, r.Top, r.Width(), r.Height());
        } else {
            // Older surfaces take damage in logical pixels, so the near edges round down and the
            // far ones up, to cover every changed pixel. At scale 2, Left 3 and Right 7 give left
            // 1 and a far edge of 4: a width of 3, which covers buffer pixels 2 to 7.
            const int32_t s = FBufferScale, left = r.Left / s, top = r.Top / s;
            wl_surface_damage(FSurface, left, top, (r.Right + s - 1) / s - left, (r.Bottom + s - 1) / s - top);
        }
    });
    wl_surface_commit(FSurface);
    buffer.Attached();
}

} // namespace lf
