// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Waiting for an event that another thread or process brings about: the
// condition is polled until it holds or the deadline passes, never a fixed
// sleep that is too short on a loaded machine and too long everywhere else.
#include <algorithm>
#include <chrono>
#include <thread>

namespace lf::test {

// Whether Condition held before Timeout passed. It is tried at least once,
// and once more at the deadline, so a zero timeout asks just once.
template <class TCondition>
bool WaitFor(TCondition&& condition, std::chrono::milliseconds timeout,
             std::chrono::milliseconds interval = std::chrono::milliseconds(5))
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition())
            return true;
        auto now = std::chrono::steady_clock::now();
        if (now >= end)
            return false;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(interval, end - now));
    }
}

} // namespace lf::test
