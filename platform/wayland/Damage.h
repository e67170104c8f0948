// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An area of a surface made of rectangles: what changed since a commit, or
// what a buffer missed while another was shown. Kept as bands, as pixman
// and Qt keep their regions: rows top to bottom, each band a run of rows
// with the same spans, sorted by Left, neither overlapping nor touching. So
// an area added twice is copied once, and a band's rows are copied as one.
//
//     Top ┌──────┐            band 1: one span
//         │      │  ┌───┐     band 2: two spans
//         └──────┘  │   │     band 3: one span
//                   └───┘
#include "platform/core/Rect.h"

#include <vector>

namespace lf {

class TDamage {
public:
    TDamage() = default;
    explicit TDamage(const TRect& area) { Add(area); }

    // The area grows by Area (nothing when it is empty).
    void Add(const TRect& area);
    // The area grows by all of Rects (in any order, overlapping or not, the
    // empty ones adding nothing) and by Other, in one sweep down the rows:
    // for a frame's thousands of rectangles, where one by one would cost
    // their number times the bands'.
    void Add(const std::vector<TRect>& rects);
    void Add(const TDamage& other);
    void Clear() { FBands.clear(); }
    bool Empty() const { return FBands.empty(); }

    // Each rectangle of the area, top to bottom and left to right; no two
    // overlap.
    template <typename F>
    void ForEach(F f) const
    {
        for (const TBand& band : FBands)
            for (const TSpan& span : band.Spans)
                f(TRect{span.Left, band.Top, span.Right, band.Bottom});
    }

private:
    struct TSpan {
        int32_t Left, Right;
        bool operator==(const TSpan&) const = default;
    };
    struct TBand {
        int32_t Top, Bottom;
        std::vector<TSpan> Spans;
    };
    // Rows Top to Bottom with Spans go after the bands in Out: joined with
    // the last one when they continue it.
    static void Append(std::vector<TBand>& out, int32_t top, int32_t bottom, std::vector<TSpan> spans);
    static std::vector<TSpan> WithSpan(std::vector<TSpan> spans, TSpan span);

    std::vector<TBand> FBands;
};

} // namespace lf
