// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/Ticks.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace lf {

namespace {
// Reads the steady clock in milliseconds, or a replacement source whose swap and copy are guarded
// by one lock.
std::mutex TickLock;
std::function<uint32_t()> gTicks;
} // namespace

uint32_t GetTickCount()
{
    std::function<uint32_t()> source;
    {
        std::lock_guard lock(TickLock);
        // Copied under the lock but called after its release, so a slow source blocks nobody and
        // may itself call SetTickSource.
        source = gTicks;
    }
    if (source)
        return source();
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void Sleep(uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

void SetTickSource(std::function<uint32_t()> source)
{
    std::lock_guard lock(TickLock);
    gTicks = std::move(source);
}

} // namespace lf
