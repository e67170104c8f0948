// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The compositor's own idle notice, on a Wayland connection of the
// service's: ext_idle_notifier_v1 where it is offered (KWin, newer wlroots
// compositors), else org_kde_kwin_idle (sway 1.7, KWin). Both say "idle"
// once the seat has had no input for the timeout and "resumed" at the next
// input; the compositor leaves out the time an idle inhibitor (a video
// playing) holds, so the service never sees idle then. The socket is
// watched by the event loop: between the compositor's messages the service
// sleeps.
#include "saver/IdleSource.h"

#include "platform/wayland/WaylandConnection.h"

#include <QObject>
#include <QSocketNotifier>

#include <memory>

struct ext_idle_notifier_v1;
struct ext_idle_notification_v1;
struct org_kde_kwin_idle;
struct org_kde_kwin_idle_timeout;

namespace lf {

enum class TWaylandIdleProtocol { None, ExtIdleNotify, KdeIdle };

class TWaylandIdle : public QObject, public TIdleSource, private TWaylandGlobals {
public:
    // Connects to the compositor of $WAYLAND_DISPLAY and learns its globals.
    TWaylandIdle();
    ~TWaylandIdle() override;

    bool Connected() const { return FConnection.Connected() && !FConnection.Failed(); }
    // What it offers (None: no idle protocol, or no seat to watch).
    TWaylandIdleProtocol Protocol() const;

    std::string Name() const override;
    void Watch(int32_t seconds) override;
    void Restart() override;

    // The notification's events (the protocols' listeners call them).
    void Idled();
    void Resumed();

private:
    void Global(wl_registry* registry, uint32_t name, const char* interface, uint32_t version) override;
    void GlobalRemove(uint32_t name) override;
    void Notify();
    void DropNotification();
    void Read();
    void Flush();

    TWaylandConnection FConnection;
    std::unique_ptr<QSocketNotifier> FReadable;
    wl_seat* FSeat = nullptr;
    uint32_t FSeatName = 0;
    ext_idle_notifier_v1* FExt = nullptr;
    org_kde_kwin_idle* FKde = nullptr;
    ext_idle_notification_v1* FExtNotification = nullptr;
    org_kde_kwin_idle_timeout* FKdeTimeout = nullptr;
    int32_t FSeconds = 0;
    bool FLost = false;
};

} // namespace lf
