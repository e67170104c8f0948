// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/raster/Region.h"

#include "platform/raster/RegionNative.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <utility>

namespace lf {

namespace {
// The rectangle list kept for the next deferred region on this thread (see
// TakeRectList), up to this many rectangles' room.
thread_local std::vector<TRect> SpareList;
constexpr size_t MaxSpareRects = size_t(1) << 22;

// Swaps rather than copies, so the slot keeps whichever list has more room, and the caller's
// variable ends up with the former spare. A list that is no larger, or over the limit, stays with
// the caller and is freed there. Old rectangles may remain in the slot; TakeRectList clears them.
void KeepSpare(std::vector<TRect>& list)
{
    if (list.capacity() > SpareList.capacity() && list.capacity() <= MaxSpareRects)
        SpareList.swap(list);
}
} // namespace

std::vector<TRect> TRegion::TakeRectList()
{
    std::vector<TRect> list;
    // The slot is left without storage, so two lists taken in a row never share room. Clearing
    // drops the rectangles but keeps the capacity.
    list.swap(SpareList);
    list.clear();
    return list;
}

void TRegion::ReturnRectList(std::vector<TRect> list) { KeepSpare(list); }

// Every constructor adds one, the move constructor included, and the destructor takes one off.
// Relaxed order is enough because no other data is published through the count.
std::atomic<long> TRegion::FLive{0};

pixman_region32_t* TRegion::Raw() const
{
    static_assert(sizeof(pixman_region32_t) <= sizeof FRegion && alignof(pixman_region32_t) <= alignof(void*),
                  "the storage holds a pixman region");
    // FRegion is mutable, so even a const method gets a writable region here; Band relies on that.
    return std::launder(reinterpret_cast<pixman_region32_t*>(FRegion));
}

pixman_region32_t* TRegion::Bands() const
{
    Band();
    return Raw();
}

pixman_region32_t* NativeRegion(const TRegion& region) { return region.Bands(); }

TRegion::TRegion()
{
    pixman_region32_init(Raw());
    FLive.fetch_add(1, std::memory_order_relaxed);
}

TRegion::~TRegion()
{
    // Offers the lists to this thread's spare slot before the members are destroyed, which would
    // free their storage.
    for (std::vector<TRect>& list : FLayers)
        KeepSpare(list);
    pixman_region32_fini(Raw());
    FLive.fetch_sub(1, std::memory_order_relaxed);
}

TRegion::TRegion(const TRegion& other)
{
    pixman_region32_init(Raw());
    FLive.fetch_add(1, std::memory_order_relaxed);
    // Pixman's copy needs an initialised destination, hence the init first. Raw instead of Bands
    // leaves a deferred source unbanded, and the copy is deferred too.
    pixman_region32_copy(Raw(), other.Raw());
    FLayers = other.FLayers;
}

TRegion& TRegion::operator=(const TRegion& other)
{
    if (this != &other) {
        pixman_region32_copy(Raw(), other.Raw());
        FLayers = other.FLayers;
    }
    return *this;
}

TRegion::TRegion(TRegion&& other) noexcept
{
    pixman_region32_init(Raw());
    FLive.fetch_add(1, std::memory_order_relaxed);
    // The bytes can be swapped because a pixman region holds no pointer into itself. The source
    // receives the fresh empty region, so its destructor still has a valid one to finish.
    std::swap(FRegion, other.FRegion);
    std::swap(FLayers, other.FLayers);
}

TRegion& TRegion::operator=(TRegion&& other) noexcept
{
    // The old contents pass to the other region and are released when that one is destroyed or
    // changed.
    std::swap(FRegion, other.FRegion);
    std::swap(FLayers, other.FLayers);
    return *this;
}

TRegion TRegion::Deferred(std::vector<TRect> rects)
{
    TRegion r;
    // Even an empty list counts as a layer: the region is then deferred and holds no pixels.
    r.FLayers.push_back(std::move(rects));
    return r;
}

// Turns the lists into bands: with lists {A, B} and {C} the result is (A or B) and C. Const
// queries come through here and rewrite the mutable members, so threads must not share a deferred
// region until it has been banded.
void TRegion::Band() const
{
    if (FLayers.empty())
        return;
    std::vector<std::vector<TRect>> layers;
    // Emptying FLayers is what marks the region as banded. FromRects returns banded regions, so
    // the Intersect calls below take pixman's direct path and add no layers.
    std::swap(layers, FLayers);
    TRegion result = FromRects(layers[0]);
    for (size_t i = 1; i < layers.size(); ++i)
        result.Intersect(FromRects(layers[i]));
    pixman_region32_copy(Raw(), result.Raw());
}

TRegion TRegion::FromRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    TRegion r;
    // Corners (5, 9) and (2, 3) give l = 2, t = 3, w = 3, h = 6. With a zero width or height the
    // region stays as the constructor made it, empty.
    int32_t l = std::min(x1, x2), t = std::min(y1, y2);
    int32_t w = std::max(x1, x2) - l, h = std::max(y1, y2) - t;
    if (w > 0 && h > 0)
        pixman_region32_init_rect(r.Raw(), l, t, unsigned(w), unsigned(h));
    return r;
}

