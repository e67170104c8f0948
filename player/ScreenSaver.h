// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Start-up: the mode chosen from the command line.
#include <cstdint>
#include <string>
#include <vector>

namespace lf {

enum class TSaverMode { Configure, Show, Preview, None, Hosted, Help, Version };

// From the first argument: no argument is configure; otherwise its first or
// second character (ASCII upper-cased) picks C, then S, then P, in that
// order of precedence; anything else is none, except the options of an X11
// screen-saver daemon's hacks (--root, -root, --window-id, -window-id),
// which select the hosted show, and --help and --version, which print the
// usage or the version. None of those forms picks a letter mode.
TSaverMode ChooseMode(const std::vector<std::string>& args);

// Where the hosted show draws: the window given with --window-id (which wins
// over --root), else the window in XscreensaverWindow (the daemon's
// $XSCREENSAVER_WINDOW) when set, else the root window (Window 0). Music
// never plays in a window given by id: that is a settings tool's preview.
struct THostedTarget {
    uint32_t Window = 0;
    bool Music = true;
};
// Fails (std::runtime_error, saying what) on a missing or bad window id.
THostedTarget ChooseHostedTarget(const std::vector<std::string>& args, const char* xscreensaverWindow);
// A window id: decimal, or hexadecimal after 0x; 1 to 2^32 - 1.
bool ParseWindowId(const std::string& text, uint32_t& id);

// The album file named before the mode: "--album FILE" as the first two
// arguments. Rest holds the arguments after it (all of Args when Given is
// false), which keep the meaning they have without it. Fails
// (std::runtime_error) on --album without a file.
struct TAlbumOption {
    bool Given = false;
    std::string File;
    std::vector<std::string> Rest;
};
TAlbumOption SplitAlbumOption(const std::vector<std::string>& args);

// Start-up: chooses the mode from argv and runs it; the program's exit code.
// An error that escapes a mode is shown in the error box and gives 1. A
// mode ended by a termination signal ends by that signal (Termination.h).
int RunScreenSaver(int argc, char** argv);

} // namespace lf
