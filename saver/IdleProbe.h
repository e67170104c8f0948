// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which idle source the session offers, in this order: the compositor's
// ext_idle_notifier_v1, its org_kde_kwin_idle, Mutter's (or Muffin's) idle
// monitor on the session bus, the X server's counter. Under Wayland the X
// server's counter is never taken: Xwayland sees only its own windows'
// input, and would call a busy user idle.
#include "saver/IdleSource.h"
#include "saver/Session.h"

#include <QDBusConnection>

#include <memory>
#include <string>

namespace lf {

struct TIdleProbe {
    std::unique_ptr<TIdleSource> Source;
    // Without a source: why none was found, in words.
    std::string Why;
};

TIdleProbe ProbeIdleSource(const TSession& session, const QDBusConnection& sessionBus);

// The session bus, when the session has one; never one started just for
// us (libdbus would start one through X11 for a session that has none).
QDBusConnection SessionBusIfAny();

} // namespace lf
