// SPDX-License-Identifier: GPL-3.0-or-later
#include "album/PhotoFit.h"
#include "platform/raster/Bitmap.h"
#include "platform/raster/Canvas.h"
#include "platform/raster/JpegImage.h"
#include "tests/support/JpegFixture.h"
#include "tests/support/TestPicture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lf;
using namespace lf::test;

namespace {

// Checks how a photo is shrunk into a view, from the target rectangle down to single pixels.
// FitRect gives the rectangle, BilinearTaps the source pixels and weight for each target position,
// and FitPhoto or a reused TPhotoFitter writes the pixels and blackens the rest of the view. The
// expected pixels come from two models: Position states the sampling rule in floating point, and
// ReferenceFit works it out in integers, so that its results can be compared exactly.
struct TFitCase {
    int32_t SW, SH, DW, DH;
    TRect Want;
};

// GoogleTest finds this by argument-dependent lookup and prints the sizes in a failure message
// instead of the raw bytes of the struct.
void PrintTo(const TFitCase& c, std::ostream* os) { *os << c.SW << "x" << c.SH << " in " << c.DW << "x" << c.DH; }

class FitRects : public testing::TestWithParam<TFitCase> {};

TEST_P(FitRects, PlaceThePhoto)
{
    const auto& c = GetParam();
    TRect r = FitRect(c.SW, c.SH, c.DW, c.DH);
    EXPECT_EQ(r.Left, c.Want.Left);
    EXPECT_EQ(r.Top, c.Want.Top);
    EXPECT_EQ(r.Right, c.Want.Right);
    EXPECT_EQ(r.Bottom, c.Want.Bottom);
    // Never enlarged, always inside, centred with the odd pixel right/bottom.
    EXPECT_LE(r.Width(), c.SW);
    EXPECT_LE(r.Height(), c.SH);
    int32_t right = c.DW - r.Right, bottom = c.DH - r.Bottom;
    // 641 x 481 in 1024 x 768 leaves 383 columns and 287 rows: 191 left and 192 right, 143 above
    // and 144 below.
    EXPECT_TRUE(right == r.Left || right == r.Left + 1) << r.Left << " vs " << right;
    EXPECT_TRUE(bottom == r.Top || bottom == r.Top + 1) << r.Top << " vs " << bottom;
}

// A photo too large both ways is fitted in two rounded steps, first to the width, then to the
// height. 1200 x 1600 in 1024 x 768 becomes 1024 x 1365, then 576 x 768, and the 448 columns left
// over put it at 224.
INSTANTIATE_TEST_SUITE_P(Table, FitRects,
                         testing::Values(TFitCase{1600, 1200, 1024, 768, {0, 0, 1024, 768}},
                                         TFitCase{1024, 768, 1024, 768, {0, 0, 1024, 768}},
                                         TFitCase{1200, 1600, 1024, 768, {224, 0, 800, 768}},
                                         TFitCase{1500, 700, 1024, 768, {0, 145, 1024, 623}},
                                         TFitCase{640, 480, 1024, 768, {192, 144, 832, 624}},
                                         TFitCase{800, 1000, 1024, 768, {205, 0, 819, 768}},
                                         // 969 from the rounded height 812, not 968
                                         TFitCase{1025, 813, 1024, 768, {27, 0, 996, 768}},
                                         TFitCase{1600, 1200, 152, 112, {1, 0, 150, 112}},
                                         TFitCase{6000, 4000, 1920, 1080, {150, 0, 1770, 1080}},
                                         TFitCase{641, 481, 1024, 768, {191, 143, 832, 624}}));

// The sample position rule, in floating point: target d of D reads source
// position (d + 0.5) * S / D - 0.5, clamped to the first and last pixel.
double Position(int32_t d, int32_t s, int32_t dsize)
{
    // The halves make pixel centres meet, not pixel edges. From 10 to 8 pixels, target 0 reads
    // 0.125 and target 7 reads 8.875. When enlarging, the ends fall outside and need the clamp:
    // from 2 to 5, target 0 would read -0.3.
    double p = (d + 0.5) * s / dsize - 0.5;
    return std::clamp(p, 0.0, double(s - 1));
}

TEST(BilinearTaps, FollowPixelCentres)
{
    // The pairs include enlargements, which FitRect never asks for, and 6000 to 1620, the width of
    // the 6000 x 4000 case in the table above.
    for (int32_t s : {1, 2, 3, 7, 100, 6000})
        for (int32_t d : {1, 2, 5, 64, 99, 100, 1620}) {
            auto taps = BilinearTaps(s, d);
            ASSERT_EQ(taps.size(), size_t(d));
            for (int32_t i = 0; i < d; ++i) {
                const auto& t = taps[size_t(i)];
                double want = Position(i, s, d);
                double got = t.First + t.Weight / 256.0;
                // The weight is cut down to a whole 1/256, not rounded, so the tap may lie below
                // the true position by less than one step but never above it. The 1e-9 only
                // absorbs floating-point error.
                ASSERT_LE(got, want + 1e-9) << s << "->" << d << " at " << i;
                ASSERT_GT(got, want - 1 / 256.0) << s << "->" << d << " at " << i;
                // A zero weight must name the same pixel twice. That keeps Second inside the
                // source at the last pixel, and for a source one pixel wide.
                ASSERT_TRUE(t.Weight ? t.Second == t.First + 1 : t.Second == t.First);
                ASSERT_LT(t.Second, s);
            }
        }
    // Same size: every pixel reads itself alone.
    for (const auto& t : BilinearTaps(37, 37))
        EXPECT_EQ(t.Weight, 0u);
}

// Expected pixels computed from the rule in floating point, with the
// weights taken as the rule's 1/256 steps; they match to rounding.
TEST(FitPhoto, ShrinksBilinearlyBetweenTheNearestPixels)
{
    TBitmap photo(10, 7);
    Paint(photo, 5);
    TBitmap view(8, 6);
    view.Canvas().FillRect({0, 0, 8, 6}, RGB(255, 255, 255));
    FitPhoto(photo, view);
    TRect r = FitRect(10, 7, 8, 6); // 0, 0, 8, 6 -> 8 x MulDiv(8, 7, 10) = 6
    ASSERT_EQ(r, Rect(0, 0, 8, 6));
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            double px = Position(x, 10, 8), py = Position(y, 7, 6);
            int x0 = int(px), y0 = int(py);
            // The fractions are cut to 1/256 steps as in the taps: y = 0 reads row 0.0833, and
            // 0.0833 * 256 = 21.3 becomes 21/256. With the exact fraction, the tolerance below
            // would not hold for certain.
            double fx = std::floor((px - x0) * 256) / 256, fy = std::floor((py - y0) * 256) / 256;
            int x1 = std::min(x0 + 1, 9), y1 = std::min(y0 + 1, 6);
            for (int shift : {0, 8, 16}) {
                auto c = [&](int xx, int yy) { return double((photo.Pixel(xx, yy) >> shift) & 0xFF); };
                double want =
                    (c(x0, y0) * (1 - fx) + c(x1, y0) * fx) * (1 - fy) + (c(x0, y1) * (1 - fx) + c(x1, y1) * fx) * fy;
                double got = (view.Pixel(x, y) >> shift) & 0xFF;
                // Half a step is the room for a single rounding at the very end. Rounding after
                // the horizontal pass as well could exceed it.
                ASSERT_NEAR(got, want, 0.5 + 1e-9) << x << "," << y << " shift " << shift;
            }
        }
}

