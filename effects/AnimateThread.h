// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The animation thread of the player's threaded mode: paces the frames and
// has each step carried out on the main thread, waiting for it there. It
// frees itself when it has ended; the player's ThreadDone is its
// end-of-thread handler. No program here starts it (each switches the
// threaded mode off); it is part of the player's contract, and its tests
// run it.
#include "platform/threads/Thread.h"

namespace lf {

class TCustomEffect;

class TAnimateThread : public TThread {
public:
    // Starts at once. The player's FThread holds the thread before it can
    // reach its end, whichever thread called Run.
    explicit TAnimateThread(TCustomEffect& effect);

protected:
    void Execute() override;

private:
    void Step();
    TCustomEffect* FEffect;
};

} // namespace lf
