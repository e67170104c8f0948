// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main thread's call queue: how other threads get work done on the main
// thread (a thread's synchronised calls, its end-of-thread handler). The
// queue is served by whatever runs the main thread's loop (the Qt event loop
// through the adapter in QtMainLoop.h, which installs a waker that posts a
// "serve the queue" event) and by every wait on the main thread, so a main
// thread that waits for another thread never blocks that thread's calls.
// Nothing here depends on Qt: tests serve the queue by hand.
#include <cstdint>
#include <functional>

namespace lf {

// The thread that started the program (the first to run static
// initialisation).
bool IsMainThread();

// Queues Call to run on the main thread and returns at once.
void PostToMainThread(std::function<void()> call);
// Runs Call on the main thread and waits for it; an exception it raises is
// raised again here. On the main thread itself the call runs at once.
void SendToMainThread(const std::function<void()>& call);

// Runs the queued calls (main thread only; elsewhere does nothing). Returns
// whether any ran.
bool ServeMainThreadQueue();

// On the main thread: serves the queue until Done() holds. Elsewhere: waits
// until Done() holds. Whoever makes Done() true calls NotifyMainThread.
void MainThreadWaitUntil(const std::function<bool()>& done);
void NotifyMainThread();

// One wait without using the processor: returns once something is queued
// for the main thread (when called there), NotifyMainThread is called, or
// Milliseconds have passed, or at once when Done() holds. Done() is looked
// at after the wait has begun, so a notify that made it true is never
// missed; the wait may also end early for another thread's notify. Serves
// nothing. Returns Done() as last seen (false when not looked at again).
bool MainThreadWaitFor(uint32_t milliseconds, const std::function<bool()>& done);

// Called (from any thread) whenever a call is queued, so that an event loop
// can schedule ServeMainThreadQueue. Empty: no waker.
void SetMainThreadWaker(std::function<void()> waker);
// Calls the waker, if one is installed, so that an event loop resting on
// the main thread runs once and its waits look at their conditions again.
void WakeMainThreadLoop();

} // namespace lf