TEST(FitPhoto, SameSizeCopiesAndSmallPhotosAreCentredUnchanged)
{
    TBitmap photo(20, 10);
    Paint(photo, 9);
    TBitmap same(20, 10);
    FitPhoto(photo, same);
    TBitmap view(41, 30);
    // White before the fit, so that the border can only compare equal to 0 if FitPhoto itself has
    // blackened it.
    view.Canvas().FillRect({0, 0, 41, 30}, RGB(255, 255, 255));
    FitPhoto(photo, view);
    TRect r = FitRect(20, 10, 41, 30);
    ASSERT_EQ(r, Rect(10, 10, 30, 20));
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 41; ++x) {
            bool inside = x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
            ASSERT_EQ(view.Pixel(x, y), inside ? photo.Pixel(x - r.Left, y - r.Top) : 0u) << x << "," << y;
            // One loop serves both views; this bound keeps the reads inside the smaller one, which
            // is 20 x 10.
            if (y < 10 && x < 20) {
                ASSERT_EQ(same.Pixel(x, y), photo.Pixel(x, y));
            }
        }
}

// A simple full-image model of the resampling: random access to the whole
// photo, the rule's fixed-point positions, one channel at a time.
void ReferenceFit(const TBitmap& photo, TBitmap& view)
{
    // The rectangle comes from the tested FitRect itself, so this model checks the pixels only; a
    // wrong rectangle has to be caught by the FitRects table.
    TRect r = FitRect(photo.Width(), photo.Height(), view.Width(), view.Height());
    for (int32_t y = 0; y < view.Height(); ++y)
        for (int32_t x = 0; x < view.Width(); ++x)
            view.ScanLine(y)[x] = 0;
    auto tap = [](int32_t d, int32_t s, int32_t dsize, int32_t& first, int32_t& second, int32_t& w) {
        // The position in 1/256 steps, as a fraction without halves. From 10 to 8, d = 1: (3 * 10
        // - 8) * 256 / 16 = 352, that is pixel 1 with weight 96. For sizes like 6000 to 1620 the
        // product passes 32 bits.
        int64_t num = ((2 * int64_t(d) + 1) * s - dsize) * 256, den = 2 * int64_t(dsize);
        // C++ division cuts towards zero, so a negative numerator gets its floor by hand; the next
        // line then lifts it to 0.
        int64_t p = num >= 0 ? num / den : -((-num + den - 1) / den);
        p = std::max<int64_t>(p, 0);
        first = int32_t(p / 256);
        w = int32_t(p % 256);
        // At or past the last pixel there is no right or lower neighbour to blend with, so that
        // pixel is read alone.
        if (first >= s - 1) {
            first = s - 1;
            w = 0;
        }
        second = std::min(first + 1, s - 1);
    };
    for (int32_t y = 0; y < r.Height(); ++y)
        for (int32_t x = 0; x < r.Width(); ++x) {
            int32_t x0, x1, fx, y0, y1, fy;
            tap(x, photo.Width(), r.Width(), x0, x1, fx);
            tap(y, photo.Height(), r.Height(), y0, y1, fy);
            uint32_t out = 0;
            for (int shift : {0, 8, 16}) {
                auto c = [&](int32_t xx, int32_t yy) { return int32_t((photo.Pixel(xx, yy) >> shift) & 0xFF); };
                int32_t top = c(x0, y0) * (256 - fx) + c(x1, y0) * fx;
                int32_t bottom = c(x0, y1) * (256 - fx) + c(x1, y1) * fx;
                // Both pairs of weights add up to 256, so the sum is scaled by 65536, and 32768 is
                // the half that rounds to nearest. White gives 255 * 65536 + 32768, which shifts
                // down to 255, so no channel carries into the next.
                out |= uint32_t((top * (256 - fy) + bottom * fy + 32768) >> 16) << shift;
            }
            view.ScanLine(r.Top + y)[r.Left + x] = out;
        }
}

