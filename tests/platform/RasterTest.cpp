// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/raster/Bitmap.h"
#include "platform/raster/Canvas.h"
#include "platform/raster/Region.h"
#include "tests/support/CanvasLockProbe.h"
#include "tests/support/TestPicture.h"

#include <gtest/gtest.h>

using namespace lf;
using namespace lf::test;

// Checks bitmaps, clipped drawing, region arithmetic and canvas locking by comparing pixels and
// rectangles with results worked out by hand. Painted bitmaps serve as sources, so a misplaced
// pixel shows as a wrong colour. Rectangles leave out their right and bottom edges throughout, and
// the expected values rely on that. Clips on a canvas add up until they are removed.
TEST(Bitmap, SizeFormatAssign)
{
    TBitmap a(7, 5);
    EXPECT_EQ(a.PixelFormat(), TPixelFormat::pf24bit);
    EXPECT_EQ(a.Pixel(6, 4), 0u) << "a new bitmap is black";
    Paint(a, 1);
    uint32_t keep = a.Pixel(3, 3);
    a.SetSize(7, 5);
    EXPECT_EQ(a.Pixel(3, 3), keep) << "the same size keeps the pixels";

    TBitmap b;
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.Image(), nullptr);
    // Set to differ from a, so the check after Assign proves that the format is copied along with
    // the pixels.
    b.SetPixelFormat(TPixelFormat::pf32bit);
    b.Assign(a);
    EXPECT_EQ(b.Width(), 7);
    EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf24bit);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            ASSERT_EQ(b.Pixel(x, y), a.Pixel(x, y));
    // One zero dimension is enough to make a bitmap empty.
    a.SetSize(0, 3);
    EXPECT_TRUE(a.Empty());
}

TEST(Canvas, DrawAndFillHonourTheClip)
{
    TBitmap src(4, 3);
    Paint(src, 7);
    TBitmap dst(10, 8);
    dst.Canvas().FillRect({0, 0, 10, 8}, RGB(1, 2, 3));
    dst.Canvas().IntersectClip(TRegion::FromRect(5, 9, 3, 2)); // corners in any order
    // The two clips leave column 3, rows 2 to 8. The source covers rows 1 to 3, so just (3,2) and
    // (3,3) change.
    dst.Canvas().IntersectClip(TRegion::FromRect(0, 0, 4, 10));
    dst.Canvas().Draw(2, 1, src); // covers x 2..5, y 1..3
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            bool inSrc = x >= 2 && x < 6 && y >= 1 && y < 4;
            bool inClip = x >= 3 && x < 4 && y >= 2 && y < 9;
            uint32_t want = inSrc && inClip ? src.Pixel(x - 2, y - 1) : RGB(1, 2, 3);
            ASSERT_EQ(dst.Pixel(x, y), want) << x << "," << y;
        }
    dst.Canvas().RemoveClip();
    dst.Canvas().Draw(2, 1, src);
    // This pixel lay outside the clip before, so it shows that the clip is gone.
    EXPECT_EQ(dst.Pixel(2, 1), src.Pixel(0, 0));
    // drawing from or onto an empty bitmap does nothing
    TBitmap empty;
    dst.Canvas().Draw(0, 0, empty);
    empty.Canvas().Draw(0, 0, src);
    EXPECT_TRUE(empty.Empty());
}

TEST(Region, RectsUnionIntersectAndEmpty)
{
    TRegion a = TRegion::FromRect(0, 0, 4, 4);
    EXPECT_TRUE(TRegion::FromRect(3, 3, 3, 9).Empty());
    // The first three rectangles tile the 4 x 4 square and the last has no width. Equality
    // therefore compares the area covered, not the list given.
    TRegion many = TRegion::FromRects({{0, 0, 2, 4}, {2, 0, 4, 2}, {2, 2, 4, 4}, {5, 5, 5, 6}});
    EXPECT_EQ(many, a);
    a.Union(TRegion::FromRect(10, 10, 12, 12));
    EXPECT_TRUE(a.Contains(11, 11));
    EXPECT_FALSE(a.Contains(12, 11));
    // Cuts both separate parts: the square keeps its corner pixel (3,3), the other part its pixel
    // (10,10).
    a.Intersect(TRegion::FromRect(3, 3, 11, 11));
    EXPECT_EQ(a.Rects(), (std::vector<TRect>{{3, 3, 4, 4}, {10, 10, 11, 11}}));
    // Empty is empty, however it was reached.
    TRegion apart = TRegion::FromRect(0, 5, 5, 7);
    apart.Intersect(TRegion::FromRect(0, 0, 5, 2));
    EXPECT_EQ(apart, TRegion());
    EXPECT_EQ(TRegion::FromRect(3, 3, 3, 9), TRegion::Deferred({}));
    // Guards against an equality that holds for everything.
    EXPECT_NE(apart, TRegion::FromRect(6, 6, 7, 7));
}

TEST(Canvas, LockKeepsAnotherThreadOut)
{
    TBitmap b(2, 2);
    EXPECT_TRUE(OtherThreadCanLock(b.Canvas()));
    TCanvasLock held(b.Canvas());
    // The probe must use another thread, since the holder itself can lock again, as the next step
    // shows.
    EXPECT_FALSE(OtherThreadCanLock(b.Canvas()));
    b.Canvas().Lock(); // recursive for the holder
    b.Canvas().Unlock();
}
