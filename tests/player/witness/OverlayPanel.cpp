// SPDX-License-Identifier: GPL-3.0-or-later
// A panel of a Wayland desktop, as a bar or a notification would put one up:
// a strip across the top of the first output on a layer of the layer shell
// (the overlay one unless told otherwise), taking no keys. The show must
// cover it. Appends to FILE "configured WIDTHxHEIGHT" when it has its size,
// "mapped" once the compositor holds its picture, and "closed" when the
// compositor takes the surface away.
//
// lumenfold-overlay-panel FILE [LAYER [RRGGBB [HEIGHT]]]
//   LAYER: background, bottom, top or overlay; the colour red by default.
#include <wayland-client.h>

// The protocol names a request's argument "namespace", a C++ keyword.
#define namespace name_space
#include "layer-shell-client.h"
#undef namespace

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

struct TPanel {
    wl_compositor* Compositor = nullptr;
    wl_shm* Shm = nullptr;
    wl_output* Output = nullptr; // the first one the compositor names
    zwlr_layer_shell_v1* Shell = nullptr;
    zwlr_layer_surface_v1* Layer = nullptr;
    wl_surface* Surface = nullptr;
    wl_buffer* Buffer = nullptr;
    uint32_t Colour = 0xff0000;
    std::string File;
    bool Closed = false;
    bool Failed = false;
};

void Note(const TPanel& panel, const std::string& line)
{
    if (FILE* f = std::fopen(panel.File.c_str(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    auto* p = static_cast<TPanel*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0)
        p->Compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    else if (std::strcmp(interface, wl_shm_interface.name) == 0)
        p->Shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (std::strcmp(interface, wl_output_interface.name) == 0 && !p->Output)
        p->Output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1));
    else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0)
        p->Shell =
            static_cast<zwlr_layer_shell_v1*>(wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 1));
}

void GlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener RegistryListener = {Global, GlobalRemove};

// A buffer of one colour, its memory shared with the compositor.
wl_buffer* Fill(wl_shm* shm, int width, int height, uint32_t colour)
{
    const int stride = width * 4;
    const size_t size = size_t(stride) * size_t(height);
    int fd = memfd_create("lumenfold-overlay-panel", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, off_t(size)) != 0)
        return nullptr;
    void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    auto* p = static_cast<uint32_t*>(pixels);
    for (size_t i = 0; i < size / 4; ++i)
        p[i] = 0xff000000u | colour;
    munmap(pixels, size);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int32_t(size));
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

void Configure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width, uint32_t height)
{
    auto* p = static_cast<TPanel*>(data);
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    if (p->Buffer) // one picture is all a panel of one colour needs
        return;
    p->Buffer = Fill(p->Shm, int(width), int(height), p->Colour);
    if (!p->Buffer) {
        p->Failed = true;
        return;
    }
    wl_surface_attach(p->Surface, p->Buffer, 0, 0);
    wl_surface_damage(p->Surface, 0, 0, int32_t(width), int32_t(height));
    wl_surface_commit(p->Surface);
    // Written after the round trip in main: the compositor has the picture.
    Note(*p, "configured " + std::to_string(width) + "x" + std::to_string(height));
}

void Closed(void* data, zwlr_layer_surface_v1*)
{
    auto* p = static_cast<TPanel*>(data);
    p->Closed = true;
    Note(*p, "closed");
}

const zwlr_layer_surface_v1_listener LayerListener = {Configure, Closed};

uint32_t LayerNamed(const std::string& name)
{
    if (name == "background")
        return ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND;
    if (name == "bottom")
        return ZWLR_LAYER_SHELL_V1_LAYER_BOTTOM;
    if (name == "top")
        return ZWLR_LAYER_SHELL_V1_LAYER_TOP;
    return ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [LAYER [RRGGBB [HEIGHT]]]\n", argv[0]);
        return 2;
    }
    TPanel panel;
    panel.File = argv[1];
    const uint32_t layer = LayerNamed(argc > 2 ? argv[2] : "overlay");
    if (argc > 3)
        panel.Colour = uint32_t(std::strtoul(argv[3], nullptr, 16)) & 0xffffff;
    const uint32_t height = argc > 4 ? uint32_t(std::strtoul(argv[4], nullptr, 10)) : 40;

    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "overlay panel: no compositor\n");
        return 1;
    }
    wl_registry_add_listener(wl_display_get_registry(display), &RegistryListener, &panel);
    wl_display_roundtrip(display);
    if (!panel.Compositor || !panel.Shm || !panel.Output || !panel.Shell) {
        std::fprintf(stderr, "overlay panel: the compositor offers no layer shell, shared memory or output\n");
        return 1;
    }
    panel.Surface = wl_compositor_create_surface(panel.Compositor);
    panel.Layer =
        zwlr_layer_shell_v1_get_layer_surface(panel.Shell, panel.Surface, panel.Output, layer, "lumenfold-test-panel");
    zwlr_layer_surface_v1_add_listener(panel.Layer, &LayerListener, &panel);
    zwlr_layer_surface_v1_set_anchor(panel.Layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                      ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_size(panel.Layer, 0, height);
    zwlr_layer_surface_v1_set_keyboard_interactivity(panel.Layer, 0);
    wl_surface_commit(panel.Surface); // the first commit, without a buffer, asks for the configure

    while (!panel.Buffer && !panel.Failed && !panel.Closed && wl_display_dispatch(display) != -1) {
    }
    if (!panel.Buffer || wl_display_roundtrip(display) == -1) {
        std::fprintf(stderr, "overlay panel: no picture committed\n");
        return 1;
    }
    Note(panel, "mapped");
    while (!panel.Closed && wl_display_dispatch(display) != -1) {
    }
    return panel.Closed ? 0 : 1;
}