TRegion TRegion::FromRects(const std::vector<TRect>& rects) { return FromRects(rects.data(), rects.size()); }

TRegion TRegion::FromRects(const TRect* rects, size_t count)
{
    std::vector<pixman_box32_t> boxes;
    boxes.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const TRect& rc = rects[i];
        int32_t l = std::min(rc.Left, rc.Right), r = std::max(rc.Left, rc.Right);
        int32_t t = std::min(rc.Top, rc.Bottom), b = std::max(rc.Top, rc.Bottom);
        // Boxes without area are dropped, so what reaches pixman is ordered and non-empty. If none
        // remain, the region is empty.
        if (l < r && t < b)
            boxes.push_back({l, t, r, b});
    }
    TRegion region;
    // init_rects sets up the whole structure anew, so the constructor's region is finished first.
    pixman_region32_fini(region.Raw());
    pixman_region32_init_rects(region.Raw(), boxes.data(), int(boxes.size()));
    return region;
}

namespace {

// ceil(n / d) for d > 0.
int64_t CeilDiv(int64_t n, int64_t d) { return n >= 0 ? (n + d - 1) / d : -((-n) / d); }

struct TCrossing {
    int64_t X; // first pixel whose centre is at or right of the edge
    int Dir;   // +1 edge going down, -1 going up
};

// An edge of the polygon, top end first.
struct TEdge {
    // DY is positive, since PolygonEdges drops horizontal edges and swaps the ends of rising ones;
    // the division in RowCrossings depends on it. DX may have either sign.
    int64_t AX, AY, BY, DX, DY;
    int Dir; // +1 going down, -1 going up
};

// The edges of the closed polygon Points, each once; horizontal ones never
// meet a centre line. YMin and YMax: the rows it spans.
std::vector<TEdge> PolygonEdges(const TPoint* points, size_t count, int64_t& yMin, int64_t& yMax)
{
    std::vector<TEdge> edges;
    edges.reserve(count);
    // Reads the first point unconditionally, so the count must not be zero; PolygonRects checks
    // that.
    yMin = points[0].Y;
    yMax = points[0].Y;
    for (size_t i = 0; i < count; ++i) {
        TPoint a = points[i], b = points[(i + 1) % count];
        yMin = std::min<int64_t>(yMin, a.Y);
        yMax = std::max<int64_t>(yMax, a.Y);
        if (a.Y == b.Y)
            continue;
        // The swap puts the top end first, and Dir keeps the original direction, which the winding
        // count needs.
        int dir = 1;
        if (a.Y > b.Y) {
            std::swap(a, b);
            dir = -1;
        }
        edges.push_back({a.X, a.Y, b.Y, int64_t(b.X) - a.X, int64_t(b.Y) - a.Y, dir});
    }
    return edges;
}

// Where the edges cross the centre line of row Y, sorted by X.
void RowCrossings(const std::vector<TEdge>& edges, int64_t y, std::vector<TCrossing>& crossings)
{
    crossings.clear();
    for (const TEdge& e : edges) {
        // The row's centre line y + 0.5 meets the edge when AY <= y < BY.
        if (y < e.AY || y >= e.BY)
            continue;
        // x where the edge meets the centre line, minus 0.5, over 2*DY.
        int64_t n = 2 * e.AX * e.DY + (2 * (y - e.AY) + 1) * e.DX - e.DY;
        // For an edge from (0, 0) to (3, 2) and row 0, n = 3 - 2 = 1 and the ceiling of 1/4 is 1:
        // the edge is at x = 0.75, right of pixel 0's centre.
        TCrossing c{CeilDiv(n, 2 * e.DY), e.Dir};
        size_t j = crossings.size(); // insertion sort: a row has few crossings
        crossings.push_back(c);
        while (j > 0 && crossings[j - 1].X > c.X) {
            crossings[j] = crossings[j - 1];
            --j;
        }
        crossings[j] = c;
    }
}

// Row Y's spans inside the polygon by the non-zero winding rule, one pixel
// tall, from its sorted Crossings.
void WindingSpans(const std::vector<TCrossing>& crossings, int64_t y, std::vector<TRect>& spans)
{
    spans.clear();
    int winding = 0;
    int64_t start = 0;
    for (const TCrossing& c : crossings) {
        int before = winding;
        // Crossings 2 (+1), 4 (+1), 7 (-1), 9 (-1) take the winding through 1, 2, 1, 0 and give
        // one span [2, 9). A span opening and closing at the same X covers no centre and is
        // skipped.
        winding += c.Dir;
        if (before == 0 && winding != 0)
            start = c.X;
        else if (before != 0 && winding == 0 && c.X > start)
            spans.push_back({int32_t(start), int32_t(y), int32_t(c.X), int32_t(y + 1)});
    }
}

} // namespace

