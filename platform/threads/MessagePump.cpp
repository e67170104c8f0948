#include "platform/threads/MessagePump.h"

#include "platform/threads/MainThread.h"

#include <mutex>
#include <thread>

namespace lf {

namespace {
std::mutex gMutex;
std::function<void()> gPump;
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

} // namespace lf
