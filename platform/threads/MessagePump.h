// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The application's message pump: handles the calling thread's pending
// messages and returns; and the wait between pumps, which rests the thread
// until a message may have come, a waker calls, or a time has passed.
// Both are replaceable, so that a test can drive time and count the pumps
// and the waits of a waiting loop.
#include <cstdint>
#include <functional>

namespace lf {

// By default: on the main thread, serves the main-thread queue (and, once
// the Qt adapter is installed, Qt's pending events); on any other thread,
// which has no messages of its own, yields the processor.
void ProcessMessages();

// Replaces the pump; an empty function restores the default.
void SetMessagePump(std::function<void()> pump);

// Rests the calling thread without using the processor until it may have
// messages to handle (on the main thread: a queued call, or once the Qt
// adapter is installed, a Qt event), WakeMessageWaits is called, or
// Milliseconds have passed; returns at once when Wake() holds. Wake() is
// looked at after the wait has begun, so whoever makes it true and then
// calls WakeMessageWaits is never missed. It may return early: the caller
// looks at its own conditions and pumps again.
void WaitMessage(uint32_t milliseconds, const std::function<bool()>& wake = {});

// Ends every WaitMessage in progress, on any thread; callable from any
// thread.
void WakeMessageWaits();

// Replaces the wait; an empty function restores the default.
using TMessageWait = std::function<void(uint32_t milliseconds, const std::function<bool()>& wake)>;
void SetMessageWait(TMessageWait wait);

} // namespace lf
