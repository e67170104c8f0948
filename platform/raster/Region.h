// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Regions: sets of pixels made of rectangles, held as a pixman region (y-x
// banded boxes). "No region" is a distinct state from an empty region, as the
// drawing code relies on: it is spelled TRegionRef, an optional region whose
// reset is the release.
//
// Deferred regions: a region may also be held as one or more lists of
// rectangles, the pixels inside some rectangle of every list (a union per
// list, an intersection across lists), not yet turned into pixman's bands.
// Building the bands of a region of thousands of overlapping or tall,
// narrow rectangles costs milliseconds; a canvas can draw through the lists
// directly (ClipSweep.h), so a transition's frame region is made this way and
// never banded unless something asks for its boxes. Every operation gives
// the same result in either form; those that need the bands build them once.
//
// Polygon pixel rule: a pixel (x, y) belongs to a polygon when its centre
// (x + 0.5, y + 0.5) lies inside by the non-zero winding rule. A centre that
// falls exactly on a left edge is inside, on a right edge outside (spans are
// half open), so polygons that share an edge never both take its pixels.
// Centres never fall on a horizontal edge since vertices are integers.
#include "platform/core/Rect.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <optional>
#include <vector>

typedef struct pixman_region32 pixman_region32_t;

namespace lf {

struct TPoint {
    int32_t X = 0, Y = 0;
};

class TRegion {
public:
    TRegion(); // empty
    ~TRegion();
    TRegion(const TRegion& other);
    TRegion& operator=(const TRegion& other);
    TRegion(TRegion&& other) noexcept;
    TRegion& operator=(TRegion&& other) noexcept;

    // The pixels Left <= x < Right, Top <= y < Bottom; the corners are put in
    // order first, and equal values give an empty region.
    static TRegion FromRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // The union of many rectangles, built in one pass (far cheaper than
    // joining them one by one). Rectangles need not be ordered or disjoint.
    static TRegion FromRects(const std::vector<TRect>& rects);
    static TRegion FromRects(const TRect* rects, size_t count);
    // The same pixels as FromRects, deferred.
    static TRegion Deferred(std::vector<TRect> rects);
    // An empty list to fill for Deferred: the room of the largest list a
    // deferred region released on this thread, kept for the next, so that a
    // transition's frames do not grow a list and fault in its pages anew
    // every frame.
    static std::vector<TRect> TakeRectList();
    // Gives back a list taken and not used, for the next TakeRectList.
    static void ReturnRectList(std::vector<TRect> list);
    // The polygon Points[0..Count) (closed implicitly), winding rule.
    static TRegion FromPolygon(const TPoint* points, size_t count);
    // The same pixels as FromPolygon, as rectangles appended to Out: one per
    // span, with identical spans of neighbouring rows merged.
    static void PolygonRects(const TPoint* points, size_t count, std::vector<TRect>& out);

    // Regions alive in the program: lets tests see that every region made
    // for a frame is released again.
    static long LiveCount() { return FLive.load(std::memory_order_relaxed); }

    void Union(const TRegion& other);     // this := this OR other
    void Intersect(const TRegion& other); // this := this AND other; stays deferred if either is
    void Subtract(const TRegion& other);  // this := this AND NOT other (banded)
    // this := this OR other without banding either: where one is deferred
    // (one list), the result is the one list of both's rectangles, which
    // may overlap. For collecting what changed, where overlaps cost little.
    void Add(const TRegion& other);
    // This AND the rectangle (corners in any order): a deferred list stays
    // one, each of its rectangles cut; otherwise banded.
    TRegion Cut(const TRect& r) const;
    // Calls F(rect) for rectangles whose union is the region: a deferred
    // list's own (which may overlap), else the bands'.
    template <typename F>
    void ForEachPiece(F f) const
    {
        if (FLayers.size() == 1) {
            for (const TRect& r : FLayers[0])
                f(r);
            return;
        }
        ForEachRect(f);
    }
    // The smallest rectangle holding every pixel (empty for none).
    TRect Extents() const;
    // Pixels inside.
    int64_t Area() const;
    // The pieces' areas added up (ForEachPiece; overlaps count twice), what
    // sending the pieces one by one sends; 0 means no pixel, and unlike
    // Empty it bands nothing.
    int64_t PieceArea() const;
    // Calls F(rect) for each rectangle of the bands, top to bottom and left
    // to right, without a copy of them.
    template <typename F>
    void ForEachRect(F f) const
    {
        size_t n = 0;
        const unsigned char* boxes = Boxes(n);
        for (size_t i = 0; i < n; ++i) {
            TRect r;
            std::memcpy(&r, boxes + i * sizeof(TRect), sizeof(TRect));
            f(r);
        }
    }

    // The lists of a deferred region (empty when banded).
    bool IsDeferred() const { return !FLayers.empty(); }
    const std::vector<std::vector<TRect>>& Layers() const { return FLayers; }

    bool Empty() const;
    bool Contains(int32_t x, int32_t y) const;
    std::vector<TRect> Rects() const;
    bool operator==(const TRegion& other) const;

private:
    // The bands' rectangles in place: pixman's boxes, laid out as TRect.
    const unsigned char* Boxes(size_t& count) const;
    // The banded region (built first when deferred), for the raster layer's
    // own drawing code (RegionNative.h).
    friend pixman_region32_t* NativeRegion(const TRegion& region);
    void Band() const;                // builds the bands of a deferred region
    pixman_region32_t* Raw() const;   // as it is
    pixman_region32_t* Bands() const; // banded first
    // The pixman region, held in place: a region is made for every frame,
    // and keeping pixman out of this header costs no allocation.
    alignas(void*) mutable unsigned char FRegion[3 * sizeof(void*)];
    mutable std::vector<std::vector<TRect>> FLayers;
    static std::atomic<long> FLive;
};

// A region or "no region".
using TRegionRef = std::optional<TRegion>;

} // namespace lf
