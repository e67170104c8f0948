// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The mode runners: each mode from its display checks to its exit code, in
// the application frame they share (ModeApplication.h).
#include <string>
#include <vector>

namespace lf {

// Exists while a preview process runs: one preview per user and display at
// a time. The marker is "Vistaloom Screensaver.<uid>.<display>", locked in
// the user's private folder, where no other user can take it first.
inline constexpr const char* PreviewMarkerName = "Vistaloom Screensaver";

// Show mode: the full-screen show (the layer-shell show on a Wayland
// compositor that offers it) until it ends.
int RunShow(int argc, char** argv);

// Preview mode: paints into the host window named by the second argument
// until that window is gone.
int RunPreview(int argc, char** argv, const std::vector<std::string>& args);

// Configure mode: the options dialog as the main window until it closes.
int RunConfigure(int argc, char** argv);

// Hosted show: the whole show in a screen-saver daemon's window until a
// termination signal or the window's end; errors go to stderr only.
int RunHosted(int argc, char** argv, const std::vector<std::string>& args);

} // namespace lf
