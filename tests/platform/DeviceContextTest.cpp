// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/raster/Bitmap.h"
#include "platform/raster/Canvas.h"
#include "platform/raster/DeviceContext.h"
#include "tests/support/TestPicture.h"

#include <gtest/gtest.h>

using namespace lf;

// Copies a painted 4x3 bitmap into a 6x5 context at an offset and checks every pixel: the
// overlapping part must match the source, and the rest must keep the fill colour.
TEST(MemoryDC, CopiesWholeBitmapsAndDropsWhatFallsOutside)
{
    TMemoryDC dc(6, 5);
    dc.Bitmap().Canvas().FillRect({0, 0, 6, 5}, RGB(1, 1, 1));
    TBitmap source(4, 3);
    test::Paint(source);
    dc.CopyBitmap(3, 3, source); // covers 3..6 x 3..5: partly outside
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            bool inside = x >= 3 && y >= 3;
            ASSERT_EQ(dc.Bitmap().Pixel(x, y), inside ? source.Pixel(x - 3, y - 3) : RGB(1, 1, 1)) << x << "," << y;
        }
    TBitmap empty;
    dc.CopyBitmap(0, 0, empty);
    EXPECT_EQ(dc.Bitmap().Pixel(0, 0), RGB(1, 1, 1)) << "an empty bitmap draws nothing";
    // The copy of the empty bitmap counts too, although it changed no pixel.
    EXPECT_EQ(dc.CopyCount(), 2);
}
