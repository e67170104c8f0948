// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A screen saver that plays while another program holds the keyboard sends
// the keys meant to end it to that program (a terminal would run them). On
// X11 the show takes the keyboard before it draws anything; when another
// client holds it, the show waits a little (a menu or a drag ends soon) and
// then gives up rather than play without it.
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>

namespace lf {

inline constexpr std::chrono::milliseconds KeyboardPatience{3000};

class TKeyboardGrab {
public:
    TKeyboardGrab();
    ~TKeyboardGrab() { Release(); }

    // Grabs the keyboard for Window (a top-level window of the application's
    // own X11 connection), trying again from the event loop until it is
    // viewable and no other client holds the keyboard. Done(true) once held
    // (at once when the application does not run on X11), Done(false) when
    // Patience passed without it; never after Release.
    void Take(uint32_t window, std::chrono::milliseconds patience, std::function<void(bool held)> done);
    // Stops trying, and lets go of the keyboard if held.
    void Release();

private:
    void Retry();
    bool TryOnce();

    QTimer FRetry;
    uint32_t FWindow = 0;
    std::chrono::steady_clock::time_point FDeadline;
    std::function<void(bool)> FDone;
    bool FHeld = false;
};

} // namespace lf
