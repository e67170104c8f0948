// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The error box: how an error that no handler catches reaches the user.
#include <functional>
#include <string>

namespace lf {

// Writes Message to stderr and, when a GUI application object exists and this
// is its thread, shows it in a modal message box. An unattended run (the "offscreen" Qt platform,
// or LUMENFOLD_UNATTENDED=1) never waits for a person: its box closes itself
// after ErrorBoxUnattendedMs.
void ShowErrorBox(const std::string& message);
inline constexpr int ErrorBoxUnattendedMs = 1000;

// From now on errors go to stderr only, and a box that is open closes at
// once (its ShowErrorBox returns). For a program that is ending (a
// termination signal) and for one that no person watches (a hack drawing
// into a screen-saver daemon's window). Main thread only.
void CloseErrorBoxes();

// Runs a window's event handler; an error it raises is shown in the error
// box and the program goes on. Errors must not unwind through the Qt event
// loop, so every handler that can raise runs through here.
void RunHandler(const std::function<void()>& handler);

} // namespace lf
