// SPDX-License-Identifier: GPL-3.0-or-later
// The packer's JPEG walker and strip on crafted files: metadata hidden
// where a lax walker would not look (behind FF 00 "segments", stray and
// fill bytes, between scans, behind the end) goes, the decoder's segments
// stay, the pixels do not change, and a second strip changes nothing.
#include "albumkit/JpegMeta.h"

#include "platform/raster/JpegImage.h"
#include "tests/support/JpegFixture.h"
#include "tests/support/JpegMarkers.h"
#include "albumkit/PackError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

using namespace lf;
using namespace lf::pack;

namespace {

const std::string Secret = "GPS 48.8566N 2.3522E serial SN-20240506";

TBytes Bytes(const std::string& s) { return {s.begin(), s.end()}; }

TBytes Segment(uint8_t marker, const std::string& payload)
{
    size_t length = payload.size() + 2;
    return Bytes(std::string{char(0xFF), char(marker), char(length >> 8), char(length & 255)} + payload);
}

// An EXIF block with orientation 6 and the secret after its first IFD.
TBytes Exif()
{
    std::string tiff("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 26);
    return Segment(0xE1, std::string("Exif\0\0", 6) + tiff + Secret);
}

TBytes Cat(std::initializer_list<TBytes> parts)
{
    TBytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TBytes Slice(const TBytes& b, size_t from, size_t to = std::string::npos)
{
    return TBytes(b.begin() + long(from), b.begin() + long(std::min(to, b.size())));
}

// Where the first scan's data ends: the marker after its header.
size_t AfterFirstScan(const TBytes& jpeg)
{
    size_t sos = 2;
    while (!(jpeg[sos] == 0xFF && jpeg[sos + 1] == 0xDA))
        sos += 2 + size_t(jpeg[sos + 2] << 8 | jpeg[sos + 3]);
    for (size_t i = sos + 2 + size_t(jpeg[sos + 2] << 8 | jpeg[sos + 3]);; ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] != 0 && (jpeg[i + 1] < 0xD0 || jpeg[i + 1] > 0xD7))
            return i;
}

std::vector<uint32_t> Pixels(const TBytes& jpeg)
{
    TJpegImage image(jpeg.data(), jpeg.size());
    std::vector<uint32_t> pixels(size_t(image.Width()) * size_t(image.Height()));
    for (int32_t y = 0; y < image.Height(); ++y)
        image.ReadRow(pixels.data() + size_t(y) * size_t(image.Width()));
    return pixels;
}

bool Contains(const TBytes& b, const std::string& text)
{
    return std::search(b.begin(), b.end(), text.begin(), text.end()) != b.end();
}

struct TFixture {
    const char* Name;
    test::TJpegOptions Options;
};

const TFixture Fixtures[] = {
    {"baseline 4:2:0", {.Width = 40, .Height = 24}},
    {"gray", {.Width = 24, .Height = 16, .Kind = test::TJpegKind::Gray}},
    {"RGB (Adobe transform 0)", {.Width = 24, .Height = 16, .Kind = test::TJpegKind::Rgb}},
    {"CMYK", {.Width = 24, .Height = 16, .Kind = test::TJpegKind::Cmyk}},
    {"YCCK", {.Width = 24, .Height = 16, .Kind = test::TJpegKind::Ycck}},
    {"progressive", {.Width = 40, .Height = 24, .Progressive = true}},
    {"arithmetic", {.Width = 40, .Height = 24, .Arithmetic = true}},
    {"restart markers", {.Width = 40, .Height = 48, .RestartRows = 1}},
};

struct THiding {
    const char* Name;
    std::function<TBytes(const TBytes& clean)> Make;
};

const THiding Hidings[] = {
    {"APP1 behind FF 00 with a length that covers it",
     [](const TBytes& c) {
         TBytes exif = Exif();
         size_t length = exif.size() + 2;
         return Cat({Slice(c, 0, 2), {0xFF, 0x00, uint8_t(length >> 8), uint8_t(length)}, exif, Slice(c, 2)});
     }},
    {"APP1 after stray bytes",
     [](const TBytes& c) {
         return Cat({Slice(c, 0, 2), Bytes("stray"), Exif(), Slice(c, 2)});
     }},
    {"APP1 after fill bytes",
     [](const TBytes& c) {
         return Cat({Slice(c, 0, 2), {0xFF, 0xFF, 0xFF}, Exif(), Slice(c, 2)});
     }},
    {"APP1 after markers without a length",
     [](const TBytes& c) {
         return Cat({Slice(c, 0, 2), {0xFF, 0xD3, 0xFF, 0x01}, Exif(), Slice(c, 2)});
     }},
    {"XMP, IPTC, a comment, APP15 and a JFXX thumbnail",
     [](const TBytes& c) {
         return Cat({Slice(c, 0, 2), Segment(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29) + Secret),
                     Segment(0xED, "Photoshop 3.0" + Secret), Segment(0xFE, Secret), Segment(0xEF, Secret),
                     Segment(0xE0, std::string("JFXX\0\x10", 6) + Secret), Slice(c, 2)});
     }},
    // A JFIF header before the encoder's own: the last one counts, as for
    // the decoder. (Where the encoder wrote none, one would change how the
    // colours decode.)
    {"a JFIF header with a thumbnail",
     [](const TBytes& c) {
         std::string jfif("JFIF\0\x01\x02\x01\0\x48\0\x48\x01\x01", 14);
         return Contains(c, "JFIF") ? Cat({Slice(c, 0, 2), Segment(0xE0, jfif + "\x7f\x7f\x7f"), Slice(c, 2)})
                                    : TBytes();
     }},
    // Another Adobe segment after the encoder's own, with the same
    // transform: the last one decides.
    {"an Adobe segment with flags",
     [](const TBytes& c) {
         auto at = std::search(c.begin(), c.end(), "Adobe", "Adobe" + 5);
         if (at == c.end())
             return TBytes();
         size_t end = size_t(at - c.begin()) + 12;
         return Cat({Slice(c, 0, end), Segment(0xEE, std::string("Adobe\0\x65\x80\0\0\0", 11) + char(c[end - 1])),
                     Slice(c, end)});
     }},
    // Between the scans of a progressive photo.
    {"metadata after the first scan",
     [](const TBytes& c) {
         size_t at = AfterFirstScan(c);
         const uint8_t sos[] = {0xFF, 0xDA};
         if (std::search(c.begin() + long(at), c.end(), sos, sos + 2) == c.end())
             return TBytes();
         return Cat({Slice(c, 0, at), Exif(), Bytes("stray"), Segment(0xFE, Secret), Slice(c, at)});
     }},
    {"a second picture behind the end",
     [](const TBytes& c) {
         return Cat({c, Slice(c, 0, 2), Exif(), Slice(c, 2)});
     }},
};

// A hiding place in one of the encoder's files, where there is one (a
// second scan only in a progressive file; another JFIF or Adobe segment
// only where the encoder wrote one, or the colours would decode otherwise).
struct THidden {
    const TFixture* Fixture;
    const THiding* Hiding;
};
void PrintTo(const THidden& h, std::ostream* out) { *out << h.Fixture->Name << ", " << h.Hiding->Name; }

std::vector<THidden> HiddenCases()
{
    std::vector<THidden> cases;
    for (const TFixture& f : Fixtures)
        for (const THiding& h : Hidings)
            if (!h.Make(test::EncodeJpeg(f.Options, 200, 90, 40)).empty())
                cases.push_back({&f, &h});
    return cases;
}

class JpegStrip : public ::testing::TestWithParam<THidden> {};

// Whatever the hiding place, the strip gives the clean file back: byte for
// byte what the encoder wrote (which needs no stripping), the same pixels,
// and nothing of the secret.
TEST_P(JpegStrip, GivesTheCleanFileBack)
{
    const TFixture& fixture = *GetParam().Fixture;
    const TBytes clean = test::EncodeJpeg(fixture.Options, 200, 90, 40);
    ASSERT_EQ(test::StrippedJpegFault(clean), "") << "the encoder's file is canonical";
    ASSERT_EQ(StripJpegMetadata(clean), clean);
    const TBytes dirty = GetParam().Hiding->Make(clean);
    ASSERT_EQ(Pixels(dirty), Pixels(clean)) << "the decoder passes over what was hidden";
    TBytes stripped;
    ASSERT_NO_THROW(stripped = StripJpegMetadata(dirty));
    EXPECT_EQ(test::StrippedJpegFault(stripped), "");
    EXPECT_FALSE(Contains(stripped, Secret));
    EXPECT_EQ(StripJpegMetadata(stripped), stripped) << "a second strip changes nothing";
    EXPECT_EQ(Pixels(stripped), Pixels(clean));
    EXPECT_EQ(stripped, clean);
}

INSTANTIATE_TEST_SUITE_P(Hidings, JpegStrip, ::testing::ValuesIn(HiddenCases()), [](const auto& param) {
    std::string name = std::string(param.param.Fixture->Name) + "_" + param.param.Hiding->Name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

// The colour profile stays, chunk by chunk, where it was.
TEST(JpegStripKeeps, TheColourProfile)
{
    const TBytes clean = test::EncodeJpeg({.Width = 24, .Height = 16}, 10, 200, 30);
    const TBytes chunk1 = Segment(0xE2, std::string("ICC_PROFILE\0\x01\x02", 14) + "profile part one");
    const TBytes chunk2 = Segment(0xE2, std::string("ICC_PROFILE\0\x02\x02", 14) + "profile part two");
    // After libjpeg's JFIF header, which stays first.
    const size_t afterJfif = 2 + 18;
    TBytes withProfile = Cat({Slice(clean, 0, afterJfif), chunk1, Exif(), chunk2, Slice(clean, afterJfif)});
    TBytes stripped = StripJpegMetadata(withProfile);
    EXPECT_EQ(stripped, Cat({Slice(clean, 0, afterJfif), chunk1, chunk2, Slice(clean, afterJfif)}));
    EXPECT_EQ(test::StrippedJpegFault(stripped), "");
}

// What libjpeg refuses is refused with a reason, not passed on.
TEST(JpegStripRefuses, MarkersTheDecoderRefusesAndBrokenFiles)
{
    const TBytes clean = test::EncodeJpeg({.Width = 24, .Height = 16}, 10, 200, 30);
    const struct {
        const char* Name;
        TBytes Jpeg;
        const char* Reason;
    } cases[] = {
        {"JPG marker", Cat({Slice(clean, 0, 2), Segment(0xC8, "x"), Slice(clean, 2)}), "marker FF C8"},
        {"JPG13", Cat({Slice(clean, 0, 2), Segment(0xFD, "x"), Slice(clean, 2)}), "marker FF FD"},
        {"second SOI", Cat({Slice(clean, 0, 2), {0xFF, 0xD8}, Slice(clean, 2)}), "marker FF D8"},
        {"cut in a segment", Slice(clean, 0, 30), "past the end"},
        {"cut in the scan", Slice(clean, 0, clean.size() - 10), "end-of-image"},
        {"not a JPEG", Bytes("\x89PNG\r\n\x1a\n...."), "FF D8"},
    };
    for (const auto& c : cases) {
        try {
            StripJpegMetadata(c.Jpeg);
            ADD_FAILURE() << c.Name << " was stripped";
        } catch (const EPackError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Reason), std::string::npos) << c.Name << ": " << e.what();
        }
    }
}

// The header reader sees the segments the decoder sees: the orientation
// and the date behind FF 00 count, as they do for every other tool.
TEST(JpegHeader, ReadsTheSegmentsTheDecoderReads)
{
    const TBytes clean = test::EncodeJpeg({.Width = 40, .Height = 24}, 10, 200, 30);
    TBytes exif = Exif();
    size_t length = exif.size() + 2;
    auto header = ReadJpegHeader(Cat({Slice(clean, 0, 2),
                                      {0xFF, 0x00, uint8_t(length >> 8), uint8_t(length)},
                                      exif,
                                      Bytes("\x01\x02"),
                                      Slice(clean, 2)}));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->Width, 40);
    EXPECT_EQ(header->Height, 24);
    EXPECT_EQ(header->Exif.Orientation, 6);
}

} // namespace
