// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The X server's idle counter (the MIT-SCREEN-SAVER extension's time since
// the last input), for any X11 desktop. The server sends nothing when the
// user has been idle for our time (its own timer is the user's `xset s`
// setting, not ours, and is left alone), so the counter is asked when the
// idle time can first have passed, then, while idle, every second during a
// show (input ends it) and once a minute otherwise (at most half the idle
// time apart, which input is told by: see IdlePollMs). An application that
// holds the saver off by resetting the server's timer (XResetScreenSaver,
// as xdg-screensaver and SDL do) resets this counter too.
#include "saver/IdleSource.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <memory>

struct xcb_connection_t;

namespace lf {

class TX11Idle : public QObject, public TIdleSource {
public:
    // Connects to $DISPLAY.
    TX11Idle();
    ~TX11Idle() override;

    // Connected and the server has the extension.
    bool Usable() const { return FUsable; }

    std::string Name() const override { return "MIT-SCREEN-SAVER"; }
    void Watch(int32_t seconds) override;
    void Restart() override;
    void ShowRunning(bool running) override;

    // How often the counter is asked while idle: during a show, otherwise.
    static constexpr int ShowPollMs = 1000;
    static constexpr int RestPollMs = 60000;

private:
    void Check();
    int64_t IdlePollMs() const;
    // Ms since the last input, as the server counts; -1 when it is gone.
    int64_t SinceInput();
    void Schedule(int64_t ms);
    void Lost();

    xcb_connection_t* FConnection = nullptr;
    uint32_t FRoot = 0;
    bool FUsable = false;
    std::unique_ptr<QSocketNotifier> FHangUp;
    QTimer FTimer;
    int64_t FIdleMs = 0;
    bool FIdle = false;
    bool FShowing = false;
    bool FLost = false;
    // While idle: the counter at the last look, to tell input by its fall.
    int64_t FLastSince = 0;
    // Restart: the idle time counts from here, whatever the counter says.
    int64_t FCountFrom = 0;
};

} // namespace lf
