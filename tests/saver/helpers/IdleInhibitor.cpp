// SPDX-License-Identifier: GPL-3.0-or-later
// lumenfold-idle-inhibitor: a window that holds the compositor's idle off,
// as a video player does: a mapped xdg toplevel with a zwp_idle_inhibitor_v1
// on its surface. It prints "inhibiting" once the compositor has shown the
// window with the inhibitor, then stays until it is ended.
#include "idle-inhibit-client.h"
#include "xdg-shell-client.h"

#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Binds the compositor's globals, makes a window, and waits for its first configure before giving
// it a picture, as xdg-shell forbids a buffer earlier. The listeners run inside main's roundtrip
// and dispatch calls, on the same thread, and pass their results on through the variables below. A
// failure before the message is printed ends the program with 1, so whoever started it sees either
// the line or an exit.
constexpr int Width = 320, Height = 240;

wl_compositor* Compositor = nullptr;
wl_shm* Shm = nullptr;
xdg_wm_base* WmBase = nullptr;
zwp_idle_inhibit_manager_v1* InhibitManager = nullptr;
// Set by the first configure and not cleared again; later ones are only acknowledged.
bool Configured = false;

template <typename T>
T* Bind(wl_registry* registry, uint32_t name, const wl_interface& interface, uint32_t version)
{
    return static_cast<T*>(wl_registry_bind(registry, name, &interface, version));
}

// Version 1 is asked for throughout, which a compositor offering the interface has, so the
// advertised version goes unread.
const wl_registry_listener Registry = {
    .global =
        [](void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
            if (std::strcmp(interface, wl_compositor_interface.name) == 0)
                Compositor = Bind<wl_compositor>(registry, name, wl_compositor_interface, 1);
            else if (std::strcmp(interface, wl_shm_interface.name) == 0)
                Shm = Bind<wl_shm>(registry, name, wl_shm_interface, 1);
            else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0)
                WmBase = Bind<xdg_wm_base>(registry, name, xdg_wm_base_interface, 1);
            else if (std::strcmp(interface, zwp_idle_inhibit_manager_v1_interface.name) == 0)
                InhibitManager =
                    Bind<zwp_idle_inhibit_manager_v1>(registry, name, zwp_idle_inhibit_manager_v1_interface, 1);
        },
    .global_remove = [](void*, wl_registry*, uint32_t) {},
};

// A window that leaves pings unanswered may be treated as hung.
const xdg_wm_base_listener WmBaseListener = {
    .ping = [](void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); },
};

const xdg_surface_listener SurfaceListener = {
    .configure =
        [](void*, xdg_surface* surface, uint32_t serial) {
            xdg_surface_ack_configure(surface, serial);
            Configured = true;
        },
};

// The handlers do nothing but must exist, since libwayland aborts on an event whose handler is
// null. The window thus keeps its size and ignores requests to close.
const xdg_toplevel_listener ToplevelListener = {
    .configure = [](void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {},
    .close = [](void*, xdg_toplevel*) {},
    .configure_bounds = [](void*, xdg_toplevel*, int32_t, int32_t) {},
    .wm_capabilities = [](void*, xdg_toplevel*, wl_array*) {},
};

// A grey picture in shared memory.
wl_buffer* Picture()
{
    // Four bytes a pixel: 320 * 4 = 1280 a row, and 1280 * 240 = 307200 in all.
    const int stride = Width * 4, size = stride * Height;
    int fd = memfd_create("lumenfold-idle-inhibitor", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, size) != 0)
        return nullptr;
    void* pixels = mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED)
        return nullptr;
    std::memset(pixels, 0x80, size_t(size));
    // The pixels stay in the memory file, which the compositor maps through its own descriptor.
    munmap(pixels, size_t(size));
    wl_shm_pool* pool = wl_shm_create_pool(Shm, fd, size);
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, Width, Height, stride, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive, so the pool can go at once.
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

} // namespace

int main()
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::perror("lumenfold-idle-inhibitor: no compositor");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &Registry, nullptr);
    // The globals are announced before the roundtrip's reply, so after it a null pointer means the
    // interface is not offered.
    wl_display_roundtrip(display);
    if (!Compositor || !Shm || !WmBase || !InhibitManager) {
        std::fprintf(stderr, "lumenfold-idle-inhibitor: the compositor lacks xdg-shell or idle-inhibit\n");
        return 1;
    }
    xdg_wm_base_add_listener(WmBase, &WmBaseListener, nullptr);
    wl_surface* surface = wl_compositor_create_surface(Compositor);
    xdg_surface* shell = xdg_wm_base_get_xdg_surface(WmBase, surface);
    xdg_surface_add_listener(shell, &SurfaceListener, nullptr);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(shell);
    xdg_toplevel_add_listener(toplevel, &ToplevelListener, nullptr);
    xdg_toplevel_set_title(toplevel, "video");
    // A commit without a buffer, which asks the compositor for the first configure.
    wl_surface_commit(surface);
    while (!Configured)
        if (wl_display_dispatch(display) < 0)
            return 1;
    wl_buffer* buffer = Picture();
    if (!buffer)
        return 1;
    wl_surface_attach(surface, buffer, 0, 0);
    wl_surface_damage(surface, 0, 0, Width, Height);
    // Comes before the commit that maps the window, so the window never shows without its
    // inhibitor.
    zwp_idle_inhibit_manager_v1_create_inhibitor(InhibitManager, surface);
    wl_surface_commit(surface);
    // Returns once the compositor has handled the requests above; a protocol error makes it
    // negative.
    if (wl_display_roundtrip(display) < 0)
        return 1;
    std::printf("inhibiting\n");
    // Output to a pipe is held back in a buffer, and a reader would wait for the line in vain.
    std::fflush(stdout);
    // Goes on answering pings until the connection breaks, which counts as a normal end.
    while (wl_display_dispatch(display) >= 0) {
    }
    return 0;
}
