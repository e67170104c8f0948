// SPDX-License-Identifier: GPL-3.0-or-later
#include "album/AlbumExtension.h"
#include "album/AlbumWriter.h"
#include "platform/core/Streams.h"
#include "tests/support/AlbumFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace lf;
using namespace lf::test;

namespace {

uint32_t Get32(const std::vector<uint8_t>& v, size_t at)
{
    return uint32_t(v[at]) | (uint32_t(v[at + 1]) << 8) | (uint32_t(v[at + 2]) << 16) | (uint32_t(v[at + 3]) << 24);
}
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v[at + i] = uint8_t(x >> (8 * i));
}

// Two photos and a tune behind a 64-byte image, presented as given.
TTestAlbum SmallAlbum(const TPresentation& presentation = {})
{
    TTestAlbum album{.Music = std::vector<uint8_t>(40, 0x4D),
                     .Effects = {3, 7},
                     .GeneratorName = "Name",
                     .GeneratorMaker = "Maker",
                     .Presentation = presentation};
    album.Photos = {std::vector<uint8_t>(30, 0xAB), std::vector<uint8_t>(12, 0xCD)};
    return album;
}

std::vector<uint8_t> AlbumBytes(const TTestAlbum& album, TAlbumContainer* written = nullptr)
{
    std::vector<uint8_t> file(64, 0x90);
    TAlbumContainer w = AppendAlbum(file, album);
    if (written)
        *written = w;
    return file;
}

struct TRead {
    TAlbumContainer Album;
    TPresentation Presentation;
};

TRead ReadBoth(std::vector<uint8_t> bytes)
{
    TMemoryStream stream(std::move(bytes));
    TRead r;
    r.Album = ReadAlbumContainer(stream);
    EXPECT_NO_THROW(r.Presentation = ReadAlbumExtension(stream, r.Album));
    return r;
}

void ExpectSameContainer(const TAlbumContainer& a, const TAlbumContainer& b)
{
    EXPECT_EQ(a.Valid, b.Valid);
    EXPECT_EQ(a.Trailer.HeaderOffset, b.Trailer.HeaderOffset);
    EXPECT_EQ(a.Header, b.Header);
    EXPECT_EQ(a.GeneratorName, b.GeneratorName);
    EXPECT_EQ(a.GeneratorMaker, b.GeneratorMaker);
    EXPECT_EQ(a.Photos, b.Photos);
}

const TPresentation RoundTrips[] = {
    {.Backdrop = TBackdrop::Blur, .Captions = {}},
    {.Caption = TCaptionKind::Date, .Captions = {"2021-06-01 10:20:30", "", "1999-12-31 23:59:59"}},
    {.Backdrop = TBackdrop::Blur, .Caption = TCaptionKind::Name, .Captions = {"IMG_0001", "Sommer am Meer"}},
    {.Caption = TCaptionKind::Text, .Captions = {"Grand-mère à Zürich 🎂", std::string(MaxCaptionBytes, 'x')}},
    {.Caption = TCaptionKind::Text, .Captions = {}}, // a kind without texts
    {.Places = {"Lisbon, Portugal", "", "Zürich, Switzerland"}},
    {.Caption = TCaptionKind::Date, .Captions = {"2021-06-01 10:20:30"}, .Places = {"Porto, Portugal"}},
    {.Caption = TCaptionKind::Place, .Places = {"Lisbon, Portugal", ""}},
    {.Caption = TCaptionKind::DatePlace, .Captions = {"", "2021-06-01 10:20:30"}, .Places = {"Porto, Portugal"}},
    {.PairedWithNext = {0, 1, 0, 1}},
    {.Shuffle = true},
    {.EveryScreen = true},
    {.Motion = true, .Interest = {{0, 65535}, {32768, 32768}, {12000, 40000}}},
    {.Backdrop = TBackdrop::Blur,
     .Caption = TCaptionKind::Date,
     .Captions = {"2021-06-01 10:20:30"},
     .Places = {"Lisbon, Portugal"},
     .PairedWithNext = {1},
     .Shuffle = true,
     .EveryScreen = true,
     .Motion = true,
     .Interest = {{1, 2}}},
};

class ExtensionRoundTrip : public testing::TestWithParam<TPresentation> {};

