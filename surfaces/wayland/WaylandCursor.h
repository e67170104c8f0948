// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pointer hidden over the show's own surfaces on a Wayland compositor.
//
// A Wayland client sets the cursor image for its surfaces itself, answering
// each pointer enter with the enter's serial; Qt's Wayland platform (6.4)
// sends no cursor for our windows, so the compositor keeps the last image
// it drew. This object binds the seats on Qt's own connection, keeps a
// pointer of its own on each, and answers every enter onto one of the
// show's windows with no cursor image. Any pointer object of the client may
// set the cursor with the serial of an enter the client received.
//
// Where the compositor offers relative pointers, it also hears how far the
// pointer moves over those windows, or onto them (Moved): Qt tells only
// where the pointer is, and a compositor that sends no enter to a window
// mapped under a resting pointer (mutter) leaves the first such place
// unknown.
//
// Its objects live on the connection's default queue, which Qt dispatches
// on the GUI thread: the listeners run there, beside Qt's own.
#include <functional>
#include <memory>
#include <vector>

class QWindow;

namespace lf {

class TWaylandCursor {
public:
    // Windows: the show's windows as they are now (asked at each enter:
    // covers come and go with the outputs). Moved, when given, hears each
    // move in logical pixels. Does nothing where Qt does not run on
    // Wayland.
    explicit TWaylandCursor(std::function<std::vector<QWindow*>()> windows,
                            std::function<void(double dx, double dy)> moved = {});
    ~TWaylandCursor();
    TWaylandCursor(const TWaylandCursor&) = delete;
    TWaylandCursor& operator=(const TWaylandCursor&) = delete;

    // Its Wayland objects, and what it does with their events.
    struct TState;

private:
    std::unique_ptr<TState> FState;
};

} // namespace lf
