// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether the idle service is turned on for this user and whether it runs:
// what `lumenfold-saver --status` and the album maker report.
//
// Turned on means a login starts it: the autostart entry copied into the
// user's autostart folder ($XDG_CONFIG_HOME/autostart/lumenfold-saver.desktop,
// which GNOME, Plasma, MATE, Cinnamon and Xfce all run at login), unless that
// copy says Hidden=true; or the systemd user unit enabled
// (graphical-session.target.wants). An entry in a system-wide autostart
// folder ($XDG_CONFIG_DIRS/autostart) counts too, unless the user's own copy
// hides it, as the autostart rules say.
#include <functional>
#include <string>
#include <vector>

namespace lf {

inline constexpr const char* AutostartEntryName = "lumenfold-saver.desktop";
inline constexpr const char* UserUnitName = "lumenfold-saver.service";

// $XDG_CONFIG_HOME/autostart/lumenfold-saver.desktop.
std::string UserAutostartEntry();

struct TServiceOn {
    bool On = false;
    std::string By; // the file that turns it on
};
TServiceOn ServiceTurnedOn();

// Which session a service belongs to: one service runs per key. Env gives
// a variable's value, or nothing.
std::string ServiceSessionKey(const std::function<const char*(const char*)>& env);

// The process ids of this user's other idle services running in the session
// of SessionKey (not ones run for --status or --choose), read from ProcRoot:
// another login's service (another display) is not this session's.
std::vector<int> RunningServices(const std::string& sessionKey, const std::string& procRoot = "/proc");

} // namespace lf
