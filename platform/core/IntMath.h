// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Integer arithmetic the geometry relies on: 32-bit signed values, division
// truncating toward zero (C++'s own /), and wrap-around done on unsigned
// values so that it is never signed-overflow undefined behaviour.
#include <cstdint>
#include <cstdlib>

namespace lf {

// x*y/z with a 64-bit intermediate, rounded to nearest with halves away from
// zero; -1 for a zero divisor or a result outside 32 bits (as the window
// system's MulDiv).
constexpr int32_t MulDiv(int32_t x, int32_t y, int32_t z)
{
    if (z == 0)
        return -1;
    int64_t p = int64_t(x) * int64_t(y);
    uint64_t ap = p < 0 ? uint64_t(-(p + 1)) + 1 : uint64_t(p);
    uint64_t az = z < 0 ? uint64_t(-(int64_t(z))) : uint64_t(z);
    uint64_t q = (ap + az / 2) / az;
    bool negative = (p < 0) != (z < 0);
    if (q > (negative ? 0x80000000ull : 0x7FFFFFFFull))
        return -1;
    return negative ? int32_t(-int64_t(q)) : int32_t(q);
}

// 32-bit two's-complement wrap-around without undefined behaviour.
constexpr int32_t WrapSub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
constexpr int32_t WrapMul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }

} // namespace lf
