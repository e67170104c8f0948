// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/threads/MessagePump.h"

#include "platform/threads/MainThread.h"

#include <mutex>
#include <thread>

namespace lf {

namespace {
// The pump and the wait that SetMessagePump and SetMessageWait put in place
// of the defaults, guarded by HookLock.
std::mutex HookLock;
std::function<void()> PumpHook;
TMessageWait WaitHook;
} // namespace

void ProcessMessages()
{
    std::function<void()> pump;
    {
        std::lock_guard lock(HookLock);
        pump = PumpHook;
    }
    if (pump)
        return pump();
    if (!ServeMainThreadQueue())
        std::this_thread::yield();
}

void SetMessagePump(std::function<void()> pump)
{
    std::lock_guard lock(HookLock);
    PumpHook = std::move(pump);
}

void WaitMessage(uint32_t milliseconds, const std::function<bool()>& wake)
{
    TMessageWait wait;
    {
        std::lock_guard lock(HookLock);
        wait = WaitHook;
    }
    if (wait)
        return wait(milliseconds, wake);
    MainThreadWaitFor(milliseconds, wake);
}

void WakeMessageWaits()
{
    // The default wait and a main thread waiting in Qt's loop both wake on
    // the queue's notify; the waker reaches an event loop that sleeps.
    NotifyMainThread();
    WakeMainThreadLoop();
}

void SetMessageWait(TMessageWait wait)
{
    std::lock_guard lock(HookLock);
    WaitHook = std::move(wait);
}

} // namespace lf
