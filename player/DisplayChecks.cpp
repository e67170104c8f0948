// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/DisplayChecks.h"

#include "platform/x11/X11Window.h"
#include "player/ProcessGuards.h"

#include <QDir>
#include <QLibraryInfo>
#include <QtGlobal>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace lf {

namespace {

// The compositor's socket answers: $WAYLAND_DISPLAY, a name in
// $XDG_RUNTIME_DIR or an absolute path, as libwayland reads it.
bool WaylandReachable()
{
    const char* name = std::getenv("WAYLAND_DISPLAY");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!NonEmpty(name))
        return false;
    // An absolute name stands alone; any other is joined to the runtime folder, so "wayland-0"
    // under /run/user/1000 gives /run/user/1000/wayland-0.
    std::string path = name[0] == '/' ? std::string(name) : std::string(runtime ? runtime : "") + "/" + name;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path that fills sun_path would leave no room for its ending zero. The zeroed address
    // supplies that zero, since copy() writes none.
    if (path.size() >= sizeof address.sun_path)
        return false;
    path.copy(address.sun_path, path.size());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool ok = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        close(fd);
    return ok;
}

// Matches file names in Qt's plugin folder without loading a plugin, so it can run before there is
// an application object.
bool HaveQtWayland()
{
    QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
    return !platforms.entryList({"libqwayland*.so"}, QDir::Files).isEmpty();
}

} // namespace

bool HaveDisplay()
{
    const char* display = std::getenv("DISPLAY");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    bool x11 = display && *display;
    // Matches the start only, so "xcb" with options after it still gets the X11 checks below.
    if (platform && *platform && std::string(platform).rfind("xcb", 0) != 0)
        return true; // another platform of Qt's: it speaks for itself
    if (!x11 && !(wayland && *wayland)) {
        std::fprintf(stderr, "lumenfold: no display to show on (DISPLAY is not set)\n");
        return false;
    }
    // A dead X display is forgiven only when WAYLAND_DISPLAY is set and QT_QPA_PLATFORM is not set
    // at all. With xcb asked for, it is fatal.
    if (x11 && !X11DisplayReachable(display) && !(wayland && *wayland && !platform)) {
        SayCannotOpenDisplay(display);
        return false;
    }
    return true;
}

bool ChooseShowPlatform()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (NonEmpty(platform) && std::string(platform).rfind("xcb", 0) != 0)
        return true; // another platform of Qt's, chosen on purpose
    // No compositor answers, so the environment stays as it is and HaveDisplay, which RunShow
    // calls next, judges the X display.
    if (!WaylandReachable())
        return true;
    if (!HaveQtWayland()) {
        std::fprintf(stderr,
                     "lumenfold: a Wayland session needs Qt's Wayland platform for the show (the "
                     "qt6-wayland package); it does not play without the keyboard\n");
        return false;
    }
    if (NonEmpty(platform))
        std::fprintf(stderr, "lumenfold: a Wayland session: the show runs natively, not through %s\n", platform);
    // Qt reads this while the application is constructed, so it must be set before that.
    // HaveDisplay then sees a platform other than xcb and returns true without trying X.
    qputenv("QT_QPA_PLATFORM", "wayland");
    return true;
}

} // namespace lf
