// SPDX-License-Identifier: GPL-3.0-or-later
#include "saver/X11Idle.h"

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace lf {

namespace {

int64_t NowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

} // namespace

TX11Idle::TX11Idle()
{
    int screen = 0;
    FConnection = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(FConnection))
        return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(FConnection));
    for (int i = 0; i < screen && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem)
        return;
    FRoot = it.data->root;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(FConnection, &xcb_screensaver_id);
    if (!ext || !ext->present)
        return;
    FUsable = SinceInput() >= 0;
    // No events are asked for: the socket turns readable when the server
    // goes (or an error comes back), and only then.
    FHangUp = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(FConnection), QSocketNotifier::Read);
    connect(FHangUp.get(), &QSocketNotifier::activated, this, [this] {
        while (xcb_generic_event_t* event = xcb_poll_for_event(FConnection))
            std::free(event);
        if (xcb_connection_has_error(FConnection))
            Lost();
    });
    FTimer.setSingleShot(true);
    FTimer.setTimerType(Qt::PreciseTimer);
    connect(&FTimer, &QTimer::timeout, this, [this] { Check(); });
}

TX11Idle::~TX11Idle()
{
    FHangUp.reset();
    if (FConnection)
        xcb_disconnect(FConnection);
}

int64_t TX11Idle::SinceInput()
{
    xcb_screensaver_query_info_reply_t* info =
        xcb_screensaver_query_info_reply(FConnection, xcb_screensaver_query_info(FConnection, FRoot), nullptr);
    if (!info)
        return -1;
    int64_t since = info->ms_since_user_input;
    std::free(info);
    if (FCountFrom)
        since = std::min(since, NowMs() - FCountFrom);
    return since;
}

void TX11Idle::Watch(int32_t seconds)
{
    FIdleMs = int64_t(seconds) * 1000;
    FIdle = false;
    FCountFrom = 0;
    Check();
}

void TX11Idle::Restart()
{
    FIdle = false;
    FCountFrom = NowMs();
    Check();
}

void TX11Idle::ShowRunning(bool running)
{
    FShowing = running;
    // A look now: a show that ended may have ended at a key.
    if (FIdle)
        Check();
}

int64_t TX11Idle::IdlePollMs() const
{
    // Looks at most half the idle time apart: then the counter at a look
    // after input is below the one at the look before (which is at least
    // the idle time), however late a look comes.
    return std::min<int64_t>(FShowing ? ShowPollMs : RestPollMs, FIdleMs / 2);
}

void TX11Idle::Check()
{
    if (!FUsable || FLost || FIdleMs <= 0)
        return;
    const int64_t since = SinceInput();
    if (since < 0)
        return Lost();
    if (FIdle) {
        // Without input the counter only grows: any fall is input, however
        // late this look came (a loaded machine delays it, not the count).
        if (since >= FLastSince) {
            FLastSince = since;
            Schedule(IdlePollMs());
            return;
        }
        FIdle = false;
        FCountFrom = 0;
        if (OnActive)
            OnActive();
        if (FIdle || FLost)
            return;
        return Check();
    }
    if (since < FIdleMs) {
        Schedule(FIdleMs - since);
        return;
    }
    FIdle = true;
    FLastSince = since;
    Schedule(IdlePollMs());
    if (OnIdle)
        OnIdle(); // may start a show, which asks for the closer look
}

void TX11Idle::Schedule(int64_t ms) { FTimer.start(int(std::clamp<int64_t>(ms, 1, 24 * 3600 * 1000))); }

void TX11Idle::Lost()
{
    if (FLost)
        return;
    FLost = true;
    FTimer.stop();
    if (FHangUp) {
        FHangUp->setEnabled(false);
        FHangUp.release()->deleteLater();
    }
    if (OnLost)
        OnLost("the X server's connection broke");
}

} // namespace lf
