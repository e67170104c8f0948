// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the canvas's copies share (inside platform/raster only): rectangles
// cut to a bitmap or to a source, and a clip region walked band by band.
#include "platform/core/Rect.h"
#include "platform/raster/Region.h"
#include "platform/raster/RegionNative.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lf::canvas {

struct TSpan {
    int32_t Left, Right;
};

inline int32_t Clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The part of Area whose source pixels (x + OX, y + OY) lie inside a
// source of SourceWidth x SourceHeight.
inline TRect CutToSource(const TRect& area, int32_t sourceWidth, int32_t sourceHeight, int32_t ox, int32_t oy)
{
    return Intersection(area, {Clamp32(-int64_t(ox)), Clamp32(-int64_t(oy)), Clamp32(int64_t(sourceWidth) - ox),
                               Clamp32(int64_t(sourceHeight) - oy)});
}

// Calls Band(top, bottom, spans, count) for the parts of Area (first cut to
// Bounds) that Clip lets through (all of it with no clip), band by band:
// from the top, or from the bottom when Upward.
template <typename TBand>
void ForEachBand(TRect area, const TRect& bounds, const TRegion* clip, TBand&& band, bool upward = false)
{
    area = Intersection(area, bounds);
    if (area.Empty())
        return;
    if (!clip) {
        TSpan whole{area.Left, area.Right};
        band(area.Top, area.Bottom, &whole, size_t(1));
        return;
    }
    int n = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(NativeRegion(*clip), &n);
    std::vector<TSpan> spans;
    // pixman keeps boxes in bands: the boxes of a band share top and bottom
    // and are sorted by x.
    auto visit = [&](int first, int last) { // the boxes [First, Last) of one band
        const int32_t top = boxes[first].y1, bottom = boxes[first].y2;
        if (bottom <= area.Top || top >= area.Bottom)
            return;
        spans.clear();
        for (int k = first; k < last; ++k) {
            int32_t l = std::max(boxes[k].x1, area.Left), r = std::min(boxes[k].x2, area.Right);
            if (l < r)
                spans.push_back({l, r});
        }
        if (!spans.empty())
            band(std::max(top, area.Top), std::min(bottom, area.Bottom), spans.data(), spans.size());
    };
    if (upward) {
        for (int j = n; j > 0;) {
            int i = j - 1;
            while (i > 0 && boxes[i - 1].y1 == boxes[j - 1].y1)
                --i;
            if (boxes[i].y2 <= area.Top)
                break;
            visit(i, j);
            j = i;
        }
        return;
    }
    for (int i = 0; i < n;) {
        int j = i;
        while (j < n && boxes[j].y1 == boxes[i].y1)
            ++j;
        if (boxes[i].y1 >= area.Bottom)
            break;
        visit(i, j);
        i = j;
    }
}

} // namespace lf::canvas
