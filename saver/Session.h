// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which desktop the user's session runs, and which screen-saver daemons of
// theirs already run: what the idle service and the album maker's "Use as
// screen saver" decide by. Read from the session's environment (as the
// desktop's session manager sets it) and from the process table, nothing
// else: no program is run to ask.
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace lf {

enum class TDesktop { Unknown, Gnome, Plasma, Mate, Xfce, Cinnamon, Wlroots };

struct TSession {
    TDesktop Desktop = TDesktop::Unknown;
    // What XDG_CURRENT_DESKTOP (else XDG_SESSION_DESKTOP, DESKTOP_SESSION)
    // said, as it said it.
    std::string Name;
    bool Wayland = false; // WAYLAND_DISPLAY is set
    bool X11 = false;     // DISPLAY is set
    bool operator==(const TSession&) const = default;
};

// A variable's value, or null when unset: getenv, or a table in tests.
using TEnvironment = std::function<const char*(const char* name)>;

TSession DetectSession(const TEnvironment& environment);
// The name a person knows the desktop by ("GNOME", "KDE Plasma", "sway or
// another wlroots compositor", "an X11 session", ...).
std::string DesktopName(const TSession& session);

enum class TSaverDaemon { Xscreensaver, MateScreensaver, XfceScreensaver, CinnamonScreensaver };

// The screen-saver daemons that run as this user on this session's X
// display ($DISPLAY, or Display where given), read from /proc (ProcRoot in
// tests), each named once. A daemon on another display saves another
// session's screen (or a test's), and without a display none saves ours.
std::vector<TSaverDaemon> RunningSaverDaemons(const std::string& procRoot = "/proc");
std::vector<TSaverDaemon> RunningSaverDaemons(const std::string& procRoot, const std::string& display);

// A process's environment as it started (readable by its own user only);
// empty when it cannot be read.
std::vector<std::pair<std::string, std::string>> ProcessEnvironment(const std::string& processDir);

// A file of a process's /proc folder, whole; empty when it cannot be read
// (the process may end between the folder's listing and the read).
std::string ReadProcFile(const std::string& path);
// "xscreensaver", "mate-screensaver", ...
const char* DaemonName(TSaverDaemon daemon);

} // namespace lf
