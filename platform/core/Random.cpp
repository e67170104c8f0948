// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/Random.h"

#include <atomic>
#include <chrono>

namespace lf {

namespace detail {
// Holds the shared seed and draw count, and lets Randomize reseed from the clock unless a
// TFixedSeed is alive.
std::atomic<uint32_t> Seed{0};
std::atomic<uint64_t> DrawCount{0};
} // namespace detail

namespace {
std::atomic<bool> Fixed{false};
} // namespace

uint32_t RandSeed() { return detail::Seed.load(std::memory_order_relaxed); }
void SetRandSeed(uint32_t seed) { detail::Seed.store(seed, std::memory_order_relaxed); }
uint64_t RandomDrawCount() { return detail::DrawCount.load(std::memory_order_relaxed); }

void Randomize()
{
    if (Fixed.load(std::memory_order_relaxed))
        return;
    using namespace std::chrono;
    auto now = system_clock::now().time_since_epoch();
    // The remainder stays below 86,400,000 and so fits 32 bits; 01:00:00.500 gives 3600500.
    auto ms = duration_cast<milliseconds>(now).count() % (24LL * 3600 * 1000);
    SetRandSeed(uint32_t(ms));
}

// The old flag is kept so that nested guards end in turn; the earlier seed is not brought back.
TFixedSeed::TFixedSeed(uint32_t seed) : FWasFixed(Fixed.exchange(true)) { SetRandSeed(seed); }

TFixedSeed::~TFixedSeed() { Fixed.store(FWasFixed); }

} // namespace lf
