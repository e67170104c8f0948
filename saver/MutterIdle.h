// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Mutter's idle monitor on the session bus (GNOME, on Wayland and on X11),
// and Muffin's, the same interface under Cinnamon's name: an idle watch
// that fires each time the user has been idle for the interval, and a
// user-active watch that fires once at the next input. The monitor's
// watches belong to our connection; when the compositor restarts (GNOME on
// X11 can), they are made again on the new one.
#include "saver/IdleSource.h"

#include <QDBusConnection>
#include <QObject>
#include <QTimer>

namespace lf {

struct TIdleMonitorName {
    const char* Service;
    const char* Path;
    const char* Interface;
};
inline constexpr TIdleMonitorName MutterIdleMonitor{
    "org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core", "org.gnome.Mutter.IdleMonitor"};
inline constexpr TIdleMonitorName MuffinIdleMonitor{
    "org.cinnamon.Muffin.IdleMonitor", "/org/cinnamon/Muffin/IdleMonitor/Core", "org.cinnamon.Muffin.IdleMonitor"};

// The monitor that runs on Bus now (Mutter's, else Muffin's), or null.
const TIdleMonitorName* FindIdleMonitor(const QDBusConnection& bus);

class TMutterIdle : public QObject, public TIdleSource {
    Q_OBJECT
public:
    TMutterIdle(const QDBusConnection& bus, const TIdleMonitorName& monitor);
    ~TMutterIdle() override;

    std::string Name() const override { return FMonitor.Interface; }
    void Watch(int32_t seconds) override;
    void Restart() override;

private slots:
    void WatchFired(uint id);
    void OwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

private:
    // Idle for now, in ms (0 when the monitor does not answer).
    quint64 IdleTime();
    uint Add(const char* method, const QVariantList& args);
    void Remove(uint& watch);
    // The watches anew: the idle one, and the active one while idle.
    void Arm();
    void BecameIdle();

    QDBusConnection FBus;
    const TIdleMonitorName& FMonitor;
    int32_t FSeconds = 0;
    uint FIdleWatch = 0, FActiveWatch = 0;
    bool FIdle = false;
    // After Restart: when the idle time has passed again.
    QTimer FRestart;
};

} // namespace lf
