#include "platform/Random.h"

#include <atomic>
#include <chrono>

namespace lf {

namespace {
// Program-wide and unguarded by design: only one thread draws at a time.
// Relaxed atomics keep concurrent reads from tools and tests well defined.
std::atomic<uint32_t> gSeed{0};
std::atomic<bool> gFixed{false};
std::atomic<uint64_t> gDraws{0};
} // namespace

int32_t Random(int32_t n)
{
    uint32_t seed = gSeed.load(std::memory_order_relaxed) * 134775813u + 1u;
    gSeed.store(seed, std::memory_order_relaxed);
    // A plain load and store, not fetch_add: a locked add per draw costs
    // more than the draw, and a frame of the dissolves makes tens of
    // thousands of draws. One thread draws at a time (above).
    gDraws.store(gDraws.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return int32_t((uint64_t(seed) * uint64_t(uint32_t(n))) >> 32);
}

uint32_t RandSeed() { return gSeed.load(std::memory_order_relaxed); }
void SetRandSeed(uint32_t seed) { gSeed.store(seed, std::memory_order_relaxed); }
uint64_t RandomDrawCount() { return gDraws.load(std::memory_order_relaxed); }

void Randomize()
{
    if (gFixed.load(std::memory_order_relaxed))
        return;
    using namespace std::chrono;
    auto now = system_clock::now().time_since_epoch();
    auto ms = duration_cast<milliseconds>(now).count() % (24LL * 3600 * 1000);
    SetRandSeed(uint32_t(ms));
}

TFixedSeed::TFixedSeed(uint32_t seed) : FWasFixed(gFixed.exchange(true))
{
    SetRandSeed(seed);
}

TFixedSeed::~TFixedSeed() { gFixed.store(FWasFixed); }

} // namespace lf
