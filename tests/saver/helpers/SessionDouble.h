// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop services the idle service's tests stand in for, on a test's
// own buses: GNOME's session manager with its idle inhibitors, a screen
// shield (org.freedesktop.ScreenSaver or org.gnome.ScreenSaver) that says
// when it is up, and logind's session with its LockedHint (on the bus the
// test gives as the system bus). What each one answers is what the real one
// answers to the same questions.
#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QObject>
#include <QVariantMap>

namespace lf::test {

// /org/gnome/SessionManager
class TSessionManagerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.SessionManager")
public:
    explicit TSessionManagerAdaptor(QObject* parent) : QDBusAbstractAdaptor(parent) {}
    bool Inhibited = false;
public slots:
    bool IsInhibited(uint flags) { return Inhibited && (flags & 8); }
    QList<QDBusObjectPath> GetInhibitors();
signals:
    void InhibitorAdded(const QDBusObjectPath& inhibitor);
    void InhibitorRemoved(const QDBusObjectPath& inhibitor);
};

// /org/gnome/SessionManager/Inhibitor1: a video player's inhibitor.
class TInhibitorAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.SessionManager.Inhibitor")
public:
    explicit TInhibitorAdaptor(QObject* parent) : QDBusAbstractAdaptor(parent) {}
public slots:
    QString GetAppId() { return "org.example.VideoPlayer"; }
    QString GetReason() { return "Playing a video"; }
    uint GetFlags() { return 8; }
};

// A screen shield, under the interface name it is registered with.
class TShieldObject : public QObject {
    Q_OBJECT
public:
    bool Active = false;
public slots:
    bool GetActive() { return Active; }
};

// /org/freedesktop/login1: the manager, which finds our session.
class TLoginManagerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    explicit TLoginManagerAdaptor(QObject* parent) : QDBusAbstractAdaptor(parent) {}
public slots:
    QDBusObjectPath GetSession(const QString& id);
    QDBusObjectPath GetSessionByPID(uint pid);
};

// /org/freedesktop/login1/session/_33: our session and its lock hint.
class TLoginSessionAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
    Q_PROPERTY(bool LockedHint READ LockedHint)
public:
    explicit TLoginSessionAdaptor(QObject* parent) : QDBusAbstractAdaptor(parent) {}
    bool Locked = false;
    bool LockedHint() const { return Locked; }
};

} // namespace lf::test
