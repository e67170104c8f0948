// SPDX-License-Identifier: GPL-3.0-or-later
#include "effects/AnimateThread.h"

#include "effects/Effect.h"
#include "platform/core/Ticks.h"

namespace lf {

TAnimateThread::TAnimateThread(TCustomEffect& effect) : FEffect(&effect)
{
    SetPriority(FEffect->FThreadPriority);
    OnTerminate = [effect = FEffect](TThread&) { effect->ThreadDone(); };
    SetFreeOnTerminate(true);
    // Both are stored before Start: a short run could otherwise reach ThreadDone, which clears
    // them, first, and leave the player pointing at an ended thread.
    FEffect->FThreadControl = Control();
    FEffect->FThread = this;
    Start();
}

void TAnimateThread::Execute()
{
    while (!Terminated() && !FEffect->FManual && !FEffect->FStopping) {
        uint32_t t0 = GetTickCount();
        Synchronize([this] { Step(); });
        uint32_t elapsed = TickSpan(t0, GetTickCount());
        // The step's own time counts towards the delay: with FDelay 40, a 15 ms step sleeps 25,
        // and one of 40 or more not at all.
        if (FEffect->FProgress == FEffect->EndValue())
            Terminate();
        else if (elapsed < FEffect->FDelay)
            Sleep(FEffect->FDelay - elapsed);
    }
}

void TAnimateThread::Step() { FEffect->SetProgress(FEffect->NextProgress()); }

} // namespace lf
