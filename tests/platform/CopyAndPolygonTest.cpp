// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/raster/Bitmap.h"
#include "platform/raster/Canvas.h"
#include "platform/raster/Region.h"
#include "tests/support/TestPicture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

using namespace lf;
using lf::test::Paint;

namespace {

// The scaling rule on one axis, written out: which source index the
// destination pixel P takes, or -1 when P is outside the destination.
int64_t Model(int64_t p, int64_t origin, int64_t extent, int64_t sOrigin, int64_t sExtent)
{
    int64_t lo = extent > 0 ? origin : origin + extent + 1;
    if (p < lo || p >= lo + std::llabs(extent))
        return -1;
    int64_t k = extent > 0 ? p - origin : origin - p;
    int64_t k2 = (2 * k + 1) * std::llabs(sExtent) / (2 * std::llabs(extent));
    return sExtent > 0 ? sOrigin + k2 : sOrigin - k2;
}

} // namespace

// Copies of every kind: one to one, enlarging, shrinking, mirrored by either
// sign, partly outside either bitmap, under a clip.
class StretchCopy : public ::testing::TestWithParam<std::tuple<int, int, int, int, int, int, int, int>> {};

TEST_P(StretchCopy, FollowsTheNearestCentreRule)
{
    auto [dx, dy, dw, dh, sx, sy, sw, sh] = GetParam();
    TBitmap src(23, 17), dst(31, 19);
    Paint(src, 1);
    for (bool clipped : {false, true}) {
        Paint(dst, 2);
        TBitmap before;
        before.Assign(dst);
        TRegion clip = TRegion::FromRects({{0, 0, 31, 3},
                                           {5, 0, 9, 19},
                                           {11, 4, 12, 19},
                                           {13, 4, 14, 19},
                                           {15, 4, 16, 19},
                                           {17, 4, 18, 19},
                                           {19, 4, 20, 19},
                                           {21, 4, 22, 19},
                                           {23, 4, 24, 19},
                                           {25, 4, 26, 19}});
        if (clipped)
            dst.Canvas().IntersectClip(clip);
        dst.Canvas().StretchBlt(dx, dy, dw, dh, src, sx, sy, sw, sh);
        dst.Canvas().RemoveClip();
        for (int y = 0; y < dst.Height(); ++y)
            for (int x = 0; x < dst.Width(); ++x) {
                int64_t mx = Model(x, dx, dw, sx, sw), my = Model(y, dy, dh, sy, sh);
                bool copies = mx >= 0 && my >= 0 && mx < src.Width() && my < src.Height() && sw && sh &&
                              (!clipped || clip.Contains(x, y));
                uint32_t want = copies ? src.Pixel(int(mx), int(my)) : before.Pixel(x, y);
                ASSERT_EQ(dst.Pixel(x, y), want) << "(" << x << ", " << y << ") clipped " << clipped;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StretchCopy,
                         ::testing::Values(std::make_tuple(2, 3, 10, 8, 4, 5, 10, 8),     // one to one
                                           std::make_tuple(-4, -2, 20, 15, 0, 0, 10, 8),  // enlarged, off the top-left
                                           std::make_tuple(1, 1, 7, 5, 0, 0, 23, 17),     // shrunk
                                           std::make_tuple(20, 2, -12, 9, 3, 1, 10, 9),   // mirrored across
                                           std::make_tuple(3, 15, 12, -10, 2, 2, 12, 10), // mirrored down
                                           std::make_tuple(5, 5, 8, 8, 20, 10, 8, 8),     // source partly outside
                                           std::make_tuple(5, 5, 8, 8, 12, 10, -8, 6),    // mirrored by the source
                                           std::make_tuple(5, 5, 8, 8, 1, 1, 0, 6),       // zero source extent
                                           std::make_tuple(28, 16, 10, 10, 0, 0, 10, 10), // destination partly outside
                                           // Mirrored one to one: runs of 4 pixels at a time and a tail.
                                           std::make_tuple(20, 1, -11, 9, 4, 2, 11, 9),   // 11 wide
                                           std::make_tuple(29, 0, -22, 19, 0, 0, 22, 17), // 22 wide, rows scaled
                                           std::make_tuple(2, 2, 9, 6, 20, 1, -9, 6),     // 9 wide, by the source
                                           std::make_tuple(25, 0, -20, 6, 10, 0, 20,
                                                           6),                         // 13 of 20 columns in the source
                                           std::make_tuple(27, 2, -15, 5, 2, 3, 13, 5) // 2 wider than its source
                                           ));

// Overlapping, touching, partly outside either bitmap, and turned inside out
// (which adds nothing); under no clip, a banded and a deferred clip.
TEST(CopyUnion, CopiesEveryPixelOfTheUnionInPlace)
{
    const std::vector<TRect> rects = {{2, 1, 12, 9},  {8, 5, 20, 14}, {20, 5, 24, 7}, {-3, 15, 6, 25},
                                      {26, 0, 40, 4}, {14, 2, 10, 6}, {5, 12, 5, 18}, {3, 3, 7, 5}};
    auto inUnion = [&](int x, int y) {
        for (const TRect& r : rects)
            if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom)
                return true;
        return false;
    };
    const std::vector<TRect> clipRects = {{0, 0, 31, 3}, {5, 0, 9, 19}, {11, 4, 12, 19}, {13, 6, 30, 8}};
    TBitmap src(28, 17);
    Paint(src, 5);
    for (int clipKind = 0; clipKind < 3; ++clipKind) {
        SCOPED_TRACE(clipKind);
        TBitmap dst(31, 19), before;
        Paint(dst, 6);
        before.Assign(dst);
        TRegion clip = TRegion::FromRects(clipRects);
        if (clipKind == 1)
            dst.Canvas().IntersectClip(clip);
        else if (clipKind == 2)
            dst.Canvas().IntersectClip(TRegion::Deferred(clipRects));
        std::vector<TRect> changed;
        dst.Canvas().OnChanged = [&](const TRect& r) { changed.push_back(r); };
        dst.Canvas().CopyUnion(src, rects);
        dst.Canvas().RemoveClip();
        for (int y = 0; y < dst.Height(); ++y)
            for (int x = 0; x < dst.Width(); ++x) {
                bool copies =
                    inUnion(x, y) && x < src.Width() && y < src.Height() && (!clipKind || clip.Contains(x, y));
                ASSERT_EQ(dst.Pixel(x, y), copies ? src.Pixel(x, y) : before.Pixel(x, y)) << x << "," << y;
            }
        // The bounds of the rectangles on the canvas.
        EXPECT_EQ(changed, (std::vector<TRect>{{0, 0, 31, 19}}));
    }
    TBitmap dst(31, 19);
    std::vector<TRect> changed;
    dst.Canvas().OnChanged = [&](const TRect& r) { changed.push_back(r); };
    dst.Canvas().CopyUnion(src, {{2, 1, 12, 9}, {8, 5, 20, 14}, {14, 2, 10, 6}});
    dst.Canvas().CopyUnion(src, {{40, 0, 50, 5}, {5, 12, 5, 18}}); // nothing on the canvas
    EXPECT_EQ(changed, (std::vector<TRect>{{2, 1, 20, 14}}));
}

// A bitmap drawn onto itself (Draw, and a one-to-one CopyRect) takes the
// pixels it had before the copy, whichever way it is shifted, under no
// clip, a banded and a deferred one: rows and spans are copied in the order
// that reads each pixel before it is written over.
TEST(Draw, OntoItselfCopiesThePixelsAsTheyWere)
{
    const int W = 31, H = 19;
    const std::vector<TRect> clipRects = {
        {0, 0, 31, 3}, {5, 0, 9, 19}, {11, 4, 12, 19}, {13, 6, 30, 8}, {2, 10, 28, 17}};
    const TRegion clip = TRegion::FromRects(clipRects);
    const std::pair<int, int> shifts[] = {{0, 1}, {0, 3},  {2, 5}, {-2, 4},  {0, -2}, {3, -1},
                                          {1, 0}, {-4, 0}, {4, 0}, {-3, -3}, {0, 0}};
    for (auto [dx, dy] : shifts)
        for (int clipKind = 0; clipKind < 3; ++clipKind)
            for (bool byCopyRect : {false, true}) {
                TBitmap b(W, H), before;
                Paint(b, 8);
                before.Assign(b);
                if (clipKind == 1)
                    b.Canvas().IntersectClip(clip);
                else if (clipKind == 2)
                    b.Canvas().IntersectClip(TRegion::Deferred(clipRects));
                if (byCopyRect)
                    b.Canvas().CopyRect({dx, dy, dx + W, dy + H}, b.Canvas(), {0, 0, W, H});
                else
                    b.Canvas().Draw(dx, dy, b);
                b.Canvas().RemoveClip();
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x) {
                        const int sx = x - dx, sy = y - dy;
                        const bool copies =
                            sx >= 0 && sy >= 0 && sx < W && sy < H && (!clipKind || clip.Contains(x, y));
                        ASSERT_EQ(b.Pixel(x, y), copies ? before.Pixel(sx, sy) : before.Pixel(x, y))
                            << "(" << x << ", " << y << ") shifted by " << dx << ", " << dy << " clip " << clipKind
                            << (byCopyRect ? " by CopyRect" : " by Draw");
                    }
            }
}