void TRegion::PolygonRects(const TPoint* points, size_t count, std::vector<TRect>& out)
{
    if (count < 3)
        return;
    int64_t yMin, yMax;
    const std::vector<TEdge> edges = PolygonEdges(points, count, yMin, yMax);
    std::vector<TCrossing> crossings;
    std::vector<TRect> open, spans; // rectangles still growing downwards; this row's spans
    // YMax is exclusive: the centre line of that row lies below the lowest vertex.
    for (int64_t y = yMin; y < yMax; ++y) {
        RowCrossings(edges, y, crossings);
        WindingSpans(crossings, y, spans);
        // Spans with the row above's extents make its rectangles taller.
        bool same = spans.size() == open.size();
        for (size_t i = 0; same && i < spans.size(); ++i)
            same = spans[i].Left == open[i].Left && spans[i].Right == open[i].Right;
        if (same) {
            for (TRect& r : open)
                r.Bottom = int32_t(y + 1);
        } else {
            // Finished rectangles go to Out, and this row's spans become the open ones. The swap
            // hands the old buffer to WindingSpans, which clears it.
            out.insert(out.end(), open.begin(), open.end());
            open.swap(spans);
        }
    }
    // Rectangles are written only when the extents change, so those reaching the last row are
    // still open here.
    out.insert(out.end(), open.begin(), open.end());
}

TRegion TRegion::FromPolygon(const TPoint* points, size_t count)
{
    std::vector<TRect> rects;
    PolygonRects(points, count, rects);
    return FromRects(rects);
}

void TRegion::Union(const TRegion& other)
{
    Band();
    pixman_region32_union(Raw(), Raw(), other.Bands());
}

void TRegion::Intersect(const TRegion& other)
{
    // The result would be the same region, and inserting FLayers into itself below would
    // invalidate the iterators being read.
    if (&other == this)
        return;
    if (!IsDeferred() && !other.IsDeferred()) {
        pixman_region32_intersect(Raw(), Raw(), other.Raw());
        return;
    }
    // Stay deferred: a banded side joins as one more list.
    if (!IsDeferred()) {
        FLayers.push_back(Rects());
        // The pixels now live in the list just added; Band overwrites the pixman region when bands
        // are next needed.
        pixman_region32_clear(Raw());
    }
    if (other.IsDeferred())
        FLayers.insert(FLayers.end(), other.FLayers.begin(), other.FLayers.end());
    else
        FLayers.push_back(other.Rects());
}

void TRegion::Subtract(const TRegion& other)
{
    Band();
    pixman_region32_subtract(Raw(), Raw(), other.Bands());
}

