// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The canvas's copies through many rectangles at once (inside
// platform/raster only; see Canvas.h for why they are not banded):
//
// - through a deferred clip (Region.h), in one pass down the rows, each
//   pixel copied once. Its wide rectangles (IsWide) are copied as spans row
//   by row; the narrow ones (columns, small tiles), which would make
//   thousands of spans a row, are swept: the sweep keeps, per column, how
//   many of them cover it, and from that a byte mask of the row with its
//   count of covered pixels and of runs, updated only where a rectangle
//   starts or ends. On each row the spans are copied whole and the mask
//   fills the gaps between them: nothing, a plain copy when it covers
//   everything, a few copies when it has few runs or is sparse, else one
//   masked select over the stretch from its first covered pixel to its
//   last. An intersection of lists is swept the same way: each list keeps
//   a byte row of the columns its narrow rectangles cover, its wide
//   rectangles are banded and laid over that row as the sweep enters their
//   bands, and the mask is where every list's row is set;
// - through the union of a list of rectangles with no clip: the list's
//   spans sorted by row, joined, and copied.
#include "platform/core/Rect.h"
#include "platform/raster/CanvasBands.h"
#include "platform/raster/Region.h"

#include <cstdint>
#include <vector>

namespace lf {

class TBitmap;

namespace canvas {

// Rectangles copied as spans row by row rather than swept: those wider than
// tall, and those wide enough that a copy a row is cheap next to selecting
// their pixels through a mask (a select also reads the target).
bool IsWide(const TRect& r);

class TClipSweep {
public:
    // Copies source pixel (x + OX, y + OY) to every (x, y) of Area that the
    // deferred region Clip holds and the source has. Source is not Target.
    void CopyThrough(TBitmap& target, const TRect& area, const TBitmap& source, int32_t ox, int32_t oy,
                     const TRegion& clip);
    // The same at the source's own place (no offset) for Clip in any form,
    // but for the pixels that Revealed (a byte a pixel of Target, row by
    // row, then a byte a row, set once the whole row is) marks, which it
    // then marks: each pixel is written once however many copies go
    // through it, and a row all revealed is passed over. Drawn gets the
    // rectangles written, rows with the same runs joined.
    void CopyUnrevealed(TBitmap& target, const TRect& area, const TBitmap& source, const TRegion& clip,
                        uint8_t* revealed, std::vector<TRect>& drawn);
    // The same through the union of Rects (already cut to Target), with no clip.
    void CopyUnion(TBitmap& target, const TRect& area, const TBitmap& source, const std::vector<TRect>& rects);

    struct TEvent {
        int32_t Left, Right;
        uint32_t Layer;
        int32_t Delta;
    };
    // The working lists, kept from one copy to the next (used under the
    // canvas's lock): a transition's frames would otherwise fault in fresh
    // pages for them every frame.
    struct TScratch {
        std::vector<TRect> Wide;
        std::vector<uint32_t> Start, Fill, RowStart, RowFill, Cover;
        std::vector<TSpan> Spans, Merged, RowRuns;
        std::vector<TEvent> Events;
        std::vector<uint8_t> Mask, WideRow, Narrow, Fresh, Cover8;
        std::vector<TSpan> Runs, OpenRuns;
    };

private:
    // The sweep itself: the pixels in every list. The wide rectangles are
    // not swept: with one list they are copied as spans row by row, with
    // several each list's are given banded in WideParts (one a list).
    // With Revealed, it copies as CopyUnrevealed says, into Drawn.
    void Sweep(TBitmap& target, const TRect& area, const TBitmap& source, int32_t ox, int32_t oy,
               const std::vector<std::vector<TRect>>& layers, const std::vector<const TRegion*>& wideParts,
               uint8_t* revealed = nullptr, std::vector<TRect>* drawn = nullptr);
    void CopyThrough(TBitmap& target, const TRect& area, const TBitmap& source, int32_t ox, int32_t oy,
                     const TRegion& clip, uint8_t* revealed, std::vector<TRect>* drawn);

    TScratch FScratch;
};

} // namespace canvas

} // namespace lf
