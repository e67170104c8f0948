#pragma once
// Regions: sets of pixels made of rectangles, held as a pixman region (y-x
// banded boxes). A handle-like TRegion may also be "no region" (null), which
// is a distinct state from an empty region, as the drawing code relies on.
#include "platform/Rect.h"

#include <pixman.h>

#include <vector>

namespace lf {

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
};

} // namespace lf