void TRegion::Add(const TRegion& other)
{
    if (&other == this)
        return;
    // A single list is a plain union and can simply be extended. Two or more mean an intersection,
    // which appending rectangles cannot express, so without a single list on either side the bands
    // are joined.
    if (other.FLayers.size() != 1 && FLayers.size() != 1) {
        Union(other);
        return;
    }
    std::vector<TRect> list;
    if (FLayers.size() == 1) {
        list = std::move(FLayers[0]);
    } else {
        list = TakeRectList();
        ForEachPiece([&list](const TRect& r) { list.push_back(r); });
    }
    // If the other region has several lists, ForEachPiece bands it and passes its boxes.
    other.ForEachPiece([&list](const TRect& r) { list.push_back(r); });
    TRegion joined = Deferred(std::move(list));
    *this = std::move(joined);
}

TRegion TRegion::Cut(const TRect& r) const
{
    TRegion out;
    const int32_t l = std::min(r.Left, r.Right), t = std::min(r.Top, r.Bottom);
    const int32_t w = std::max(r.Left, r.Right) - l, h = std::max(r.Top, r.Bottom) - t;
    if (w <= 0 || h <= 0)
        return out;
    if (FLayers.size() == 1) {
        const TRect cut{l, t, l + w, t + h};
        std::vector<TRect> list = TakeRectList();
        for (const TRect& piece : FLayers[0]) {
            // Deferred lists keep corners as they were given, so each piece is put in order before
            // it is cut.
            const TRect ordered{std::min(piece.Left, piece.Right), std::min(piece.Top, piece.Bottom),
                                std::max(piece.Left, piece.Right), std::max(piece.Top, piece.Bottom)};
            const TRect c = Intersection(ordered, cut);
            if (!c.Empty())
                list.push_back(c);
        }
        return Deferred(std::move(list));
    }
    pixman_region32_intersect_rect(out.Raw(), Bands(), l, t, unsigned(w), unsigned(h));
    return out;
}

TRect TRegion::Extents() const
{
    if (Empty())
        return {};
    const pixman_box32_t* e = pixman_region32_extents(Bands());
    return {e->x1, e->y1, e->x2, e->y2};
}

int64_t TRegion::Area() const
{
    int64_t area = 0;
    // Bands do not overlap, so each pixel counts once. The width is widened first so that the
    // product is computed in 64 bits.
    ForEachRect([&area](const TRect& r) { area += int64_t(r.Width()) * r.Height(); });
    return area;
}

int64_t TRegion::PieceArea() const
{
    // Pieces {0, 0, 4, 4} and {2, 0, 6, 4} in one list give 32 here, while Area gives 24.
    int64_t area = 0;
    ForEachPiece([&area](const TRect& r) {
        if (!r.Empty())
            area += int64_t(r.Width()) * r.Height();
    });
    return area;
}

const unsigned char* TRegion::Boxes(size_t& count) const
{
    // ForEachRect copies these bytes straight into a TRect, so size and field offsets must match
    // exactly.
    static_assert(sizeof(pixman_box32_t) == sizeof(TRect) && offsetof(pixman_box32_t, x1) == offsetof(TRect, Left) &&
                      offsetof(pixman_box32_t, y1) == offsetof(TRect, Top) &&
                      offsetof(pixman_box32_t, x2) == offsetof(TRect, Right) &&
                      offsetof(pixman_box32_t, y2) == offsetof(TRect, Bottom),
                  "a pixman box reads as a rectangle");
    int n = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(Bands(), &n);
    count = size_t(n);
    return reinterpret_cast<const unsigned char*>(boxes);
}

bool TRegion::Empty() const { return !pixman_region32_not_empty(Bands()); }

bool TRegion::Contains(int32_t x, int32_t y) const { return pixman_region32_contains_point(Bands(), x, y, nullptr); }

std::vector<TRect> TRegion::Rects() const
{
    int n = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(Bands(), &n);
    std::vector<TRect> out;
    // The boxes are copied, so the result stays valid after the region changes; Intersect clears
    // the bands right after taking it.
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        out.push_back({boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2});
    return out;
}

bool TRegion::operator==(const TRegion& other) const
{
    // The same pixels. Pixman compares extents first, and an emptied
    // region keeps a corner where it was emptied, so empties go apart.
    const bool empty = Empty(), otherEmpty = other.Empty();
    if (empty || otherEmpty)
        return empty && otherEmpty;
    // Pixman's banding is canonical, so equal pixel sets have equal boxes however they were built.
    return pixman_region32_equal(Bands(), other.Bands());
}

} // namespace lf