// What the writer stores, the reader gives back; and the container reader
// of a player that knows nothing of the block finds exactly what the writer
// put in the header, texts and directory.
TEST_P(ExtensionRoundTrip, ReadsBackWhatWasWrittenAndLeavesTheContainerWhole)
{
    TAlbumContainer written;
    TRead read = ReadBoth(AlbumBytes(SmallAlbum(GetParam()), &written));
    EXPECT_EQ(read.Presentation, GetParam());
    ExpectSameContainer(read.Album, written);

    // The block lies between the music and the header, and moves only the
    // header's offset.
    TAlbumContainer plain;
    AlbumBytes(SmallAlbum(), &plain);
    size_t block = EncodePresentation(GetParam()).size();
    ASSERT_GT(block, size_t(ExtensionFooterSize));
    EXPECT_EQ(read.Album.Trailer.HeaderOffset, plain.Trailer.HeaderOffset + block);
    plain.Trailer.HeaderOffset = read.Album.Trailer.HeaderOffset;
    ExpectSameContainer(read.Album, plain);
}

INSTANTIATE_TEST_SUITE_P(Presentations, ExtensionRoundTrip, testing::ValuesIn(RoundTrips));

// An album written before the block existed (or with the default
// presentation, which writes none) presents as the default, and a default
// presentation adds not one byte.
TEST(AlbumExtension, AlbumWithoutTheBlockPresentsAsTheDefault)
{
    EXPECT_TRUE(EncodePresentation({}).empty());
    TAlbumContainer written;
    std::vector<uint8_t> bytes = AlbumBytes(SmallAlbum(), &written);
    EXPECT_EQ(written.Trailer.HeaderOffset, 64u + 30 + 12 + 40) << "the header follows the music directly";
    TRead read = ReadBoth(bytes);
    EXPECT_TRUE(read.Album.Valid);
    EXPECT_EQ(read.Presentation, TPresentation{});

    // Nor does the layout move for it.
    auto layout = LayoutAlbum(64, {30, 12}, 40, "Name", "Maker");
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->ExtensionOffset, 0u);
    EXPECT_EQ(layout->HeaderOffset, written.Trailer.HeaderOffset);
    EXPECT_EQ(layout->FileSize, int64_t(bytes.size()));

    // A file that carries no album presents as the default too.
    TMemoryStream none(std::vector<uint8_t>(100, 0x4C));
    TAlbumContainer invalid = ReadAlbumContainer(none);
    EXPECT_EQ(ReadAlbumExtension(none, invalid), TPresentation{});
}

TEST(AlbumExtension, LayoutPlacesTheBlockBeforeTheHeaderAndCountsItInTheLimit)
{
    const TPresentation p{.Backdrop = TBackdrop::Blur, .Caption = TCaptionKind::Name, .Captions = {"a", "bc"}};
    const int64_t block = int64_t(EncodePresentation(p).size());
    auto layout = LayoutAlbum(64, {30, 12}, 40, "Name", "Maker", p);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->ExtensionOffset, 64u + 30 + 12 + 40);
    EXPECT_EQ(layout->HeaderOffset, layout->ExtensionOffset + block);
    TAlbumContainer written;
    std::vector<uint8_t> bytes = AlbumBytes(SmallAlbum(p), &written);
    EXPECT_EQ(layout->HeaderOffset, written.Trailer.HeaderOffset);
    EXPECT_EQ(layout->FileSize, int64_t(bytes.size()));

    const int64_t tail = 284 + 8 + 8 + 8; // header, two empty texts, one entry, trailer
    EXPECT_TRUE(LayoutAlbum(MaxAlbumFileSize - tail - block - 10, {10}, 0, "", "", p));
    EXPECT_FALSE(LayoutAlbum(MaxAlbumFileSize - tail - block - 9, {10}, 0, "", "", p));
    EXPECT_TRUE(LayoutAlbum(MaxAlbumFileSize - tail - block - 9, {10}, 0, "", ""));
}

// Spoils the block of an album's bytes, given where its records, its footer
// and the header start; every case must present as the default, and none
// may throw.
struct TSpoil {
    const char* Name;
    std::function<void(std::vector<uint8_t>& file, size_t records, size_t footer, size_t header)> Apply;
};

void SetHeaderOffset(std::vector<uint8_t>& file, uint32_t offset) { Put32(file, file.size() - 8, offset); }

