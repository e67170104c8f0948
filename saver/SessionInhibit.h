// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The session manager's idle inhibitors (GNOME's and Cinnamon's
// org.gnome.SessionManager): an application playing a video asks it to hold
// idle off, and Mutter's idle monitor does not know of that, so the service
// asks before each show. Its InhibitorAdded and InhibitorRemoved signals say
// when to ask again.
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>

#include <functional>
#include <string>

namespace lf {

class TSessionInhibit : public QObject {
    Q_OBJECT
public:
    explicit TSessionInhibit(const QDBusConnection& session);

    // Who holds idle off now: "an application" or the inhibitor's
    // application id and reason; empty when nobody does, or there is no
    // session manager to ask.
    std::string Inhibitor();

    std::function<void()> OnChanged;

private slots:
    void Changed(const QDBusObjectPath& inhibitor);

private:
    QDBusConnection FSession;
};

} // namespace lf
