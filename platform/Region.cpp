/*
 * Wraps a pixman region as a value type. Each constructor leaves FRegion initialised and the
 * destructor finishes it, so the set operations and queries can count on a valid region.
 * Rectangles come in with their corners in either order and go back out as pixman's own boxes,
 * copied so that the caller holds no pointer into the region.
 */
#include "platform/Region.h"

#include <algorithm>
#include <utility>

namespace lf {

namespace {
// pixman takes non-const pointers even where it only reads.
pixman_region32_t* P(const pixman_region32_t* r) { return const_cast<pixman_region32_t*>(r); }
} // namespace

TRegion::TRegion() { pixman_region32_init(&FRegion); }
TRegion::~TRegion() { pixman_region32_fini(&FRegion); }

TRegion::TRegion(const TRegion& other)
{
    pixman_region32_init(&FRegion);
    pixman_region32_copy(&FRegion, &other.FRegion);
}

TRegion& TRegion::operator=(const TRegion& other)
{
    if (this != &other)
        pixman_region32_copy(&FRegion, &other.FRegion);
    return *this;
}

TRegion::TRegion(TRegion&& other) noexcept
{
    // The swap hands this empty region to other, which stays valid for its destructor; without it,
    // other would receive uninitialised memory.
    pixman_region32_init(&FRegion);
    std::swap(FRegion, other.FRegion);
}

TRegion& TRegion::operator=(TRegion&& other) noexcept
{
    // The old pixels move into other and are freed when it goes; swapping with itself changes
    // nothing.
    std::swap(FRegion, other.FRegion);
    return *this;
}

TRegion TRegion::FromRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    TRegion r;
    int32_t l = std::min(x1, x2), t = std::min(y1, y2);
    int32_t w = std::max(x1, x2) - l, h = std::max(y1, y2) - t;
    // FromRect(5, 2, 1, 4) gives l = 1, t = 2, w = 4, h = 2; a zero side leaves r empty.
    if (w > 0 && h > 0)
        pixman_region32_init_rect(&r.FRegion, l, t, unsigned(w), unsigned(h));
    return r;
}

TRegion TRegion::FromRects(const std::vector<TRect>& rects)
{
    std::vector<pixman_box32_t> boxes;
    boxes.reserve(rects.size());
    for (const TRect& rc : rects) {
        int32_t l = std::min(rc.Left, rc.Right), r = std::max(rc.Left, rc.Right);
        int32_t t = std::min(rc.Top, rc.Bottom), b = std::max(rc.Top, rc.Bottom);
        if (l < r && t < b)
            boxes.push_back({l, t, r, b});
    }
    TRegion region;
    // init_rects overwrites the struct without freeing it, so the region made by the constructor
    // is finished first.
    pixman_region32_fini(&region.FRegion);
    pixman_region32_init_rects(&region.FRegion, boxes.data(), int(boxes.size()));
    return region;
}

void TRegion::Union(const TRegion& other) { pixman_region32_union(&FRegion, &FRegion, &other.FRegion); }
void TRegion::Intersect(const TRegion& other)
{
    pixman_region32_intersect(&FRegion, &FRegion, &other.FRegion);
}

bool TRegion::Empty() const { return !pixman_region32_not_empty(P(&FRegion)); }

bool TRegion::Contains(int32_t x, int32_t y) const
{
    return pixman_region32_contains_point(P(&FRegion), x, y, nullptr);
}

TRect TRegion::Extents() const
{
    const pixman_box32_t* e = pixman_region32_extents(P(&FRegion));
    return {e->x1, e->y1, e->x2, e->y2};
}

std::vector<TRect> TRegion::Rects() const
{
    int n = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(P(&FRegion), &n);
    std::vector<TRect> out;
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        out.push_back({boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2});
    return out;
}

bool TRegion::operator==(const TRegion& other) const
{
    return pixman_region32_equal(P(&FRegion), P(&other.FRegion));
}

} // namespace lf
