#pragma once
// The millisecond tick count and Sleep, both replaceable so that tests can
// drive time. The tick count wraps at 2^32 like the system's; measure spans
// with TickSpan, which stays right across the wrap.
#include <cstdint>
#include <functional>

namespace lf {

uint32_t GetTickCount();
void Sleep(uint32_t milliseconds);

// Milliseconds from Start to Now, correct across a wrap of the counter.
constexpr uint32_t TickSpan(uint32_t start, uint32_t now) { return now - start; }

// Replace the sources (empty functions restore the real ones).
void SetTickSource(std::function<uint32_t()> source);
void SetSleepFunction(std::function<void(uint32_t)> sleeper);

} // namespace lf
