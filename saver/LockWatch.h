// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether the session is locked or its desktop has blanked the screen: so
// that the show never plays (and spends no CPU) under a lock screen, nor
// fights the desktop's own blanking. Heard from whichever of these runs:
// logind's LockedHint of our session (the system bus), and the
// ActiveChanged signal of the desktop's screen shield: GNOME Shell's
// org.gnome.ScreenSaver, KDE's (and others') org.freedesktop.ScreenSaver,
// Cinnamon's org.cinnamon.ScreenSaver (the session bus). None of them is
// started by asking: a name nobody owns is only watched.
#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <string>
#include <vector>

namespace lf {

class TLockWatch : public QObject {
    Q_OBJECT
public:
    // Session and System may be unconnected: their watches are left out.
    TLockWatch(const QDBusConnection& session, const QDBusConnection& system);

    // What is watched, for the service's first line ("login1 session 3",
    // "org.gnome.ScreenSaver").
    const std::vector<std::string>& Watched() const { return FWatched; }
    // Tells OnLockChanged what each watched one says now.
    void TellCurrent();

    // By (as in Watched) says the session is locked, or not any more.
    std::function<void(const std::string& by, bool locked)> OnLockChanged;

private slots:
    void GnomeActive(bool active);
    void FreedesktopActive(bool active);
    void CinnamonActive(bool active);
    void SessionProperties(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void Tell(const std::string& by, bool locked);
    std::string LoginSessionPath();
    bool LockedHint();

    QDBusConnection FSession, FSystem;
    QString FLoginSession; // logind's object path of our session, when found
    std::string FLoginName;
    std::vector<std::string> FWatched;
};

} // namespace lf