const TSpoil Spoils[] = {
    {"WrongMagic", [](auto& f, size_t, size_t footer, size_t) { f[footer + 8] ^= 1; }},
    {"UnknownVersion", [](auto& f, size_t, size_t footer, size_t) { f[footer + 4] = 2; }},
    {"VersionZero", [](auto& f, size_t, size_t footer, size_t) { f[footer + 4] = 0; }},
    {"LengthPastTheFileStart", [](auto& f, size_t, size_t footer, size_t) { Put32(f, footer, uint32_t(footer + 1)); }},
    {"LengthOverTheLimit", [](auto& f, size_t, size_t footer, size_t) { Put32(f, footer, MaxExtensionSize + 1); }},
    {"LengthAllOnes", [](auto& f, size_t, size_t footer, size_t) { Put32(f, footer, 0xFFFFFFFFu); }},
    // One byte more claimed: the records start one byte early, in the music.
    {"LengthOneTooMany", [](auto& f, size_t, size_t footer, size_t) { Put32(f, footer, Get32(f, footer) + 1); }},
    {"LengthOneTooFew", [](auto& f, size_t, size_t footer, size_t) { Put32(f, footer, Get32(f, footer) - 1); }},
    {"RecordRunsPastTheBlock", [](auto& f, size_t records, size_t, size_t) { Put32(f, records + 2, 0x7FFFFFFF); }},
    {"CaptionCountTooLarge",
     [](auto& f, size_t records, size_t, size_t) {
         // The third record (captions) follows two of 6 + 1 bytes.
         Put32(f, records + 14 + 6, 0xFFFFFFFFu);
     }},
    {"PlaceCountTooLarge",
     [](auto& f, size_t records, size_t, size_t) {
         // The fourth record (places) follows two of 6 + 1 bytes and the
         // captions' (6 + 4 + 2 + 3 + 2 + 3).
         Put32(f, records + 14 + 20 + 6, 0x40000000u);
     }},
    {"HeaderOffsetInsideTheFooter",
     [](auto& f, size_t, size_t footer, size_t) { SetHeaderOffset(f, uint32_t(footer + 4)); }},
    {"HeaderOffsetTooSmallForAFooter", [](auto& f, size_t, size_t, size_t) { SetHeaderOffset(f, 5); }},
    {"HeaderOffsetPastTheFile", [](auto& f, size_t, size_t, size_t) { SetHeaderOffset(f, uint32_t(f.size() + 100)); }},
    {"HeaderOffsetPastTwoGigabytes", [](auto& f, size_t, size_t, size_t) { SetHeaderOffset(f, 0x80000010u); }},
    {"FileCutInTheBlock", [](auto& f, size_t, size_t footer, size_t) { f.resize(footer + 6); }},
};

class SpoiltExtension : public testing::TestWithParam<TSpoil> {};

TEST_P(SpoiltExtension, PresentsAsTheDefault)
{
    const TPresentation p{
        .Backdrop = TBackdrop::Blur, .Caption = TCaptionKind::Text, .Captions = {"one", "two"}, .Places = {"Lisbon"}};
    TAlbumContainer written;
    std::vector<uint8_t> bytes = AlbumBytes(SmallAlbum(p), &written);
    size_t header = written.Trailer.HeaderOffset, footer = header - ExtensionFooterSize;
    size_t records = footer - Get32(bytes, footer);
    ASSERT_EQ(ReadBoth(bytes).Presentation, p) << "the unspoilt album";
    GetParam().Apply(bytes, records, footer, header);
    // The extension reader takes only the trailer from the container (a cut
    // file has lost it: the old one stands).
    TAlbumContainer album = written;
    if (bytes.size() > header)
        album.Trailer.HeaderOffset = Get32(bytes, bytes.size() - 8);
    TMemoryStream stream(bytes);
    TPresentation read{.Caption = TCaptionKind::Date, .Captions = {"unset"}};
    EXPECT_NO_THROW(read = ReadAlbumExtension(stream, album));
    EXPECT_EQ(read, TPresentation{});
}

INSTANTIATE_TEST_SUITE_P(Cases, SpoiltExtension, testing::ValuesIn(Spoils),
                         [](const auto& c) { return std::string(c.param.Name); });

