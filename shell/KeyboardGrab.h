#pragma once
// A screen saver that plays while another program holds the keyboard sends
// the keys meant to end it to that program (a terminal would run them). On
// X11 the show takes the keyboard before it draws anything; when another
// client holds it, the show waits a little (a menu or a drag ends soon) and
// then gives up rather than play without it.
#include <chrono>
#include <cstdint>
#include <functional>

namespace lf {

inline constexpr std::chrono::milliseconds KeyboardPatience{3000};

// Maps Window (a top-level window of the application's own X11 connection)
// and grabs the keyboard for it, trying again until Patience passes or Stop says so. True
// once held; true at once when the application does not run on X11.
bool GrabX11Keyboard(uint32_t window, std::chrono::milliseconds patience, const std::function<bool()>& stop);

} // namespace lf
