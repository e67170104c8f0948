// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The show's pacing thread: counts the idle time between slides in 100 ms
// steps, leaving out the time in which a transition runs or the show is
// paused, then advances the browser, which plays the whole slide change on
// this thread; a skip request ends the count at once. Each step tells the
// show how long its slide has rested (for the motion).
#include "platform/threads/Thread.h"

#include <condition_variable>
#include <mutex>

namespace lf {

class TShow;

class TBrowserThread : public TThread {
public:
    explicit TBrowserThread(TShow& show);
    ~TBrowserThread() override;
    // Asks the loop to end and cuts its current 100 ms sleep short.
    void Stop();

protected:
    void Execute() override;

private:
    void Nap();
    TShow& FShow;
    std::mutex FNapMutex;
    std::condition_variable FNapEnd;
};

} // namespace lf
