// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A surface of ours on an output's overlay layer (wlroots' layer shell):
// all of the output, above panels and full-screen windows alike, over the
// areas panels reserve, with the keyboard for itself alone while it is
// mapped. The compositor gives it its size, in logical pixels; a buffer
// shows at the output's scale.
#include "platform/wayland/BufferPool.h"
#include "platform/wayland/Damage.h"

#include <wayland-client.h>

#include <cstdint>

struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;

namespace lf {

// The layer shell's global.
class TLayerShell {
public:
    // Global Name of Registry, offered at Version.
    TLayerShell(wl_registry* registry, uint32_t name, uint32_t version);
    ~TLayerShell();
    TLayerShell(const TLayerShell&) = delete;
    TLayerShell& operator=(const TLayerShell&) = delete;

    // Whether a global announced as Interface is the layer shell.
    static bool IsInterface(const char* interface);
    zwlr_layer_shell_v1* Proxy() const { return FProxy; }

private:
    zwlr_layer_shell_v1* FProxy;
};

// What the owner of a layer surface hears.
class TLayerSurfaceEvents {
public:
    // The compositor gave the surface its size (again).
    virtual void LayerConfigured() = 0;
    // The compositor took the surface away (its output is going): only its
    // destruction is left to do.
    virtual void LayerClosed() = 0;

protected:
    ~TLayerSurfaceEvents() = default;
};

class TLayerSurface {
public:
    // Asks for the surface on Output (committed without a buffer: the
    // compositor answers with its size).
    TLayerSurface(wl_compositor* compositor, const TLayerShell& shell, wl_output* output, TLayerSurfaceEvents& events);
    ~TLayerSurface();
    TLayerSurface(const TLayerSurface&) = delete;
    TLayerSurface& operator=(const TLayerSurface&) = delete;

    wl_surface* Surface() const { return FSurface; }
    // The size the compositor gave, in its logical pixels, once it has.
    bool Configured() const { return FConfigured; }
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    // The scale its buffers were last shown at.
    int32_t BufferScale() const { return FBufferScale; }

    // Shows Buffer at Scale buffer pixels per logical one; Damage (in the
    // buffer's pixels) is what changed since the last commit.
    void Commit(TShmBuffer& buffer, const TDamage& damage, int32_t scale);

private:
    static void Configure(void* data, zwlr_layer_surface_v1* role, uint32_t serial, uint32_t width, uint32_t height);
    static void Close(void* data, zwlr_layer_surface_v1* role);

    TLayerSurfaceEvents& FEvents;
    wl_surface* FSurface = nullptr;
    zwlr_layer_surface_v1* FRole = nullptr;
    int32_t FWidth = 0, FHeight = 0;
    bool FConfigured = false;
    int32_t FBufferScale = 1;
};

} // namespace lf
