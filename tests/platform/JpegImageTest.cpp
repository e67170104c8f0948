// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/raster/Bitmap.h"
#include "platform/raster/JpegImage.h"
#include "tests/support/JpegFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <jerror.h>
#include <jpeglib.h>

using namespace lf;
using namespace lf::test;

namespace {

// Four flat quadrants, so that a mix-up of rows, columns or channels shows.
constexpr int32_t W = 64, H = 48;
// Red, green, blue for the top left, top right, bottom left and bottom right quadrants, in that
// order. No two channels of a colour are equal, so swapped channels fail as surely as swapped
// quadrants.
const uint8_t Quadrant[4][3] = {{200, 40, 30}, {30, 180, 60}, {40, 50, 210}, {230, 220, 90}};

// Row source for EncodeJpeg: fills rgb with 3 * W bytes for row y.
void QuadrantRow(int32_t y, uint8_t* rgb)
{
    for (int32_t x = 0; x < W; ++x) {
        // The lower half adds 2 and the right half adds 1: at x = 40, y = 10 the index is 0 * 2 +
        // 1 = 1, the green quadrant. The decode test repeats this formula, so the two must change
        // together.
        const uint8_t* c = Quadrant[(y >= H / 2) * 2 + (x >= W / 2)];
        std::copy(c, c + 3, rgb + 3 * x);
    }
}

struct TKindCase {
    const char* Name;
    TJpegOptions Options;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const TKindCase& c, std::ostream* os) { *os << c.Name; }

// Sets the size last, so the table below names just what differs in each case and every case
// matches QuadrantRow's dimensions.
TJpegOptions With(TJpegOptions o)
{
    o.Width = W;
    o.Height = H;
    return o;
}

// The names become the suffixes of the test names, so each must be unique and hold only letters,
// digits or underscores.
const TKindCase KindCases[] = {
    {"Baseline420", With({})},
    {"Baseline422", With({.HSampling = 2, .VSampling = 1})},
    {"Baseline444", With({.HSampling = 1, .VSampling = 1})},
    {"Progressive", With({.Progressive = true})},
    {"Progressive444", With({.HSampling = 1, .VSampling = 1, .Progressive = true})},
    {"RestartMarkers", With({.RestartRows = 1})},
    {"Arithmetic", With({.Arithmetic = true})},
    {"ArithmeticProgressive", With({.Progressive = true, .Arithmetic = true})},
    {"Gray", With({.Kind = TJpegKind::Gray})},
    {"GrayProgressive", With({.Kind = TJpegKind::Gray, .Progressive = true})},
    {"Rgb", With({.Kind = TJpegKind::Rgb})},
    {"CmykAdobe", With({.Kind = TJpegKind::Cmyk})},
    {"YcckAdobe", With({.Kind = TJpegKind::Ycck})},
    {"CmykProgressive", With({.Kind = TJpegKind::Cmyk, .Progressive = true})},
};

class JpegKinds : public testing::TestWithParam<TKindCase> {};

TEST_P(JpegKinds, DecodeToTheExpectedColours)
{
    const TJpegOptions& o = GetParam().Options;
    auto file = EncodeJpeg(o, QuadrantRow);
    TJpegImage jpeg(file.data(), file.size());
    ASSERT_EQ(jpeg.Width(), W);
    ASSERT_EQ(jpeg.Height(), H);
    TBitmap b;
    jpeg.DecodeTo(b);
    ASSERT_EQ(b.Width(), W);
    ASSERT_EQ(b.PixelFormat(), TPixelFormat::pf24bit);
    // Away from the quadrant edges (where subsampled chroma bleeds) every
    // pixel is its quadrant's colour, give or take the lossy coding.
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            // Leaves out rows 20 to 28 and columns 28 to 36, four pixels to each side of the
            // middle lines.
            if (std::abs(y - H / 2) < 5 || std::abs(x - W / 2) < 5)
                continue;
            const uint8_t* c = Quadrant[(y >= H / 2) * 2 + (x >= W / 2)];
            uint8_t want[3] = {c[0], c[1], c[2]};
            // A gray file keeps no chroma, so all three channels must come back as the luma of the
            // source colour.
            if (o.Kind == TJpegKind::Gray)
                want[0] = want[1] = want[2] = Luma(c[0], c[1], c[2]);
            uint32_t p = b.Pixel(x, y);
            uint8_t got[3] = {RedOf(p), GreenOf(p), BlueOf(p)};
            for (int i = 0; i < 3; ++i)
                ASSERT_NEAR(got[i], want[i], 4) << "channel " << i << " at " << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(AllKinds, JpegKinds, testing::ValuesIn(KindCases),
                         [](const auto& p) { return std::string(p.param.Name); });

// Position of the SOFn marker's height field.
size_t FrameHeader(const std::vector<uint8_t>& f)
{
    // Starts after the two-byte SOI marker. The bound keeps offset i + 8, the last byte
    // SetFrameSize writes, inside the file. Just SOF0 to SOF2 are looked for, so arithmetic-coded
    // files (SOF9, SOF10) are not found.
    for (size_t i = 2; i + 9 < f.size(); ++i)
        if (f[i] == 0xFF && (f[i + 1] == 0xC0 || f[i + 1] == 0xC1 || f[i + 1] == 0xC2))
            return i;
    ADD_FAILURE() << "no frame header";
    return 0;
}

void SetFrameSize(std::vector<uint8_t>& f, uint16_t width, uint16_t height)
{
    size_t sof = FrameHeader(f);
    // After the two marker bytes come two of length and one of precision, then height before
    // width, each high byte first: 20000 is 0x4E20, stored as 0x4E, 0x20.
    f[sof + 5] = uint8_t(height >> 8);
    f[sof + 6] = uint8_t(height);
    f[sof + 7] = uint8_t(width >> 8);
    f[sof + 8] = uint8_t(width);
}

// Decodes the whole file; returns the error's code, or 0.
int DecodeError(const std::vector<uint8_t>& file)
{
    // Construction and decoding share the try block, so an error counts whether the header or the
    // picture data raises it. Exceptions of other types pass through and fail the test.
    try {
        TJpegImage jpeg(file.data(), file.size());
        TBitmap b;
        jpeg.DecodeTo(b);
    } catch (const EJpegError& e) {
        EXPECT_EQ(std::string(e.what()), "JPEG error #" + std::to_string(e.Code()));
        EXPECT_FALSE(e.Detail().empty());
        return e.Code();
    }
    return 0;
}

TEST(JpegErrors, RejectedFilesRaiseTheLibraryMessageNumber)
{
    auto photo = EncodeJpeg({.Width = 64, .Height = 64}, [](int32_t y, uint8_t* rgb) { PhotoLikeRow(64, 64, y, rgb); });
    auto progressive = EncodeJpeg({.Width = 64, .Height = 64, .Progressive = true},
                                  [](int32_t y, uint8_t* rgb) { PhotoLikeRow(64, 64, y, rgb); });
    // The untouched files must decode, or the errors expected below would prove nothing about the
    // damage done to them.
    ASSERT_EQ(DecodeError(photo), 0);
    ASSERT_EQ(DecodeError(progressive), 0);

    EXPECT_EQ(DecodeError({}), JERR_INPUT_EMPTY);
    EXPECT_EQ(DecodeError({'h', 'e', 'l', 'l', 'o'}), JERR_NO_SOI);

    // Cut short in the header, in the middle of the picture, and before the
    // last scans of a progressive file: never a picture with grey rows.
    testing::internal::CaptureStderr();
    EXPECT_EQ(DecodeError(std::vector<uint8_t>(photo.begin(), photo.begin() + 100)), JWRN_JPEG_EOF);
    EXPECT_EQ(DecodeError(std::vector<uint8_t>(photo.begin(), photo.begin() + photo.size() / 2)), JWRN_JPEG_EOF);
    EXPECT_EQ(DecodeError(std::vector<uint8_t>(progressive.begin(), progressive.end() - 200)), JWRN_JPEG_EOF);
    // Junk in the entropy data is stepped over silently.
    auto junk = photo;
    // In entropy-coded data FF 00 stands for a plain FF byte, so this alters the coded bits
    // without forming a marker.
    junk[junk.size() / 2] = 0xFF;
    junk[junk.size() / 2 + 1] = 0x00;
    DecodeError(junk);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "libjpeg's warnings are not printed";

    auto precision = photo;
    precision[FrameHeader(precision) + 4] = 7; // sample precision
    EXPECT_EQ(DecodeError(precision), JERR_BAD_PRECISION);
}

TEST(JpegErrors, OversizedHeadersFailBeforeAnythingIsAllocated)
{
    auto photo = EncodeJpeg({.Width = 64, .Height = 64}, 10, 20, 30);
    auto huge = photo;
    // Only the header changes; the data is still that of a 64 by 64 picture.
    SetFrameSize(huge, 20000, 20000); // 400 megapixels
    EXPECT_EQ(DecodeError(huge), JERR_IMAGE_TOO_BIG);

    // Under the pixel limit, but a progressive 4:4:4 photo of 128 megapixels
    // would buffer 768 MB of coefficients.
    auto progressive =
        EncodeJpeg({.Width = 64, .Height = 64, .HSampling = 1, .VSampling = 1, .Progressive = true}, 10, 20, 30);
    // 16000 * 8000 pixels * 3 components * 2 bytes a coefficient gives the 768 MB. The 1 by 1
    // sampling matters: with 4:2:0 chroma it would be half that.
    SetFrameSize(progressive, 16000, 8000);
    EXPECT_EQ(DecodeError(progressive), JERR_NO_BACKING_STORE);
}

TEST(JpegErrors, ThousandsOfScansEndEarly)
{
    auto bomb = EncodeJpeg({.Width = 64, .Height = 64, .Kind = TJpegKind::Gray, .ScanBomb = true},
                           [](int32_t y, uint8_t* rgb) { PhotoLikeRow(64, 64, y, rgb); });
    // The picture is only 64 by 64, so the size limits tested above cannot be what stops it.
    EXPECT_EQ(DecodeError(bomb), JpegTooManyScans);
}

// Rows passed over with SkipRows leave the rows after them exactly as a full
// decode gives them.
TEST(JpegRows, SkippingKeepsTheFollowingRows)
{
    // Neither side is a multiple of 8 or 16, so the last blocks are partly filled both across and
    // down.
    const int32_t w = 75, h = 90;
    auto source = [&](int32_t y, uint8_t* rgb) { PhotoLikeRow(w, h, y, rgb); };
    const TJpegOptions kinds[] = {
        {.Width = w, .Height = h},
        {.Width = w, .Height = h, .HSampling = 2, .VSampling = 1},
        {.Width = w, .Height = h, .Progressive = true},
        {.Width = w, .Height = h, .Kind = TJpegKind::Gray},
        {.Width = w, .Height = h, .Kind = TJpegKind::Cmyk},
    };
    for (const auto& o : kinds) {
        auto file = EncodeJpeg(o, source);
        TBitmap full;
        TJpegImage(file.data(), file.size()).DecodeTo(full);
        // The steps land at different places within the 8 or 16 row block lines; 17 and 40 pass
        // over whole ones.
        for (int32_t step : {1, 2, 7, 17, 40}) {
            TJpegImage jpeg(file.data(), file.size());
            std::vector<uint32_t> row(static_cast<size_t>(w));
            // Keeps the row read after the skip inside the picture: with step 40, rows 40 and 81
            // are compared, then 82 + 40 ends the loop.
            while (jpeg.NextRow() + step < h) {
                jpeg.SkipRows(step);
                // Taken before ReadRow, which moves NextRow on to the following row.
                int32_t y = jpeg.NextRow();
                jpeg.ReadRow(row.data());
                for (int32_t x = 0; x < w; ++x)
                    ASSERT_EQ(row[size_t(x)] & 0xFFFFFF, full.Pixel(x, y))
                        << "kind " << int(o.Kind) << " step " << step << " at " << x << "," << y;
            }
        }
    }
}

} // namespace
