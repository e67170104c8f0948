// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What "Use as screen saver" does on each desktop: which program starts the
// screen saver there, and what it needs to play the installed saver (the
// chosen album).
//
//   xscreensaver runs         its list lists the saver, mode "one" selects it
//   mate-screensaver          its theme is Lumenfold (gsettings)
//   xfce4-screensaver         the user picks the theme in its settings
//   anything else             Lumenfold's idle service, lumenfold-saver,
//   (GNOME, Plasma, Cinnamon, started now and at every log-in (XDG autostart)
//   sway, plain X11)
//
// A daemon that runs decides before the desktop's name does: a MATE session
// running xscreensaver instead of its own saver uses xscreensaver's list.
#include "saver/Session.h"

#include <string>
#include <vector>

namespace lf {

enum class TSaverHost { Xscreensaver, Mate, Xfce, IdleService };

TSaverHost ChooseSaverHost(const TSession& session, const std::vector<TSaverDaemon>& running);

// The theme id mate-screensaver knows the installed entry by
// (applications/screensavers/lumenfold.desktop).
inline constexpr const char* MateThemeId = "screensavers-lumenfold";

// The idle service's autostart entry, $XDG_CONFIG_HOME/autostart/...: its
// path and its text (it runs lumenfold-saver with no arguments: the album
// and the idle time are the user's choice, settings/SaverChoice.h).
std::string IdleServiceEntryFile();
std::string IdleServiceEntry();

} // namespace lf