// Scaled or mirrored onto itself, a bitmap gives what the same copy from a
// copy of it taken before would: no pixel is read after it was written over.
TEST(StretchBlt, OntoItselfScaledOrMirroredReadsThePixelsAsTheyWere)
{
    const int W = 31, H = 19;
    const std::vector<TRect> clipRects = {{0, 0, 31, 3}, {5, 0, 9, 19}, {2, 10, 28, 17}};
    struct TCase {
        int32_t dx, dy, dw, dh, sx, sy, sw, sh;
    };
    const TCase cases[] = {
        {W, 0, -W, H, 0, 0, W, H},        // mirrored left to right
        {0, H, W, -H, 0, 0, W, H},        // mirrored top to bottom
        {0, 2, W, H - 2, 0, 0, W, H / 2}, // stretched down, the source above
        {0, 0, W, H / 2, 0, 3, W, H - 3}, // shrunk up, the source below
        {4, 0, W - 4, H, 0, 0, W / 2, H}, // stretched right
        {W - 3, H - 1, -(W - 6), -(H - 4), 2, 1, W - 5, H - 2},
    };
    for (const TCase& c : cases)
        for (int clipKind = 0; clipKind < 3; ++clipKind) {
            TBitmap b(W, H), expected(W, H), before;
            Paint(b, 9);
            before.Assign(b);
            expected.Assign(b);
            for (TBitmap* target : {&b, &expected}) {
                if (clipKind == 1)
                    target->Canvas().IntersectClip(TRegion::FromRects(clipRects));
                else if (clipKind == 2)
                    target->Canvas().IntersectClip(TRegion::Deferred(clipRects));
            }
            b.Canvas().StretchBlt(c.dx, c.dy, c.dw, c.dh, b, c.sx, c.sy, c.sw, c.sh);
            expected.Canvas().StretchBlt(c.dx, c.dy, c.dw, c.dh, before, c.sx, c.sy, c.sw, c.sh);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    ASSERT_EQ(b.Pixel(x, y), expected.Pixel(x, y))
                        << "(" << x << ", " << y << ") case " << (&c - cases) << " clip " << clipKind;
        }
}

