// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A client's connection to the compositor: the display, its registry, the
// globals it announces, and the reading and sending of messages without
// ever blocking, for a caller whose event loop watches the socket.
//
// A connection of our own is opened here and closed with this object. One
// that somebody else owns (Qt's) is only borrowed: its globals are learnt
// on a queue of our own, so that waiting for them dispatches none of the
// owner's events, until UseDefaultQueue hands them to the owner's queue.
#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

namespace lf {

// Who hears of the compositor's globals: each one announced (those there
// at first, and those that come later) and each one that goes.
class TWaylandGlobals {
public:
    virtual void Global(wl_registry* registry, uint32_t name, const char* interface, uint32_t version) = 0;
    virtual void GlobalRemove(uint32_t name) = 0;

protected:
    ~TWaylandGlobals() = default;
};

// Whether a global announced as Interface is Known.
inline bool IsInterface(const char* interface, const wl_interface& known)
{
    return std::strcmp(interface, known.name) == 0;
}

// Global Name of Registry, offered at version Offered, bound at the newest
// version both sides know (Wanted at most): requests newer than what it was
// bound at are checked against its version where they are made.
template <typename T>
T* BindGlobal(wl_registry* registry, uint32_t name, const wl_interface& interface, uint32_t offered, uint32_t wanted)
{
    return static_cast<T*>(wl_registry_bind(registry, name, &interface, std::min(offered, wanted)));
}

enum class TFlushResult { Sent, SocketFull, Broken };

class TWaylandConnection {
public:
    // Connects to the compositor of $WAYLAND_DISPLAY (or $WAYLAND_SOCKET).
    TWaylandConnection();
    // Borrows Display (null: nothing to borrow).
    explicit TWaylandConnection(wl_display* display);
    ~TWaylandConnection();
    TWaylandConnection(const TWaylandConnection&) = delete;
    TWaylandConnection& operator=(const TWaylandConnection&) = delete;

    wl_display* Display() const { return FDisplay; }
    bool Connected() const { return FDisplay; }
    // The compositor ended the connection (a protocol error, or it went).
    bool Failed() const { return FDisplay && wl_display_get_error(FDisplay) != 0; }
    // The socket, for the caller's event loop.
    int Fd() const { return wl_display_get_fd(FDisplay); }

    // Globals hears of every global from now on (one listener, once).
    void Listen(TWaylandGlobals& globals);
    // Waits for the compositor to answer all that was asked so far, its
    // events dispatched: false when the connection broke.
    bool Roundtrip();
    // Reads what the socket holds and dispatches it: false when the
    // connection broke (OnBroken has said why).
    bool Dispatch();
    // Sends what was asked; SocketFull: the rest waits until the socket is
    // writable again. Broken: OnBroken has said why.
    TFlushResult Flush();
    // A borrowed display: the registry goes to the owner's default queue.
    void UseDefaultQueue();

    // The connection broke: Why, in words (called once per failure).
    std::function<void(const char* why)> OnBroken;

private:
    bool Broken(int error);

    wl_display* FDisplay = nullptr;
    bool FOwned = false;
    // A borrowed display's private queue, and the display on it.
    wl_event_queue* FQueue = nullptr;
    wl_display* FWrapper = nullptr;
    wl_registry* FRegistry = nullptr;
    TWaylandGlobals* FGlobals = nullptr;
};

} // namespace lf
