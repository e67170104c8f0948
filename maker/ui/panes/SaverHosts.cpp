// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker/ui/panes/SaverHosts.h"

#include "platform/core/IniFile.h"

#include <algorithm>

namespace lf {

TSaverHost ChooseSaverHost(const TSession& session, const std::vector<TSaverDaemon>& running)
{
    auto runs = [&](TSaverDaemon daemon) { return std::find(running.begin(), running.end(), daemon) != running.end(); };
    if (runs(TSaverDaemon::Xscreensaver))
        return TSaverHost::Xscreensaver;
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

std::string IdleServiceEntry()
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Lumenfold screen saver\n"
           "Comment=Plays your chosen photo album when the computer is idle\n"
           "Exec=lumenfold-saver\n"
           "TryExec=lumenfold-saver\n"
           "Terminal=false\n"
           "NoDisplay=true\n"
           "X-GNOME-Autostart-enabled=true\n";
}

} // namespace lf