TEST(CopyRect, ScalesTheSourceRectangle)
{
    TBitmap src(8, 8), dst(16, 4);
    Paint(src, 3);
    dst.Canvas().CopyRect({0, 0, 16, 4}, src.Canvas(), {0, 0, 8, 8});
    EXPECT_EQ(dst.Pixel(0, 0), src.Pixel(0, 1)); // row centre 0.5 * 2 = 1
    EXPECT_EQ(dst.Pixel(15, 3), src.Pixel(7, 7));
    EXPECT_EQ(dst.Pixel(3, 1), src.Pixel(1, 3));
}

TEST(Draw, ManyNarrowClipSpansCopyLikeFewWideOnes)
{
    // Columns one pixel wide at every other x (the masked path) and wide
    // spans (the memcpy path) in one clip.
    TBitmap src(300, 6), dst(300, 6);
    Paint(src, 4);
    std::vector<TRect> rects;
    for (int x = 0; x < 200; x += 2)
        rects.push_back({x, 0, x + 1, 3});
    rects.push_back({10, 3, 290, 6});
    TRegion clip = TRegion::FromRects(rects);
    dst.Canvas().IntersectClip(clip);
    dst.Canvas().Draw(-1, 0, src);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 300; ++x) {
            uint32_t want = clip.Contains(x, y) && x + 1 < 300 ? src.Pixel(x + 1, y) : 0u;
            ASSERT_EQ(dst.Pixel(x, y), want) << x << "," << y;
        }
}

