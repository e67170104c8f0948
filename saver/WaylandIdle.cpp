// SPDX-License-Identifier: GPL-3.0-or-later
#include "saver/WaylandIdle.h"

#include "platform/wayland/WaylandProxies.h"

#include "ext-idle-notify-client.h"
#include "kde-idle-client.h"

namespace lf {

namespace {

// Turns the compositor's idle notices into OnIdle and OnActive calls, over whichever of two
// protocols is offered. The constructor listens for globals, from which Global keeps a seat and
// the idle managers, and then lets a socket notifier call Read when data arrives. Watch stores the
// timeout and Notify requests a notification, whose listener reaches Idled and Resumed through the
// pointer given as its data. Once the connection breaks, FLost stops further reading and flushing.
const ext_idle_notification_v1_listener ExtListener = {
    .idled = [](void* data, ext_idle_notification_v1*) { static_cast<TWaylandIdle*>(data)->Idled(); },
    .resumed = [](void* data, ext_idle_notification_v1*) { static_cast<TWaylandIdle*>(data)->Resumed(); },
};

const org_kde_kwin_idle_timeout_listener KdeListener = {
    .idle = [](void* data, org_kde_kwin_idle_timeout*) { static_cast<TWaylandIdle*>(data)->Idled(); },
    .resumed = [](void* data, org_kde_kwin_idle_timeout*) { static_cast<TWaylandIdle*>(data)->Resumed(); },
};

} // namespace

TWaylandIdle::TWaylandIdle()
{
    if (!FConnection.Connected())
        return;
    // Set before the first exchange, so that a break during the round trip is noted too; FReadable
    // is still null then, hence the check below.
    FConnection.OnBroken = [this](const char* why) {
        // Only the first break counts, so OnLost is called at most once.
        if (FLost)
            return;
        FLost = true;
        // Called from the notifier's own signal: it goes once that returns.
        if (FReadable) {
            FReadable->setEnabled(false);
            FReadable.release()->deleteLater();
        }
        if (OnLost)
            OnLost(std::string("the compositor's connection broke: ") + why);
    };
    FConnection.Listen(*this);
    if (!FConnection.Roundtrip())
        return;
    FReadable = std::make_unique<QSocketNotifier>(FConnection.Fd(), QSocketNotifier::Read);
    connect(FReadable.get(), &QSocketNotifier::activated, this, [this] { Read(); });
}

TWaylandIdle::~TWaylandIdle()
{
    // The notifier goes first so that no more reads start, then the notification, before the
    // manager and the seat it was made from. The flush at the end sends the requests this queued.
    FReadable.reset();
    DropNotification();
    if (FExt)
        ext_idle_notifier_v1_destroy(FExt);
    if (FKde)
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(FKde));
    if (FSeat)
        DropProxy(FSeat);
    if (FConnection.Connected())
        FConnection.Flush();
}

TWaylandIdleProtocol TWaylandIdle::Protocol() const
{
    // Both protocols need a seat to watch, so without one the answer is None even when a manager
    // is bound.
    if (!FSeat)
        return TWaylandIdleProtocol::None;
    return FExt   ? TWaylandIdleProtocol::ExtIdleNotify
           : FKde ? TWaylandIdleProtocol::KdeIdle
                  : TWaylandIdleProtocol::None;
}

std::string TWaylandIdle::Name() const
{
    switch (Protocol()) {
    case TWaylandIdleProtocol::ExtIdleNotify:
        return "ext_idle_notifier_v1";
    case TWaylandIdleProtocol::KdeIdle:
        return "org_kde_kwin_idle";
    case TWaylandIdleProtocol::None:
        break;
    }
    return "none";
}

void TWaylandIdle::Global(wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    if (IsInterface(interface, wl_seat_interface) && !FSeat) {
        // The first seat: a desk has one, and its input is the user's.
        FSeat = BindGlobal<wl_seat>(registry, name, wl_seat_interface, version, 1);
        FSeatName = name;
        // A timeout above 0 means Watch was called before this seat appeared, so the notification
        // it could not make then is made now.
        if (FSeconds > 0)
            Notify();
    } else if (IsInterface(interface, ext_idle_notifier_v1_interface) && !FExt) {
        FExt = BindGlobal<ext_idle_notifier_v1>(registry, name, ext_idle_notifier_v1_interface, version, 1);
    } else if (IsInterface(interface, org_kde_kwin_idle_interface) && !FKde) {
        FKde = BindGlobal<org_kde_kwin_idle>(registry, name, org_kde_kwin_idle_interface, version, 1);
    }
}

void TWaylandIdle::GlobalRemove(uint32_t name)
{
    // The notification belongs to the seat and is dropped before it. FSeconds stays, which lets
    // Global take up the watch again with a new seat.
    if (FSeat && name == FSeatName) {
        DropNotification();
        DropProxy(FSeat);
        FSeatName = 0;
    }
}

void TWaylandIdle::Watch(int32_t seconds)
{
    FSeconds = seconds;
    Notify();
}

// A fresh notification makes the compositor count the whole timeout from the start.
void TWaylandIdle::Restart() { Notify(); }

void TWaylandIdle::Notify()
{
    // At most one notification exists at a time; a leftover one would go on reporting with the old
    // timeout.
    DropNotification();
    // 300 seconds become 300000 ms. The product fits 32 bits up to 4294967 seconds.
    const uint32_t ms = uint32_t(FSeconds) * 1000u;
    switch (Protocol()) {
    case TWaylandIdleProtocol::ExtIdleNotify:
        FExtNotification = ext_idle_notifier_v1_get_idle_notification(FExt, ms, FSeat);
        ext_idle_notification_v1_add_listener(FExtNotification, &ExtListener, this);
        break;
    case TWaylandIdleProtocol::KdeIdle:
        FKdeTimeout = org_kde_kwin_idle_get_idle_timeout(FKde, FSeat, ms);
        org_kde_kwin_idle_timeout_add_listener(FKdeTimeout, &KdeListener, this);
        break;
    case TWaylandIdleProtocol::None:
        return;
    }
    // libwayland only queues requests; unsent, this one could wait while the event loop sleeps,
    // and no idle notice would come.
    Flush();
}

void TWaylandIdle::DropNotification()
{
    if (FExtNotification)
        ext_idle_notification_v1_destroy(FExtNotification);
    if (FKdeTimeout)
        org_kde_kwin_idle_timeout_release(FKdeTimeout);
    // Cleared so that a second call, such as the destructor's after GlobalRemove, does not destroy
    // the same object twice.
    FExtNotification = nullptr;
    FKdeTimeout = nullptr;
}

void TWaylandIdle::Idled()
{
    if (OnIdle)
        OnIdle();
}

void TWaylandIdle::Resumed()
{
    if (OnActive)
        OnActive();
}

void TWaylandIdle::Read()
{
    if (FLost || !FConnection.Dispatch())
        return;
    // Handling events can queue new requests, as when Global calls Notify for a new seat, so they
    // are sent before the loop sleeps again.
    Flush();
}

void TWaylandIdle::Flush()
{
    if (!FLost)
        FConnection.Flush();
}

} // namespace lf
