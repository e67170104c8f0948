#include "platform/threads/MessagePump.h"

#include "platform/threads/MainThread.h"

#include <mutex>
#include <thread>

namespace lf {

namespace {
std::mutex gMutex;
std::function<void()> gPump;
TMessageWait gWait;
} // namespace

void ProcessMessages()
{
    std::function<void()> pump;
    {
        std::lock_guard lock(gMutex);
        pump = gPump;
    }
    if (pump)
        return pump();
    if (!ServeMainThreadQueue())
        std::this_thread::yield();
}

void SetMessagePump(std::function<void()> pump)
{
    std::lock_guard lock(gMutex);
    gPump = std::move(pump);
}

void WaitMessage(uint32_t milliseconds, const std::function<bool()>& wake)
{
    TMessageWait wait;
    {
        std::lock_guard lock(gMutex);
        wait = gWait;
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
    std::lock_guard lock(gMutex);
    gWait = std::move(wait);
}

} // namespace lf
