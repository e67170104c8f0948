// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The compositor's seats and the devices on them, as they come and go: a
// pointer, hidden over the user's own surfaces and followed there (also as
// the distances it moves, where the compositor offers relative pointers),
// and a keyboard whose keys are told apart by the seat's keymap.
//
// The seats may live on a connection somebody else owns: their objects are
// on the queue of the registry they were bound from, until MoveToQueue.
#include "platform/wayland/Keymap.h"

#include <wayland-client.h>

#include <cstdint>
#include <memory>
#include <vector>

struct zwp_relative_pointer_manager_v1;

namespace lf {

// What the user listens to on each seat.
enum class TSeatDevices { Pointer, PointerAndKeyboard };

// A key pressed on a seat, with what its keymap says of it.
struct TSeatKey {
    uint32_t Key; // evdev's code
    bool Alt;     // it is Alt or AltGr
    bool AltHeld; // Alt is held as it is pressed
};

// What the user of the seats hears, and the one thing they ask it.
class TSeatEvents {
public:
    // Whether Surface is one of the user's: a pointer entering it shows no
    // cursor there, and is followed while it stays.
    virtual bool Ours(wl_surface* surface) = 0;
    // The pointer is at X, Y (Surface's logical pixels) over Surface, one of
    // the user's: where it entered, or moved to.
    virtual void PointerAt(wl_surface* /*surface*/, double /*x*/, double /*y*/) {}
    // The pointer moved by DX, DY (logical pixels, as it moved on the
    // screen) over one of the user's surfaces, or onto one: the whole of a
    // move, also of one that brought it there from elsewhere. Only with
    // relative pointers (AddRelativePointers).
    virtual void PointerMoved(double /*dx*/, double /*dy*/) {}
    virtual void KeyPressed(const TSeatKey& /*key*/) {}

protected:
    ~TSeatEvents() = default;
};

class TSeats {
public:
    TSeats(TSeatEvents& events, TSeatDevices devices);
    ~TSeats();
    TSeats(const TSeats&) = delete;
    TSeats& operator=(const TSeats&) = delete;

    // A wl_seat global: bound and listened to.
    void Add(wl_registry* registry, uint32_t name, uint32_t version);
    // The relative-pointer global (zwp_relative_pointer_manager_v1), when
    // Interface names it: bound, and every pointer's moves heard as
    // distances too (PointerMoved). Whether it was that global.
    bool AddRelativePointers(wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    // Global Name went: whether it was one of the seats.
    bool Remove(uint32_t name);
    size_t Count() const { return FSeats.size(); }
    // Every seat and device on Queue from now on (null: the display's
    // default queue); devices that come later follow their seat.
    void MoveToQueue(wl_event_queue* queue);

    struct TSeat;

private:
    friend struct TSeatListeners;
    TSeatEvents& FEvents;
    const TSeatDevices FDevices;
    // Where the keymaps are compiled (null without keyboards).
    xkb_context* FXkb = nullptr;
    // Where the pointers' relative pointers come from (null without).
    zwp_relative_pointer_manager_v1* FRelative = nullptr;
    std::vector<std::unique_ptr<TSeat>> FSeats;
};

} // namespace lf