// Records from a later writer are skipped, as are bytes past the fields a
// record is known to have, and values this reader does not know present as
// the default.
TEST(AlbumExtension, SkipsWhatALaterWriterAdds)
{
    std::vector<uint8_t> records = {
        0x63, 0x00, 3, 0, 0, 0, 'n', 'e',  'w',                         // tag 99, three bytes
        0x01, 0x00, 2, 0, 0, 0, 1,   0xEE,                              // backdrop blur, one byte more
        0x03, 0x00, 9, 0, 0, 0, 1,   0,    0,   0, 3, 0, 'a', 'b', 'c', // one caption "abc"
        0x02, 0x00, 0, 0, 0, 0,                                         // caption kind with no byte: ignored
    };
    auto p = DecodePresentation(records.data(), records.size());
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, (TPresentation{.Backdrop = TBackdrop::Blur, .Caption = TCaptionKind::None, .Captions = {"abc"}}));

    std::vector<uint8_t> unknownValues = {0x01, 0x00, 1,    0,    0,    0,    7, 0x02, 0x00, 1,    0,    0,
                                          0,    6,    0x06, 0x00, 1,    0,    0, 0,    2,    0x07, 0x00, 1,
                                          0,    0,    0,    0xFF, 0x08, 0x00, 0, 0,    0,    0};
    EXPECT_EQ(DecodePresentation(unknownValues.data(), unknownValues.size()), TPresentation{});
    EXPECT_EQ(DecodePresentation(nullptr, 0), TPresentation{});

    // Left-over bytes too few for a record head mean a cut block.
    std::vector<uint8_t> cut = {0x01, 0x00, 1, 0, 0, 0, 1, 0x02, 0x00};
    EXPECT_FALSE(DecodePresentation(cut.data(), cut.size()));
}

// A photo is the partner of at most one other: marks on two neighbours
// keep the first, whether they come from the writer or from a file.
TEST(AlbumExtension, PairMarksNameAPartnerOnce)
{
    TRead read = ReadBoth(AlbumBytes(SmallAlbum({.PairedWithNext = {1, 1, 1, 0, 2, 0, 0}})));
    EXPECT_EQ(read.Presentation.PairedWithNext, (std::vector<uint8_t>{1, 0, 1, 0, 1}));

    std::vector<uint8_t> records = {0x05, 0x00, 7, 0, 0, 0, 3, 0, 0, 0, 0, 1, 1};
    auto p = DecodePresentation(records.data(), records.size());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->PairedWithNext, (std::vector<uint8_t>{0, 1}));
    // Only zero marks: no pairs at all, and no block for them.
    EXPECT_TRUE(EncodePresentation({.PairedWithNext = {0, 0, 0}}).empty());
}

struct TCaptionCase {
    const char* Name;
    std::string In, Out;
};

const TCaptionCase CaptionCases[] = {
    {"PlainAscii", "Beach 2019", "Beach 2019"},
    {"Utf8Kept", "Straße • 東京 🎂", "Straße • 東京 🎂"},
    {"ControlsRemoved",
     "a\nb\rc\x1b[2Jd\x7F"
     "e",
     "abc[2Jde"},
    {"C1ControlsRemoved",
     "a\xC2\x9B"
     "b\xC2\x85"
     "c",
     "abc"},
    {"TabBecomesSpace", "a\tb", "a b"},
    {"InvalidBytesReplaced",
     "a\xFF"
     "b\xC3",
     "a\xEF\xBF\xBD"
     "b\xEF\xBF\xBD"},
    // Each byte that starts no well-formed sequence is replaced alone.
    {"OverlongAndSurrogateReplaced", "\xC0\xAF\xED\xA0\x80",
     "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"LongCutToTheLimit", std::string(300, 'x'), std::string(MaxCaptionBytes, 'x')},
    // 199 bytes, then a 2-byte character that would end past 200: cut
    // before it, not through it.
    {"LongCutAtACharacter", std::string(199, 'x') + "é", std::string(199, 'x')},
};

class CaptionCleaning : public testing::TestWithParam<TCaptionCase> {};

TEST_P(CaptionCleaning, GivesDrawableUtf8) { EXPECT_EQ(CleanCaption(GetParam().In), GetParam().Out); }

INSTANTIATE_TEST_SUITE_P(Cases, CaptionCleaning, testing::ValuesIn(CaptionCases),
                         [](const auto& c) { return std::string(c.param.Name); });

// Captions travel cleaned, whichever side a hostile text comes from.
TEST(AlbumExtension, CaptionsAreCleanedOnBothSides)
{
    TRead read = ReadBoth(AlbumBytes(SmallAlbum({.Caption = TCaptionKind::Text, .Captions = {"a\nb"}})));
    EXPECT_EQ(read.Presentation.Captions, std::vector<std::string>{"ab"});

    std::vector<uint8_t> records = {0x03, 0x00, 9, 0, 0, 0, 1, 0, 0, 0, 3, 0, 'a', 0x1b, 'b'};
    auto p = DecodePresentation(records.data(), records.size());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Captions, std::vector<std::string>{"ab"});
}

} // namespace
