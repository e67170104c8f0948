// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether a canvas's lock is free: another thread tries it (and gives it
// straight back). A lock held by the asking thread counts as taken, since
// the lock is recursive only for its holder.
#include "platform/raster/Canvas.h"

#include <thread>

namespace lf::test {

inline bool OtherThreadCanLock(TCanvas& canvas)
{
    bool locked = false;
    std::thread other([&] {
        locked = canvas.TryLock();
        if (locked)
            canvas.Unlock();
    });
    other.join();
    return locked;
}

} // namespace lf::test
