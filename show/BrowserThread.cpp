// SPDX-License-Identifier: GPL-3.0-or-later
#include "show/BrowserThread.h"

#include "platform/core/IntMath.h"
#include "show/Show.h"

#include <chrono>
#include <cstdio>
#include <new>

namespace lf {

TBrowserThread::TBrowserThread(TShow& show) : FShow(show) { Start(); }

TBrowserThread::~TBrowserThread()
{
    Stop();
    WaitFor();
}

void TBrowserThread::Stop()
{
    {
        std::lock_guard lock(FNapMutex);
        Terminate();
    }
    FNapEnd.notify_all();
}

void TBrowserThread::Nap()
{
    // A step of the countdown; a stop request ends it at once, so that a
    // termination signal is answered in time.
    std::unique_lock lock(FNapMutex);
    FNapEnd.wait_for(lock, std::chrono::milliseconds(100), [this] { return Terminated(); });
}

void TBrowserThread::Execute()
{
    try {
        int32_t countdown = FShow.PhotoDelayMs();
        while (!Terminated()) {
            Nap();
            if (Terminated())
                break;
            bool idle = !FShow.TransitionRunning();
            if (idle) {
                FShow.FitToView();
                if (FShow.TakeSkipRequest())
                    countdown = 0;
                else if (!FShow.Paused())
                    countdown = WrapSub(countdown, 100);
                FShow.Rest(WrapSub(FShow.PhotoDelayMs(), countdown));
            }
            if (countdown <= 0 && idle) {
                FShow.NextSlide();
                countdown = FShow.PhotoDelayMs();
            }
        }
    } catch (const std::exception& e) {
        // An error here (a photo that cannot be decoded) ends the pacing;
        // the show keeps its last picture and input still ends it. Memory
        // that ran out ends the show itself.
        if (dynamic_cast<const std::bad_alloc*>(&e) && FShow.OnCannotGoOn)
            FShow.OnCannotGoOn("not enough memory");
        else
            std::fprintf(stderr, "lumenfold: %s\n", e.what());
        throw;
    }
}

} // namespace lf
