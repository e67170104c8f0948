// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace lf {

// A rectangle in pixels; Right and Bottom are exclusive.
struct TRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    constexpr int32_t Width() const { return Right - Left; }
    constexpr int32_t Height() const { return Bottom - Top; }
    constexpr bool operator==(const TRect&) const = default;
};

constexpr TRect Rect(int32_t l, int32_t t, int32_t r, int32_t b) { return {l, t, r, b}; }

// Spans along a row (anything with Left and Right), sorted by Left: those
// that touch or overlap joined into one, in place. Returns how many remain.
template <typename TSpanOf>
size_t JoinTouching(TSpanOf* spans, size_t count)
{
    size_t n = 0;
    for (size_t i = 0; i < count; ++i) {
        if (n > 0 && spans[i].Left <= spans[n - 1].Right)
            spans[n - 1].Right = std::max(spans[n - 1].Right, spans[i].Right);
        else
            spans[n++] = spans[i];
    }
    return n;
}

} // namespace lf
