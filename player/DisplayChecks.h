// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a mode checks of the display before Qt sees it: Qt ends the process
// from inside its constructor when it cannot reach one, and a Wayland
// session needs the show to speak Wayland.

namespace lf {

// Whether a variable's value is set and not empty.
inline bool NonEmpty(const char* value) { return value && *value; }

// Whether there is a display to show on; when not, says why on stderr
// ("no display to show on", "cannot open display 'X'"). A display that goes
// away after this check is caught as Qt gives up (GuardDisplayConnection).
bool HaveDisplay();

// Under a Wayland session an X11 client gets no keyboard the compositor
// does not give it, and XWayland gives it none while the focus is on a
// Wayland window: the keys meant to end the show would go to that window.
// The show runs as a Wayland client there (QT_QPA_PLATFORM=wayland),
// whatever QT_QPA_PLATFORM asks for, or not at all: false, and why on
// stderr, when Qt's Wayland platform is missing.
bool ChooseShowPlatform();

} // namespace lf
