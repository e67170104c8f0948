// SPDX-License-Identifier: GPL-3.0-or-later
#include "saver/SaverHosts.h"

#include "platform/core/IniFile.h"

#include <algorithm>

namespace lf {

// Decides which program shows the album in a session, and supplies the texts that go with that
// decision. ChooseSaverHost tests the hosts in a fixed order and the first match wins, so a
// running xscreensaver is chosen even in a MATE session. The idle service is the fallback, and the
// autostart entry built here is what lets a login start it.
TSaverHost ChooseSaverHost(const TSession& session, const std::vector<TSaverDaemon>& running)
{
    auto runs = [&](TSaverDaemon daemon) { return std::find(running.begin(), running.end(), daemon) != running.end(); };
    if (runs(TSaverDaemon::Xscreensaver))
        return TSaverHost::Xscreensaver;
    // MATE is accepted on the desktop alone, even if its daemon is not in the running list.
    if (runs(TSaverDaemon::MateScreensaver) || session.Desktop == TDesktop::Mate)
        return TSaverHost::Mate;
    // Debian's Xfce has no saver of its own (xfce4-screensaver is not
    // packaged): only a running one is used.
    if (runs(TSaverDaemon::XfceScreensaver))
        return TSaverHost::Xfce;
    // cinnamon-screensaver plays nobody else's savers since Cinnamon 4.
    return TSaverHost::IdleService;
}

std::string IdleServiceEntryFile() { return GetWindowsDir() + "autostart/lumenfold-saver.desktop"; }

// TryExec makes a login skip the entry when the program is no longer installed, and NoDisplay
// keeps it out of the menus.
std::string IdleServiceEntry()
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Lumenfold Idle Service\n"
           "GenericName=Screen Saver\n"
           "Comment=Plays your chosen photo album when the session is idle; a key or the mouse brings the desktop "
           "back\n"
           "Exec=lumenfold-saver\n"
           "TryExec=lumenfold-saver\n"
           "Icon=lumenfold-maker\n"
           "Terminal=false\n"
           "NoDisplay=true\n"
           "X-GNOME-Autostart-enabled=true\n"
           "X-GNOME-AutoRestart=false\n";
}

std::string SaverHostName(TSaverHost host)
{
    switch (host) {
    case TSaverHost::Xscreensaver:
        return "xscreensaver (its mode \"Only One Screen Saver\" with Lumenfold, after its own idle time)";
    case TSaverHost::Mate:
        return "MATE's screen saver (its theme \"Lumenfold\", after the idle time in its preferences)";
    case TSaverHost::Xfce:
        return "xfce4-screensaver (its theme \"Lumenfold\", chosen in its settings)";
    // Leaves the switch to share the final return, which also gives the function a result for a
    // value outside the enum.
    case TSaverHost::IdleService:
        break;
    }
    return "Lumenfold's own idle service";
}

} // namespace lf
