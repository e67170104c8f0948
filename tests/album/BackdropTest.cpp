// SPDX-License-Identifier: GPL-3.0-or-later
#include "album/Backdrop.h"
#include "album/PhotoFit.h"
#include "platform/raster/Bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace lf;

namespace {

// A photo whose upper half is bright red and lower half bright blue, with a
// faint texture so that no two rows are alike.
void PaintRedOverBlue(TBitmap& photo)
{
    for (int32_t y = 0; y < photo.Height(); ++y)
        for (int32_t x = 0; x < photo.Width(); ++x) {
            uint8_t t = uint8_t((x * 7 + y * 3) % 24);
            photo.ScanLine(y)[x] =
                y < photo.Height() / 2 ? RGB(uint8_t(220 + t), 40, uint8_t(30 + t)) : RGB(30, uint8_t(40 + t), 230);
        }
}

int32_t Brightness(uint32_t c) { return RedOf(c) + GreenOf(c) + BlueOf(c); }

struct TBackdropCase {
    int32_t PhotoWidth, PhotoHeight, ViewWidth, ViewHeight;
};

void PrintTo(const TBackdropCase& c, std::ostream* os)
{
    *os << c.PhotoWidth << "x" << c.PhotoHeight << " in " << c.ViewWidth << "x" << c.ViewHeight;
}

class Backdrop : public testing::TestWithParam<TBackdropCase> {};

// The bars take the photo's own colours, dimmed; the photo is untouched.
TEST_P(Backdrop, FillsTheBarsWithADarkerCopyOfThePhoto)
{
    const auto& c = GetParam();
    TBitmap photo(c.PhotoWidth, c.PhotoHeight);
    PaintRedOverBlue(photo);
    TBitmap black(c.ViewWidth, c.ViewHeight), blurred(c.ViewWidth, c.ViewHeight);
    FitPhoto(photo, black);
    FitPhoto(photo, blurred);
    const TRect r = FitRect(c.PhotoWidth, c.PhotoHeight, c.ViewWidth, c.ViewHeight);
    TBackdropPainter painter;
    painter.Paint(blurred, r);

    int32_t brightestPhoto = 0;
    for (int32_t y = r.Top; y < r.Bottom; ++y)
        for (int32_t x = r.Left; x < r.Right; ++x) {
            ASSERT_EQ(blurred.Pixel(x, y), black.Pixel(x, y)) << "photo pixel " << x << "," << y << " changed";
            brightestPhoto = std::max<int32_t>(
                {brightestPhoto, RedOf(black.Pixel(x, y)), GreenOf(black.Pixel(x, y)), BlueOf(black.Pixel(x, y))});
        }
    // Darkened: no channel above 60 % of the photo's brightest.
    const int32_t brightest = brightestPhoto * 3 / 5;
    for (int32_t y = 0; y < c.ViewHeight; ++y)
        for (int32_t x = 0; x < c.ViewWidth; ++x) {
            if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom)
                continue;
            uint32_t p = blurred.Pixel(x, y);
            ASSERT_GT(Brightness(p), 0) << "black bar pixel at " << x << "," << y;
            ASSERT_LE(std::max({RedOf(p), GreenOf(p), BlueOf(p)}), brightest) << "not dimmed at " << x << "," << y;
        }
    // A copy of the photo, centred: red above, blue below (where the view
    // is large enough to keep both halves apart).
    if (c.ViewHeight < 20)
        return;
    auto bar = [&](int32_t y) { return r.Left > 0 ? blurred.Pixel(0, y) : blurred.Pixel(c.ViewWidth / 2, y); };
    if (r.Left > 0) {
        EXPECT_GT(RedOf(bar(0)), BlueOf(bar(0)) + 40);
        EXPECT_GT(BlueOf(bar(c.ViewHeight - 1)), RedOf(bar(c.ViewHeight - 1)) + 40);
    }
    if (r.Top > 0) {
        EXPECT_GT(RedOf(bar(0)), BlueOf(bar(0)) + 40);
        EXPECT_GT(BlueOf(bar(c.ViewHeight - 1)), RedOf(bar(c.ViewHeight - 1)) + 40);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Backdrop,
                         testing::Values(TBackdropCase{90, 160, 320, 180},     // portrait on landscape
                                         TBackdropCase{400, 100, 200, 150},    // wide: bars above and below
                                         TBackdropCase{60, 40, 200, 150},      // small: bars all round
                                         TBackdropCase{300, 400, 152, 112},    // the preview's size
                                         TBackdropCase{900, 1600, 1920, 1080}, // portrait on a full screen
                                         TBackdropCase{6, 40, 7, 5}));         // a view far below the cells

TEST(BackdropEdges, APhotoFillingTheViewOrNoPhotoLeavesTheBitmapAlone)
{
    TBitmap photo(64, 48);
    PaintRedOverBlue(photo);
    TBitmap fitted(64, 48), painted(64, 48);
    FitPhoto(photo, fitted);
    FitPhoto(photo, painted);
    TBackdropPainter painter;
    for (TRect r : {TRect{0, 0, 64, 48}, TRect{}, TRect{10, 10, 10, 30}, TRect{-1, 0, 64, 48}, TRect{0, 0, 65, 48}}) {
        painter.Paint(painted, r);
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x)
                ASSERT_EQ(painted.Pixel(x, y), fitted.Pixel(x, y)) << x << "," << y;
    }
    TBitmap empty;
    painter.Paint(empty, TRect{0, 0, 0, 0});
    EXPECT_TRUE(empty.Empty());
}

} // namespace
