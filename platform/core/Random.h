// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one program-wide pseudo-random generator: a 32-bit linear congruential
// generator. The album's random orders and the region builders draw from it,
// so their draws interleave; tests and tools set the seed to make runs repeat.
#include <atomic>
#include <cstdint>

namespace lf {

namespace detail {
// Program-wide and unguarded by design: only one thread draws at a time.
// Relaxed atomics keep concurrent reads from tools and tests well defined.
extern std::atomic<uint32_t> Seed;
extern std::atomic<uint64_t> DrawCount;
} // namespace detail

// seed := seed * 134775813 + 1 (mod 2^32), then the upper 32 bits of the
// 64-bit product seed * n: an integer in 0 .. n-1. Random(0) yields 0 and
// still advances the seed. Inline: the dissolves draw tens of thousands of
// times a frame.
inline int32_t Random(int32_t n)
{
    uint32_t seed = detail::Seed.load(std::memory_order_relaxed) * 134775813u + 1u;
    detail::Seed.store(seed, std::memory_order_relaxed);
    // A plain load and store, not fetch_add: a locked add would cost more
    // than the draw.
    detail::DrawCount.store(detail::DrawCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return int32_t((uint64_t(seed) * uint64_t(uint32_t(n))) >> 32);
}

// Many draws in a row from the same generator, its seed held in a register
// meanwhile: through the shared seed each draw waits for the last one's
// store, which makes a dissolve's twenty thousand draws cost a good part of
// a frame. The shared seed and count are brought up to date when the run
// ends; nothing else may draw while it lasts.
class TRandomRun {
public:
    TRandomRun() : FSeed(detail::Seed.load(std::memory_order_relaxed)) {}
    ~TRandomRun()
    {
        detail::Seed.store(FSeed, std::memory_order_relaxed);
        detail::DrawCount.store(detail::DrawCount.load(std::memory_order_relaxed) + FDraws, std::memory_order_relaxed);
    }
    TRandomRun(const TRandomRun&) = delete;
    TRandomRun& operator=(const TRandomRun&) = delete;
    // The same as Random(N).
    int32_t operator()(int32_t n)
    {
        FSeed = FSeed * 134775813u + 1u;
        ++FDraws;
        return int32_t((uint64_t(FSeed) * uint64_t(uint32_t(n))) >> 32);
    }

private:
    uint32_t FSeed;
    uint64_t FDraws = 0;
};

uint32_t RandSeed();
void SetRandSeed(uint32_t seed);

// Re-seed from the UTC time of day in milliseconds:
// ((hours * 60 + minutes) * 60 + seconds) * 1000 + milliseconds.
void Randomize();

// The seed Randomize would use at the given UTC time of day.
constexpr uint32_t TimeOfDaySeed(unsigned hours, unsigned minutes, unsigned seconds, unsigned ms)
{
    return ((hours * 60 + minutes) * 60 + seconds) * 1000 + ms;
}

// While alive, Randomize leaves the seed alone, so a test or a tool can fix a
// run's draws even across constructors that re-seed.
class TFixedSeed {
public:
    explicit TFixedSeed(uint32_t seed);
    ~TFixedSeed();
    TFixedSeed(const TFixedSeed&) = delete;
    TFixedSeed& operator=(const TFixedSeed&) = delete;

private:
    bool FWasFixed;
};

// Counts every draw (for tests that check how many draws code makes).
uint64_t RandomDrawCount();

} // namespace lf
