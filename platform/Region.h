#pragma once
// Regions: sets of pixels made of rectangles, held as a pixman region (y-x
// banded boxes). "No region" is a distinct state from an empty region, as the
// drawing code relies on: it is spelled TRegionRef, an optional region whose
// reset is the release.
//
// Polygon pixel rule: a pixel (x, y) belongs to a polygon when its centre
// (x + 0.5, y + 0.5) lies inside by the non-zero winding rule. A centre that
// falls exactly on a left edge is inside, on a right edge outside (spans are
// half open), so polygons that share an edge never both take its pixels.
// Centres never fall on a horizontal edge since vertices are integers.
#include "platform/Rect.h"

#include <pixman.h>

#include <atomic>
#include <cstddef>
#include <optional>
#include <vector>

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
    // The polygon Points[0..Count) (closed implicitly), winding rule.
    static TRegion FromPolygon(const TPoint* points, size_t count);
    // The same pixels as FromPolygon, as rectangles appended to Out: one per
    // span, with identical spans of neighbouring rows merged.
    static void PolygonRects(const TPoint* points, size_t count, std::vector<TRect>& out);

    // Regions alive in the program: lets tests see that every region made
    // for a frame is released again.
    static long LiveCount() { return FLive.load(std::memory_order_relaxed); }

    void Union(const TRegion& other);     // this := this OR other
    void Intersect(const TRegion& other); // this := this AND other

    bool Empty() const;
    bool Contains(int32_t x, int32_t y) const;
    TRect Extents() const;
    std::vector<TRect> Rects() const;
    bool operator==(const TRegion& other) const;

    pixman_region32_t* Native() { return &FRegion; }
    const pixman_region32_t* Native() const { return &FRegion; }

private:
    pixman_region32_t FRegion;
    static std::atomic<long> FLive;
};

// A region or "no region".
using TRegionRef = std::optional<TRegion>;

} // namespace lf
