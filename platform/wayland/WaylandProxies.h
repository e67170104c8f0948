// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the show's two Wayland clients (WaylandCursor.cpp on Qt's connection,
// LayerShow.cpp on its own) do alike with the seat's objects.
#include <wayland-client.h>

namespace lf {

// Lets go of a seat or one of its devices: at once where its version has
// the release request, else by forgetting it on our side.
inline void DropProxy(wl_pointer*& pointer)
{
    if (pointer && wl_pointer_get_version(pointer) >= WL_POINTER_RELEASE_SINCE_VERSION)
        wl_pointer_release(pointer);
    else if (pointer)
        wl_pointer_destroy(pointer);
    pointer = nullptr;
}
inline void DropProxy(wl_keyboard*& keyboard)
{
    if (keyboard && wl_keyboard_get_version(keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
        wl_keyboard_release(keyboard);
    else if (keyboard)
        wl_keyboard_destroy(keyboard);
    keyboard = nullptr;
}
inline void DropProxy(wl_seat*& seat)
{
    if (seat && wl_seat_get_version(seat) >= WL_SEAT_RELEASE_SINCE_VERSION)
        wl_seat_release(seat);
    else if (seat)
        wl_seat_destroy(seat);
    seat = nullptr;
}

// A listener for a pointer of version 5 or below that hears where the
// pointer goes (Leave and Motion may be null); its other events do nothing.
inline wl_pointer_listener PointerListenerFor(decltype(wl_pointer_listener::enter) enter,
                                              decltype(wl_pointer_listener::leave) leave,
                                              decltype(wl_pointer_listener::motion) motion)
{
    wl_pointer_listener listener{};
    listener.enter = enter;
    listener.leave = leave ? leave : [](void*, wl_pointer*, uint32_t, wl_surface*) {};
    listener.motion = motion ? motion : [](void*, wl_pointer*, uint32_t, wl_fixed_t, wl_fixed_t) {};
    listener.button = [](void*, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t) {};
    listener.axis = [](void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {};
    listener.frame = [](void*, wl_pointer*) {};
    listener.axis_source = [](void*, wl_pointer*, uint32_t) {};
    listener.axis_stop = [](void*, wl_pointer*, uint32_t, uint32_t) {};
    listener.axis_discrete = [](void*, wl_pointer*, uint32_t, int32_t) {};
    return listener;
}

} // namespace lf
