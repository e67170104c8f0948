// SPDX-License-Identifier: GPL-3.0-or-later
// The gentle motion: the pan's run worked out by hand for a view of
// 100 x 50 over its slide of 106 x 53, its offsets as the rest goes on, and
// the browser showing the part of the slide the pan has reached.
#include "album/AlbumBrowser.h"
#include "album/Pan.h"
#include "album/PhotoFit.h"
#include "platform/raster/DeviceContext.h"
#include "platform/raster/JpegImage.h"
#include "tests/support/AlbumFile.h"
#include "tests/support/JpegFixture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

using namespace lf;

namespace {

struct TPanCase {
    const char* Name;
    TRect PhotoRect;
    TInterest Interest;
    TPan Want;
};
void PrintTo(const TPanCase& c, std::ostream* os) { *os << c.Name; }

class Pans : public testing::TestWithParam<TPanCase> {};

// The interest at (a X / 65535 of the photo's width); the view keeps it 10
// (5) pixels inside, and ends as nearly centred on it as that allows,
// coming from the far end of the run. A centred interest in the whole
// slide: x at 53, run 0..6, centred at 3, from 0; y at 26, run 0..3,
// centred at 1, from 3.
TEST_P(Pans, RunTowardsTheInterestKeepingItInView)
{
    const auto& c = GetParam();
    EXPECT_EQ(MotionSlideSize(100, 50), (TPanPoint{106, 53}));
    const TPan pan = PlanPan(106, 53, 100, 50, c.PhotoRect, c.Interest);
    EXPECT_EQ(pan.From, c.Want.From);
    EXPECT_EQ(pan.To, c.Want.To);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Pans,
    testing::Values(TPanCase{"Centred", {0, 0, 106, 53}, {}, {{0, 3}, {3, 1}}},
                    // x at 0: only offset 0 keeps it in; y at 53: only 3.
                    TPanCase{"AtTheLeftBottomCorner", {0, 0, 106, 53}, {0, 65535}, {{0, 3}, {0, 3}}},
                    // x at 106: only 6; y at 0: only 0.
                    TPanCase{"AtTheRightTopCorner", {0, 0, 106, 53}, {65535, 0}, {{6, 0}, {6, 0}}},
                    // A portrait photo 35 wide from 35: x at 52, centred at 2,
                    // from 6.
                    TPanCase{"APortraitsMiddle", {35, 0, 70, 53}, {}, {{6, 3}, {2, 1}}},
                    // x at 93: offsets 3 to 6 keep it 10 inside, centred
                    // wants 43: 6, from 3.
                    TPanCase{"NearTheRightEdge", {0, 0, 106, 53}, {57498, 32768}, {{3, 3}, {6, 1}}}),
    [](const auto& row) { return std::string(row.param.Name); });

// One pixel of the longer run every 200 ms of rest, the other in step,
// whole pixels, then it stays.
TEST(Pan, MovesAPixelAtATimeAndStops)
{
    const TPan pan{{0, 3}, {3, 1}};
    const std::pair<int32_t, TPanPoint> table[] = {{0, {0, 3}},   {199, {0, 3}},  {200, {1, 3}}, {400, {2, 2}},
                                                   {600, {3, 1}}, {9999, {3, 1}}, {-5, {0, 3}}};
    for (auto [rest, want] : table)
        EXPECT_EQ(PanOffset(pan, rest), want) << rest << " ms";
    EXPECT_EQ(PanOffset({{4, 4}, {4, 4}}, 5000), (TPanPoint{4, 4})) << "no run";
}

// A browser of a moving album fits each slide into the larger view and
// shows the part of it the pan has reached, at the view's size.
TEST(Pan, TheBrowserShowsThePartThePanHasReached)
{
    test::TTempFolder folder{"lf-pan"};
    const auto jpeg = test::EncodeJpeg({.Width = 320, .Height = 160},
                                       [](int32_t y, uint8_t* rgb) { test::PhotoLikeRow(320, 160, y, rgb); });
    const std::string path = folder.File("album.scr");
    test::WriteAlbumFile(path, {'E', 'L', 'F'}, {.Photos = {jpeg}, .Presentation = {.Motion = true}});
    TScreenBrowser b(path, 100, 50);
    ASSERT_TRUE(b.Moving());
    TBitmap slide(106, 53);
    TJpegImage photo(jpeg.data(), jpeg.size());
    FitPhoto(photo, slide);
    const TPan pan = PlanPan(106, 53, 100, 50, FitRect(320, 160, 106, 53), {});
    for (int32_t rest : {0, 400, 5000}) {
        if (rest > 0) {
            EXPECT_TRUE(b.PanTo(rest));
        }
        EXPECT_FALSE(b.PanTo(rest)) << "no move without more rest";
        const TPanPoint at = PanOffset(pan, rest);
        TBitmap shown;
        b.AssignPhotoTo(&shown);
        TMemoryDC dc(100, 50);
        b.CopyToDC(&dc);
        ASSERT_EQ(shown.Width(), 100);
        ASSERT_EQ(shown.Height(), 50);
        for (int32_t y = 0; y < 50; ++y)
            for (int32_t x = 0; x < 100; ++x) {
                ASSERT_EQ(shown.Pixel(x, y), slide.Pixel(at.X + x, at.Y + y)) << rest << " ms, " << x << "," << y;
                ASSERT_EQ(dc.Bitmap().Pixel(x, y), slide.Pixel(at.X + x, at.Y + y)) << rest << " ms, " << x << "," << y;
            }
    }
    TScreenBrowser still(path, 100, 50);
    still.SetPresentation({});
    still.GoTo(0);
    EXPECT_FALSE(still.Moving());
    EXPECT_FALSE(still.PanTo(5000));
}

} // namespace
