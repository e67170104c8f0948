// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The frame regions of the region effects (12 to 35): which pixels a frame
// reveals. A builder makes its result in pieces of one or more rectangles;
// the result is the union of all pieces, and a builder that adds no piece
// gives "no region" (which differs from an empty region: no region draws
// nothing, full stop).
//
// Pieces go to a TRegionBuilder. The fast one (used for drawing) only
// collects the rectangles and hands them over as one deferred region
// (Region.h), which the canvas draws through without banding it;
// joining thousands of rectangles into a region one by one costs seconds
// per frame for the bigger effects. The joining one unions rectangle into
// piece and piece into result as they are made; it is the plain reference
// the fast one must match pixel for pixel. Both see the same rectangles, made in the same order, and
// the random draws happen while the rectangles are made, so the order and
// the number of draws do not depend on the builder.
//
// Strips: rows run across the width, columns down the height. At the
// 10-pixel pitch (StripPitch), rows A are y = 10k .. 10k+4 and rows B
// y = 10k+5 .. 10k+9, each StripDepth deep:
//
//     y  0 +---------------------------+
//          |   row A (from one edge)   |
//     y  5 +---------------------------+
//          |   row B (from the other)  |
//     y 10 +---------------------------+
//          |   row A ...               |
//
// Columns A and B are the same with x for y, bottom for right and top for
// left.
#include "platform/core/Rect.h"
#include "platform/raster/Region.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace lf {

inline constexpr int32_t StripPitch = 10, StripDepth = StripPitch / 2;

// How a builder fills one direction: the rows, or the columns, for which
// read bottom for right and top for left. The values are the numbers the
// effect table (BuildFrameRegion) has always passed.
//
// Strip kinds. The first pass is an extent up to the side, the second an
// extent past it, in which rows A are full and rows B grow. Kinds None and
// Comb are only ever given extents up to the side.
enum class TStripKind : uint8_t {
    None = 0,
    FromRight = 1,     // A from the right, then B from the right
    FromLeft = 2,      // A from the left, then B from the left
    Comb = 3,          // A from the right and B from the left at once
    LeftThenRight = 4, // A from the left, then B from the right
    RightThenLeft = 5, // A from the right, then B from the left
};
// Ragged strips: the revealed part's ends jitter at random.
enum class TRaggedKind : uint8_t {
    None = 0,
    FromRight = 1,
    FromLeft = 2,
    OutFromCentre = 3, // from the centre line out to both sides
    InFromEdges = 4,   // from both sides in towards the centre line
};
// A wipe whose leading edge dissolves into random tiles.
enum class TDissolveKind : uint8_t {
    None = 0,
    FromRight = 1,
    FromLeft = 2,
};

class TRegionBuilder {
public:
    virtual ~TRegionBuilder() = default;
    // One piece: the union of Rects (corners in any order).
    virtual void AddPiece(const TRect* rects, size_t count) = 0;
    void AddPiece(const TRect& rect) { AddPiece(&rect, 1); }
    void AddPiece(const TRect& a, const TRect& b)
    {
        const TRect both[] = {a, b};
        AddPiece(both, 2);
    }
    // The union of the pieces, or no region when none was added.
    virtual TRegionRef Result() = 0;
};

enum class TRegionMethod { Fast, Joining };
std::unique_ptr<TRegionBuilder> MakeRegionBuilder(TRegionMethod method);

// The five builders: strips, ragged strips, dissolve, tiles and triangles
// (X drives the rows, Y the columns; a kind None does nothing in that
// direction), and the strip intersection of effect 26.
void BuildStripRegion(TRegionBuilder& out, int32_t x, int32_t y, int32_t w, int32_t h, int32_t snap, TStripKind rowKind,
                      TStripKind columnKind);
// The intersection of the strip regions of kinds A and of kinds B over the
// same X, Y and snap, made as one list of rectangles (StripIntersection.h);
// false, adding nothing, if the strips are not the bands it works with.
bool BuildStripIntersection(TRegionBuilder& out, int32_t x, int32_t y, int32_t w, int32_t h, int32_t snap,
                            TStripKind rowKindA, TStripKind columnKindA, TStripKind rowKindB, TStripKind columnKindB);
void BuildRaggedRegion(TRegionBuilder& out, int32_t x, int32_t y, int32_t w, int32_t h, TRaggedKind rowKind,
                       TRaggedKind columnKind);
void BuildDissolveRegion(TRegionBuilder& out, int32_t x, int32_t y, int32_t w, int32_t h, TDissolveKind rowKind,
                         TDissolveKind columnKind);
void BuildTileRegion(TRegionBuilder& out, int32_t w, int32_t h, uint8_t p);
// The polygon (x0,y0) (x1,y1) (x2,y2) (x0,y0), winding rule, as one piece.
// (The triangle tiles of effect 30: TriangleTiles.h.)
void TriangleRegion(TRegionBuilder& out, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// The quantities a frame is drawn from.
struct TFrameMetrics {
    int32_t W = 0, H = 0;   // target size
    int32_t RW = 0, RH = 0; // revealed width and height
    int32_t S = 0;          // snap distance
    uint8_t P = 0;          // progress
};
TFrameMetrics FrameMetrics(int32_t width, int32_t height, uint8_t progress, uint16_t step);

// The frame region of region effect Effect (12..35); no region for other
// numbers or when the builder added nothing.
TRegionRef BuildFrameRegion(int effect, const TFrameMetrics& m, TRegionMethod method = TRegionMethod::Fast);

} // namespace lf