namespace {

// Winding number of the closed polygon around (px, py), by summing signed
// crossings of the ray to the right.
int Winding(const std::vector<TPoint>& poly, double px, double py)
{
    int w = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        TPoint a = poly[i], b = poly[(i + 1) % poly.size()];
        if ((a.Y <= py) != (b.Y <= py)) {
            double x = a.X + (py - a.Y) * (b.X - a.X) / double(b.Y - a.Y);
            if (x > px)
                w += b.Y > a.Y ? 1 : -1;
        }
    }
    return w;
}

} // namespace

class PolygonFill : public ::testing::TestWithParam<std::vector<TPoint>> {};

TEST_P(PolygonFill, TakesThePixelsWhoseCentresAreInsideByWinding)
{
    const std::vector<TPoint>& poly = GetParam();
    TRegion r = TRegion::FromPolygon(poly.data(), poly.size());
    for (int y = -2; y < 42; ++y)
        for (int x = -2; x < 42; ++x) {
            // Nudged right: a centre on a left edge is inside, on a right
            // edge outside (spans are half open).
            bool inside = Winding(poly, x + 0.5 + 1e-9, y + 0.5) != 0;
            ASSERT_EQ(r.Contains(x, y), inside) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, PolygonFill,
    ::testing::Values(std::vector<TPoint>{{3, 2}, {30, 9}, {11, 37}, {3, 2}},
                      std::vector<TPoint>{{20, 20}, {0, 40}, {0, 31}},                    // a pinwheel wedge
                      std::vector<TPoint>{{20, 1}, {31, 38}, {2, 14}, {38, 14}, {9, 38}}, // a star: centre wound twice
                      std::vector<TPoint>{{5, 5}, {35, 5}, {35, 35}, {5, 35}, {5, 5}, {35, 5}, {35, 35}, {5, 35}},
                      std::vector<TPoint>{{0, 0}, {40, 0}, {40, 40}, {0, 40}, {10, 10}, {10, 30}, {30, 30}, {30, 10}}));

TEST(PolygonFill, EdgesThroughCentresAndSharedEdges)
{
    // A right triangle whose hypotenuse passes through pixel centres: the
    // centre on a left edge is inside, on a right edge outside.
    const TPoint a[] = {{0, 0}, {4, 0}, {0, 4}};
    TRegion r = TRegion::FromPolygon(a, 3);
    // Row 0: centre y 0.5, hypotenuse at x 3.5: pixels 0..2.
    EXPECT_EQ(r.Rects().front(), (TRect{0, 0, 3, 1}));
    // Two triangles sharing the diagonal of a square split it exactly.
    const TPoint lower[] = {{0, 0}, {8, 8}, {0, 8}}, upper[] = {{0, 0}, {8, 0}, {8, 8}};
    TRegion l = TRegion::FromPolygon(lower, 3), u = TRegion::FromPolygon(upper, 3);
    TRegion both = l;
    both.Intersect(u);
    EXPECT_TRUE(both.Empty());
    l.Union(u);
    EXPECT_EQ(l, TRegion::FromRect(0, 0, 8, 8));
    // Flat or degenerate polygons are empty.
    const TPoint flat[] = {{0, 3}, {9, 3}, {4, 3}};
    EXPECT_TRUE(TRegion::FromPolygon(flat, 3).Empty());
}

// A region is counted from when it is made until it is released, however
// it was made, copied, moved, intersected or banded.
TEST(Region, EveryRegionIsCountedUntilReleased)
{
    const long before = TRegion::LiveCount();
    {
        TRegion a = TRegion::FromRect(0, 0, 4, 4);
        TRegion b = a;
        TRegion c = std::move(b);
        TRegion d = TRegion::Deferred({{0, 0, 2, 2}, {1, 1, 5, 5}});
        d.Intersect(a);
        EXPECT_EQ(d, TRegion::FromRects({{0, 0, 2, 2}, {1, 1, 4, 4}})); // bands it
        a = c;
        c = std::move(d);
        TRegionRef some = TRegion::FromPolygon(std::vector<TPoint>{{0, 0}, {9, 0}, {0, 9}}.data(), 3);
        EXPECT_EQ(TRegion::LiveCount(), before + 5);
        some.reset();
        EXPECT_EQ(TRegion::LiveCount(), before + 4);
    }
    EXPECT_EQ(TRegion::LiveCount(), before);
}

// A small generator of its own, so that the random clips do not depend on
// the program's generator.
struct TDraws {
    uint32_t Seed;
    int32_t operator()(int32_t n)
    {
        Seed = Seed * 1103515245u + 12345u;
        return int32_t((Seed >> 8) % uint32_t(n));
    }
};

// Count rectangles over and around a W x H bitmap, wide and narrow mixed,
// their corners in either order when AnyCorners.
std::vector<TRect> WideAndNarrowRects(TDraws& next, int32_t W, int32_t H, int count, bool anyCorners)
{
    std::vector<TRect> out;
    for (int i = 0; i < count; ++i) {
        int32_t x = next(W + 20) - 10, y = next(H + 20) - 10;
        bool wide = next(2);
        int32_t w = wide ? next(80) + 1 : next(6) + 1, h = wide ? next(6) + 1 : next(60) + 1;
        out.push_back(anyCorners && !next(2) ? TRect{x + w, y + h, x, y} : TRect{x, y, x + w, y + h});
    }
    return out;
}

// Drawing Src through the deferred region onto a black bitmap gives Src's
// pixels exactly where the banded region has them.
::testing::AssertionResult DrawsAsBanded(const TBitmap& src, const TRegion& deferred, const TRegion& banded)
{
    TBitmap dst(src.Width(), src.Height());
    dst.Canvas().IntersectClip(deferred);
    dst.Canvas().Draw(0, 0, src);
    for (int32_t y = 0; y < src.Height(); ++y)
        for (int32_t x = 0; x < src.Width(); ++x)
            if (dst.Pixel(x, y) != (banded.Contains(x, y) ? src.Pixel(x, y) : 0u))
                return ::testing::AssertionFailure() << "wrong pixel at " << x << "," << y;
    return ::testing::AssertionSuccess();
}

// The shapes a transition's clip takes, wider than a vector block and than
// the span width: one-row spans in no order and overlapping (polygons),
// strips repeated on the rows below (same lists row after row), tall wide
// bands, dense narrow columns (selected through the mask), a few columns
// (copied as runs), and tiles; alone, mixed, and intersected.
TEST(Draw, DeferredClipsOfTransitionShapesGiveTheBandedPixels)
{
    const int32_t W = 700, H = 90;
    TBitmap src(W, H);
    Paint(src, 9);
    TDraws next{7};
    using TShape = std::vector<TRect> (*)(TDraws&);
    const TShape shapes[] = {
        [](TDraws& r) { // one-row spans, shuffled and overlapping
            std::vector<TRect> out;
            for (int32_t y = 0; y < H; ++y)
                for (int i = 0; i < 6; ++i) {
                    int32_t x = r(W), w = r(200) + 1;
                    out.push_back({x, y, x + w, y + 1});
                }
            return out;
        },
        [](TDraws& r) { // strips five rows deep, overlapping pairs
            std::vector<TRect> out;
            for (int32_t y = 0; y < H; y += 5) {
                out.push_back({r(300), y, W - r(300), y + 5});
                out.push_back({r(300), y + 2, W - r(300), y + 7});
            }
            return out;
        },
        [](TDraws& r) { // tall bands at least the span width wide
            return std::vector<TRect>{{r(50), 0, 300 + r(50), H}, {400 + r(50), r(40), W, H - r(20)}};
        },
        [](TDraws& r) { // dense columns with ragged ends
            std::vector<TRect> out;
            for (int32_t x = 0; x < W; x += 4)
                out.push_back({x, r(30), x + 2 + r(3), H - r(30)});
            return out;
        },
        [](TDraws& r) { // two columns
            return std::vector<TRect>{{100 + r(50), 3, 103 + r(50), H}, {500, r(60), 510, H}};
        },
        [](TDraws& r) { // overlapping square tiles
            std::vector<TRect> out;
            for (int32_t x = 0; x < W; x += 23)
                for (int32_t y = 0; y < H; y += 23)
                    if (r(2))
                        out.push_back({x - 23, y - 23, x + 23, y + 23});
            return out;
        },
    };
    const size_t n = std::size(shapes);
    for (size_t a = 0; a < n; ++a)
        for (size_t b = 0; b <= n; ++b) {
            // B == N: shape A alone; otherwise A and B mixed in one list, and
            // A intersected with B.
            std::vector<TRect> first = shapes[a](next);
            std::vector<TRect> second = b < n ? shapes[b](next) : std::vector<TRect>{};
            for (bool intersect : {false, true}) {
                if (b == n && intersect)
                    continue;
                std::vector<TRect> list = first;
                if (!intersect)
                    list.insert(list.end(), second.begin(), second.end());
                TRegion deferred = TRegion::Deferred(list), banded = TRegion::FromRects(list);
                if (intersect) {
                    deferred.Intersect(TRegion::Deferred(second));
                    banded.Intersect(TRegion::FromRects(second));
                }
                ASSERT_TRUE(DrawsAsBanded(src, deferred, banded))
                    << "shapes " << a << " and " << b << (intersect ? " intersected" : " mixed");
            }
        }
}

// Drawing through a deferred region (one list, or an intersection of lists,
// with wide and narrow rectangles mixed, overlapping and with corners in
// either order) gives the pixels of the same region banded.
TEST(Draw, DeferredClipsGiveTheBandedPixels)
{
    const int32_t W = 120, H = 70;
    TBitmap src(W, H);
    Paint(src, 6);
    TDraws next{1};
    auto rects = [&](int count) { return WideAndNarrowRects(next, W, H, count, true); };
    for (int round = 0; round < 20; ++round) {
        std::vector<TRect> a = rects(40), b = rects(40);
        TRegion deferred = TRegion::Deferred(a), banded = TRegion::FromRects(a);
        if (round % 2) {
            deferred.Intersect(TRegion::Deferred(b));
            banded.Intersect(TRegion::FromRects(b));
        }
        if (round % 4 == 3) { // a banded clip set before
            TRegion before = TRegion::FromRect(10, 5, 100, 60);
            before.Intersect(deferred);
            deferred = before;
            banded.Intersect(TRegion::FromRect(10, 5, 100, 60));
        }
        ASSERT_TRUE(deferred.IsDeferred());
        ASSERT_TRUE(DrawsAsBanded(src, deferred, banded)) << "round " << round;
        EXPECT_EQ(deferred, banded);
    }
}

// Drawing but for what is revealed: each draw through a region (one list,
// an intersection of lists, or banded) writes the source's pixels exactly
// where the region holds a pixel not revealed before, marks those, and
// hands back exactly them, each once; a row all revealed is marked whole,
// and the pixels stay as drawn when later draws pass it over.
TEST(DrawUnrevealed, WritesAndReturnsOnlyWhatNoDrawBeforeRevealed)
{
    const int32_t W = 120, H = 70;
    TBitmap src(W, H), dst(W, H);
    Paint(src, 6);
    Paint(dst, 11);
    std::vector<uint8_t> revealed(dst.Canvas().RevealedSize(), 0);
    std::vector<uint8_t> model(size_t(W) * H, 0);
    TDraws next{3};
    auto rects = [&](int count) { return WideAndNarrowRects(next, W, H, count, false); };
    for (int round = 0; round < 13; ++round) {
        TRegion area = TRegion::Deferred(rects(30)), banded;
        if (round % 3 == 1)
            area.Intersect(TRegion::Deferred(rects(30)));
        banded = TRegion::FromRects(area.Rects());
        if (round % 3 == 2)
            area = banded;
        if (round == 12) // the whole of it at last
            area = banded = TRegion::FromRect(0, 0, W, H);
        TBitmap before;
        before.Assign(dst);
        const TRegion drawn = dst.Canvas().DrawUnrevealed(src, area, revealed);
        EXPECT_EQ(drawn.Area(), drawn.PieceArea()) << "round " << round << ": pieces overlap";
        for (int32_t y = 0; y < H; ++y) {
            bool whole = true;
            for (int32_t x = 0; x < W; ++x) {
                const size_t i = size_t(y) * W + x;
                const bool fresh = banded.Contains(x, y) && !model[i];
                model[i] |= uint8_t(fresh);
                whole = whole && model[i];
                ASSERT_EQ(dst.Pixel(x, y), fresh ? src.Pixel(x, y) : before.Pixel(x, y))
                    << "round " << round << " at " << x << "," << y;
                ASSERT_EQ(drawn.Contains(x, y), fresh) << "round " << round << " at " << x << "," << y;
                ASSERT_EQ(revealed[i] != 0, model[i] != 0) << "round " << round << " at " << x << "," << y;
            }
            if (!whole) {
                ASSERT_EQ(revealed[size_t(W) * H + y], 0) << "round " << round << ": row " << y << " is not whole";
            }
            if (round == 12) {
                EXPECT_NE(revealed[size_t(W) * H + y], 0) << "row " << y << " all revealed";
            }
        }
    }
}
