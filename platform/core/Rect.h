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
    // No pixel inside (a zero or negative extent).
    constexpr bool Empty() const { return Right <= Left || Bottom <= Top; }
    constexpr bool operator==(const TRect&) const = default;
};

// The pixels in both; empty (not necessarily all zero) when none.
constexpr TRect Intersection(const TRect& a, const TRect& b)
{
    return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
}

// The smallest rectangle holding both; an empty one adds nothing.
constexpr TRect Bounds(const TRect& a, const TRect& b)
{
    if (a.Empty())
        return b;
    if (b.Empty())
        return a;
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}

// R cut to the area (0, 0) - (Width, Height).
constexpr TRect ClampTo(const TRect& r, int32_t width, int32_t height)
{
    return Intersection(r, {0, 0, width, height});
}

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
