// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Waiting for an event that arrives through the GUI thread's queue (a
// transition's steps, a finished process): the loop is served while the
// condition is polled up to the deadline.
#include "tests/support/WaitFor.h"

#include <QCoreApplication>

#include <chrono>

namespace lf::test {

template <class TCondition>
bool PumpUntil(TCondition&& condition, std::chrono::milliseconds timeout)
{
    return WaitFor(
        [&] {
            QCoreApplication::processEvents();
            return condition();
        },
        timeout);
}

} // namespace lf::test
