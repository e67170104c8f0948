// SPDX-License-Identifier: GPL-3.0-or-later
#include "saver/IdleProbe.h"

#include "saver/MutterIdle.h"
#include "saver/WaylandIdle.h"
#include "saver/X11Idle.h"

#include <cstdlib>
#include <sys/stat.h>

namespace lf {

// Picks the idle source by trying the candidates in order and handing the first usable one to the
// caller, who then owns it. Reasons for failed candidates gather on the way and are returned only
// when no source is found. SessionBusIfAny supplies a bus that may be unconnected, which the probe
// reports as a reason of its own.
TIdleProbe ProbeIdleSource(const TSession& session, const QDBusConnection& sessionBus)
{
    TIdleProbe probe;
    std::string why;
    if (session.Wayland) {
        auto wayland = std::make_unique<TWaylandIdle>();
        if (!wayland->Connected())
            why = "no compositor answers at $WAYLAND_DISPLAY";
        else if (wayland->Protocol() == TWaylandIdleProtocol::None)
            why = "the compositor offers neither ext_idle_notifier_v1 nor org_kde_kwin_idle";
        else {
            probe.Source = std::move(wayland);
            return probe;
        }
    }
    if (const TIdleMonitorName* monitor = FindIdleMonitor(sessionBus)) {
        probe.Source = std::make_unique<TMutterIdle>(sessionBus, *monitor);
        return probe;
    }
    const std::string noMonitor = sessionBus.isConnected()
                                      ? "no org.gnome.Mutter.IdleMonitor (nor Muffin's) runs on the session bus"
                                      : "there is no session bus to find org.gnome.Mutter.IdleMonitor on";
    // The comma appears only after a Wayland reason; in a plain X11 session the text starts with
    // the monitor's.
    why += (why.empty() ? "" : ", ") + noMonitor;
    // Must stay ahead of the X11 branch: a Wayland session with Xwayland can have both flags set.
    if (session.Wayland) {
        probe.Why = why + "; and under Wayland the X server's counter sees only X11 windows' input";
        return probe;
    }
    if (session.X11) {
        auto x11 = std::make_unique<TX11Idle>();
        if (x11->Usable()) {
            probe.Source = std::move(x11);
            return probe;
        }
        probe.Why = why + ", and the X server at $DISPLAY does not answer or lacks the MIT-SCREEN-SAVER extension";
        return probe;
    }
    probe.Why = "neither WAYLAND_DISPLAY nor DISPLAY is set: no graphical session to watch";
    return probe;
}

// Checks for signs of a running bus before Qt is asked, because asking may start one.
QDBusConnection SessionBusIfAny()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    bool any = address && *address;
    if (!any) {
        // The bus that systemd's user manager (and dbus-user-session) keep.
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        struct stat st {};
        any = runtime && *runtime && stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
    }
    // The address may be null here, when the socket alone was found. A connection made from a name
    // that was not registered is unconnected, so isConnected() tells callers there is no bus.
    if (!any || std::string(address ? address : "") == "disabled:")
        return QDBusConnection(QStringLiteral("lumenfold-no-session-bus"));
    return QDBusConnection::sessionBus();
}

} // namespace lf
