// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The millisecond tick count, replaceable so that tests can drive time, and
// Sleep. The tick count wraps at 2^32 like the system's; measure spans
// with TickSpan, which stays right across the wrap.
#include <cstdint>
#include <functional>

namespace lf {

uint32_t GetTickCount();
void Sleep(uint32_t milliseconds);

// Milliseconds from Start to Now, correct across a wrap of the counter.
constexpr uint32_t TickSpan(uint32_t start, uint32_t now) { return now - start; }

// Replaces the tick source (an empty function restores the real one).
void SetTickSource(std::function<uint32_t()> source);

} // namespace lf
