// SPDX-License-Identifier: GPL-3.0-or-later
#include "saver/MutterIdle.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>

namespace lf {

namespace {
// A compositor that does not answer in this time is not going to.
constexpr int CallTimeoutMs = 2000;
} // namespace

const TIdleMonitorName* FindIdleMonitor(const QDBusConnection& bus)
{
    if (!bus.isConnected())
        return nullptr;
    for (const TIdleMonitorName* monitor : {&MutterIdleMonitor, &MuffinIdleMonitor})
        if (bus.interface()->isServiceRegistered(monitor->Service).value())
            return monitor;
    return nullptr;
}

TMutterIdle::TMutterIdle(const QDBusConnection& bus, const TIdleMonitorName& monitor) : FBus(bus), FMonitor(monitor)
{
    FBus.connect(FMonitor.Service, FMonitor.Path, FMonitor.Interface, "WatchFired", this, SLOT(WatchFired(uint)));
    auto* watcher = new QDBusServiceWatcher(FMonitor.Service, FBus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &TMutterIdle::OwnerChanged);
    FRestart.setSingleShot(true);
    connect(&FRestart, &QTimer::timeout, this, [this] {
        if (IdleTime() >= quint64(FSeconds) * 1000)
            BecameIdle();
    });
}

TMutterIdle::~TMutterIdle()
{
    Remove(FIdleWatch);
    Remove(FActiveWatch);
}

void TMutterIdle::Watch(int32_t seconds)
{
    FSeconds = seconds;
    FIdle = false;
    FRestart.stop();
    Arm();
}

void TMutterIdle::Restart()
{
    FIdle = false;
    FRestart.start(FSeconds * 1000);
}

quint64 TMutterIdle::IdleTime()
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(FMonitor.Service, FMonitor.Path, FMonitor.Interface, "GetIdletime");
    QDBusReply<quint64> reply = FBus.call(call, QDBus::Block, CallTimeoutMs);
    return reply.isValid() ? reply.value() : 0;
}

uint TMutterIdle::Add(const char* method, const QVariantList& args)
{
    QDBusMessage call = QDBusMessage::createMethodCall(FMonitor.Service, FMonitor.Path, FMonitor.Interface, method);
    call.setArguments(args);
    QDBusReply<uint> reply = FBus.call(call, QDBus::Block, CallTimeoutMs);
    return reply.isValid() ? reply.value() : 0;
}

void TMutterIdle::Remove(uint& watch)
{
    if (watch == 0)
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(FMonitor.Service, FMonitor.Path, FMonitor.Interface, "RemoveWatch");
    call << watch;
    FBus.call(call, QDBus::NoBlock);
    watch = 0;
}

void TMutterIdle::Arm()
{
    Remove(FIdleWatch);
    Remove(FActiveWatch);
    if (FSeconds <= 0)
        return;
    FIdleWatch = Add("AddIdleWatch", {QVariant::fromValue(quint64(FSeconds) * 1000)});
    if (FIdle)
        FActiveWatch = Add("AddUserActiveWatch", {});
    // A watch fires when the idle time reaches its interval: one added past
    // that moment waits for the next time, so an idle user is told now.
    else if (FIdleWatch && IdleTime() >= quint64(FSeconds) * 1000)
        BecameIdle();
}

void TMutterIdle::BecameIdle()
{
    if (FIdle)
        return;
    FIdle = true;
    FRestart.stop();
    if (!FActiveWatch)
        FActiveWatch = Add("AddUserActiveWatch", {});
    // Input between the idle watch and the active one would go unseen.
    if (IdleTime() < quint64(FSeconds) * 1000) {
        Remove(FActiveWatch);
        FIdle = false;
        return;
    }
    if (OnIdle)
        OnIdle();
}

void TMutterIdle::WatchFired(uint id)
{
    if (id == 0)
        return;
    if (id == FIdleWatch) {
        // While a restart counts, the idle watch (which counts from the last
        // input) is not the one that decides.
        if (!FRestart.isActive())
            BecameIdle();
    } else if (id == FActiveWatch) {
        FActiveWatch = 0; // the monitor removes a user-active watch once it fires
        FRestart.stop();
        if (FIdle) {
            FIdle = false;
            if (OnActive)
                OnActive();
        }
    }
}

void TMutterIdle::OwnerChanged(const QString&, const QString&, const QString& newOwner)
{
    // The old watches went with the old compositor.
    FIdleWatch = FActiveWatch = 0;
    if (newOwner.isEmpty())
        return;
    FIdle = false;
    Arm();
}

} // namespace lf
