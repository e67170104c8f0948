// SPDX-License-Identifier: GPL-3.0-or-later
#include "effects/TriangleTiles.h"

#include "platform/core/IntMath.h"
#include "platform/raster/Region.h"

#include <algorithm>
#include <vector>

namespace lf {

namespace {
constexpr int32_t Cells = 10; // along each side
} // namespace

void BuildTriangleTiles(TRegionBuilder& out, int32_t w, int32_t h, int32_t rw)
{
    // The hundred triangles are one shape moved by whole pixels, and the
    // pixel rule does not change under such a move, so the shape's span
    // on each of its rows is worked out once. The region goes row by
    // row: the spans of the cell rows that reach the row, put side by
    // side along the ten cells, those that meet joined. A late frame
    // then has a span or two a row instead of a score of overlapping
    // ones, sorted as a canvas copies them.
    int32_t tw = rw / 5, th = MulDiv(tw, h, w);
    const TPoint shape[] = {{0, 0}, {tw, 0}, {0, th}, {0, 0}};
    std::vector<TRect> rects;
    TRegion::PolygonRects(shape, 4, rects);
    if (rects.empty()) {
        out.AddPiece(nullptr, 0); // flat triangles: a region, but empty
        return;
    }
    // A triangle has at most one span a row.
    int32_t top = rects.front().Top, bottom = top;
    for (const TRect& r : rects) {
        top = std::min(top, r.Top);
        bottom = std::max(bottom, r.Bottom);
    }
    std::vector<TRect> shapeRow(size_t(bottom - top)); // Left and Right of each
    for (const TRect& r : rects)
        for (int32_t y = r.Top; y < r.Bottom; ++y)
            shapeRow[size_t(y - top)] = r;
    std::vector<TRect> reach, row; // the spans reaching a row; the row
    auto byLeft = [](const TRect& a, const TRect& b) { return a.Left < b.Left; };
    const int32_t firstRow = top, lastRow = ((Cells - 1) * h) / Cells + bottom;
    for (int32_t y = firstRow; y < lastRow; ++y) {
        reach.clear();
        for (int32_t i = 0; i < Cells; ++i) {
            int32_t dy = y - (i * h) / Cells - top;
            if (dy >= 0 && dy < bottom - top && shapeRow[size_t(dy)].Left < shapeRow[size_t(dy)].Right)
                reach.push_back(shapeRow[size_t(dy)]);
        }
        if (reach.empty())
            continue;
        std::sort(reach.begin(), reach.end(), byLeft);
        reach.resize(JoinTouching(reach.data(), reach.size()));
        row.clear();
        for (int32_t j = 0; j < Cells; ++j)
            for (const TRect& sp : reach)
                row.push_back({sp.Left + (j * w) / Cells, y, sp.Right + (j * w) / Cells, y + 1});
        if (!std::is_sorted(row.begin(), row.end(), byLeft))
            std::sort(row.begin(), row.end(), byLeft);
        out.AddPiece(row.data(), JoinTouching(row.data(), row.size()));
    }
}

} // namespace lf
