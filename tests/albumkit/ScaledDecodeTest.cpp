// SPDX-License-Identifier: GPL-3.0-or-later
// The packer's scaled decode: libjpeg's n/8 sizes, every colour layout it
// takes, and the show's limits, which refuse a photo before it costs more
// than the show would spend on it.
#include "albumkit/ScaledDecode.h"

#include "platform/raster/JpegImage.h"
#include "tests/support/JpegFixture.h"
#include "albumkit/PackError.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace lf;
using namespace lf::pack;

namespace {

TEST(ScaleEighths, LeavesAtLeastAFactorOfTwoToTheResampler)
{
    for (double fit : {0.001, 0.05, 0.0625, 0.1, 0.125, 0.2, 0.25, 0.3, 0.4375, 0.45, 0.5, 0.6, 0.99}) {
        unsigned n = ScaleEighths(fit);
        ASSERT_GE(n, 1u) << fit;
        ASSERT_LE(n, 8u) << fit;
        if (n < 8) {
            EXPECT_GE(n / 8.0, 2 * fit) << fit; // the decode leaves a factor of two
        }
        if (n > 1) {
            EXPECT_LT((n - 1) / 8.0, 2 * fit) << fit; // and is the smallest that does
        }
    }
}

struct TDecodeCase {
    const char* Name;
    test::TJpegKind Kind;
    int HSampling, VSampling;
    bool Progressive;
    int Bands;
};

class ScaledDecode : public ::testing::TestWithParam<TDecodeCase> {};

// Every scale gives libjpeg's size, ceil(size * n / 8), and the photo's
// colour.
TEST_P(ScaledDecode, GivesEveryScaleOfEveryLayoutTaken)
{
    const TDecodeCase& c = GetParam();
    test::TJpegOptions options;
    options.Width = 101, options.Height = 37, options.Kind = c.Kind;
    options.HSampling = c.HSampling, options.VSampling = c.VSampling, options.Progressive = c.Progressive;
    const uint8_t colour[3] = {200, 120, 40};
    auto jpeg = test::EncodeJpeg(options, colour[0], colour[1], colour[2]);
    for (unsigned n = 1; n <= 8; ++n) {
        auto picture = DecodeScaled(jpeg, n, "photo.jpg");
        ASSERT_TRUE(picture) << c.Name << " at " << n << "/8";
        EXPECT_EQ(picture->Width, int((101 * n + 7) / 8)) << c.Name << " at " << n << "/8";
        EXPECT_EQ(picture->Height, int((37 * n + 7) / 8)) << c.Name << " at " << n << "/8";
        ASSERT_EQ(picture->Bands, c.Bands) << c.Name;
        const uint8_t* middle =
            picture->Pixels +
            (size_t(picture->Height / 2) * size_t(picture->Width) + size_t(picture->Width / 2)) * size_t(c.Bands);
        for (int b = 0; b < c.Bands; ++b) {
            int expected = c.Bands == 1 ? test::Luma(colour[0], colour[1], colour[2]) : colour[b];
            EXPECT_NEAR(middle[b], expected, 6) << c.Name << " at " << n << "/8, band " << b;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ScaledDecode,
                         ::testing::Values(TDecodeCase{"YCbCr420", test::TJpegKind::YCbCr, 2, 2, false, 3},
                                           TDecodeCase{"YCbCr444", test::TJpegKind::YCbCr, 1, 1, false, 3},
                                           TDecodeCase{"YCbCr422Progressive", test::TJpegKind::YCbCr, 2, 1, true, 3},
                                           TDecodeCase{"Rgb", test::TJpegKind::Rgb, 1, 1, false, 3},
                                           TDecodeCase{"Gray", test::TJpegKind::Gray, 1, 1, false, 1}),
                         [](const auto& param) { return std::string(param.param.Name); });

// The photo's start-of-frame claims Width x Height.
std::vector<uint8_t> WithClaimedSize(std::vector<uint8_t> jpeg, int width, int height)
{
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = uint8_t(height >> 8), jpeg[i + 6] = uint8_t(height);
            jpeg[i + 7] = uint8_t(width >> 8), jpeg[i + 8] = uint8_t(width);
            return jpeg;
        }
    ADD_FAILURE() << "no start of frame";
    return jpeg;
}

// What this decode does not take is left to libvips (nothing); a broken
// file or one of more scans than the show decodes is an error naming it.
TEST(ScaledDecodeLimits, LeavesOrRefusesWhatTheShowWouldNotDecode)
{
    test::TJpegOptions options;
    options.Width = 64, options.Height = 48;
    auto photo = test::EncodeJpeg(options, 90, 90, 90);

    options.Kind = test::TJpegKind::Cmyk;
    EXPECT_FALSE(DecodeScaled(test::EncodeJpeg(options, 90, 90, 90), 4, "cmyk.jpg"));
    // 16384 x 16384 is twice the show's limit of pixels: left before a
    // single row is decoded.
    EXPECT_FALSE(DecodeScaled(WithClaimedSize(photo, 16384, 16384), 1, "huge.jpg"));
    EXPECT_TRUE(DecodeScaled(WithClaimedSize(photo, 64, 48), 1, "same.jpg"));

    test::TJpegOptions bomb;
    bomb.Width = 64, bomb.Height = 48, bomb.Kind = test::TJpegKind::Gray, bomb.ScanBomb = true;
    std::vector<uint8_t> cut(photo.begin(), photo.begin() + long(photo.size() / 2));
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Jpeg;
        std::string Message;
    };
    const TCase refused[] = {
        {"cut.jpg", cut, "cut.jpg: cannot decode it: Premature end of JPEG file"},
        {"bomb.jpg", test::EncodeJpeg(bomb, 7, 7, 7),
         "bomb.jpg: cannot decode it: Progressive JPEG image has more than " + std::to_string(TJpegLimits::MaxScans) +
             " scans"},
        {"noise.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0x00}, "noise.jpg: cannot decode it: "},
    };
    for (const auto& c : refused) {
        try {
            DecodeScaled(c.Jpeg, 2, c.Name);
            ADD_FAILURE() << c.Name << " was decoded";
        } catch (const EPackError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.Message, 0), 0u) << e.what();
        }
    }
}

} // namespace
