#include "platform/core/Random.h"

#include <atomic>
#include <chrono>

namespace lf {

namespace detail {
std::atomic<uint32_t> gRandSeed{0};
std::atomic<uint64_t> gRandDraws{0};
} // namespace detail

namespace {
std::atomic<bool> gFixed{false};
} // namespace

uint32_t RandSeed() { return detail::gRandSeed.load(std::memory_order_relaxed); }
void SetRandSeed(uint32_t seed) { detail::gRandSeed.store(seed, std::memory_order_relaxed); }
uint64_t RandomDrawCount() { return detail::gRandDraws.load(std::memory_order_relaxed); }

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