void ExpectSame(const TBitmap& got, const TBitmap& want, const std::string& what)
{
    // The sizes come first because the loop reads both bitmaps over the extent of want. A failed
    // ASSERT leaves only this function, so the caller still goes on to its other sizes.
    ASSERT_EQ(got.Width(), want.Width());
    ASSERT_EQ(got.Height(), want.Height());
    for (int32_t y = 0; y < want.Height(); ++y)
        for (int32_t x = 0; x < want.Width(); ++x)
            ASSERT_EQ(got.Pixel(x, y), want.Pixel(x, y)) << what << " first difference at " << x << "," << y;
}

// The streaming resampler keeps two rows, yet gives the full-image model's
// pixels, also when the decoder skips the rows it does not need.
TEST(FitPhoto, StreamingEqualsTheFullImageModel)
{
    const int32_t w = 301, h = 197;
    TBitmap photo(w, h);
    Paint(photo, 77);
    // The row painter repeats the size as plain numbers; they have to change together with w and
    // h.
    auto file = EncodeJpeg({.Width = w, .Height = h}, [](int32_t y, uint8_t* rgb) { PhotoLikeRow(301, 197, y, rgb); });
    TBitmap decoded;
    // JPEG is lossy, so the model for the file starts from its decoded pixels, not from the
    // painted rows.
    TJpegImage(file.data(), file.size()).DecodeTo(decoded);

    TPhotoFitter fitter; // one fitter for all: buffers reused between photos
    // The order goes from large to tiny and back up, so the reused buffers have to cope with both.
    // 400 x 300 leaves the photo at its own size inside a border, and 301 x 197 is an exact copy.
    for (auto [vw, vh] : {std::pair{300, 197},
                          {301, 150},
                          {160, 120},
                          {152, 112},
                          {100, 100},
                          {37, 290},
                          {7, 5},
                          {1, 1},
                          {400, 300},
                          {301, 197}}) {
        TBitmap want(vw, vh), got(vw, vh);
        ReferenceFit(photo, want);
        // A colour other than black, so that a border or photo pixel the fitter leaves out differs
        // from the model.
        got.Canvas().FillRect({0, 0, vw, vh}, RGB(1, 2, 3));
        fitter.Fit(photo, got);
        ExpectSame(got, want, "bitmap " + std::to_string(vw) + "x" + std::to_string(vh));

        ReferenceFit(decoded, want);
        // The decoder is new for each view, while the fitter still holds its buffers from the
        // bitmap pass just before.
        TJpegImage jpeg(file.data(), file.size());
        got.Canvas().FillRect({0, 0, vw, vh}, RGB(1, 2, 3));
        fitter.Fit(jpeg, got);
        ExpectSame(got, want, "jpeg " + std::to_string(vw) + "x" + std::to_string(vh));
    }
}

} // namespace
