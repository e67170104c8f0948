// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Letting go of the compositor's objects: at once where their version has
// the release request, else by forgetting them on our side.
#include <wayland-client.h>

#include <memory>

namespace lf {

// Proxy let go of, and forgotten (null from then on).
template <typename T, uint32_t ReleaseSince, void (*Release)(T*)>
void DropWith(T*& proxy)
{
    auto* object = reinterpret_cast<wl_proxy*>(proxy);
    if (object && wl_proxy_get_version(object) >= ReleaseSince)
        Release(proxy);
    else if (object)
        wl_proxy_destroy(object);
    proxy = nullptr;
}

inline void DropProxy(wl_pointer*& pointer)
{
    DropWith<wl_pointer, WL_POINTER_RELEASE_SINCE_VERSION, wl_pointer_release>(pointer);
}
inline void DropProxy(wl_keyboard*& keyboard)
{
    DropWith<wl_keyboard, WL_KEYBOARD_RELEASE_SINCE_VERSION, wl_keyboard_release>(keyboard);
}
inline void DropProxy(wl_seat*& seat) { DropWith<wl_seat, WL_SEAT_RELEASE_SINCE_VERSION, wl_seat_release>(seat); }
inline void DropProxy(wl_output*& output)
{
    DropWith<wl_output, WL_OUTPUT_RELEASE_SINCE_VERSION, wl_output_release>(output);
}

// A global with no request to let go of it (wl_compositor, wl_shm before
// version 2, the registry): forgotten on our side when its holder goes.
struct TForgetProxy {
    template <typename T>
    void operator()(T* proxy) const
    {
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(proxy));
    }
};
template <typename T>
using TProxy = std::unique_ptr<T, TForgetProxy>;

} // namespace lf
