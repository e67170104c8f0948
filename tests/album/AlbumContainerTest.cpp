// SPDX-License-Identifier: GPL-3.0-or-later
#include "album/AlbumContainer.h"
#include "platform/core/Streams.h"
#include "platform/core/SysUtils.h"
#include "tests/support/AlbumFile.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace lf;
using namespace lf::test;

namespace {

// Stores x low byte first, so 0x11223344 becomes 44 33 22 11. The vector must already hold at + 4
// bytes, because operator[] does not grow or check it; callers resize first.
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v[at + i] = uint8_t(x >> (8 * i));
}

// The example album: five photos and a MIDI tune behind an image of
// ImageSize bytes.
constexpr uint32_t ImageSize = 1000;
// The sizes add up to 4338, and the 1-byte photo at the end makes an offset that is off by one
// show up.
const uint32_t PhotoSizes[5] = {300, 20, 4000, 17, 1};

// MusicOffset is not set here because it depends on where the music lands behind the image; a test
// that compares whole headers fills it in first.
TAlbumHeader ExampleHeader()
{
    TAlbumHeader h;
    h.PhotoOrder = 1;
    h.HeaderValue = 4000;
    h.MusicSize = 5619;
    SetMusicExt(h, ".mid");
    h.EffectCount = 11;
    const uint8_t effects[] = {6, 7, 13, 14, 16, 17, 27, 28, 33, 34, 35};
    std::memcpy(h.EffectList.data(), effects, sizeof effects);
    h.EffectOrder = 1;
    h.PhotoCount = 5;
    return h;
}

// The example header's album, with texts of 20 and 19 characters.
TTestAlbum ExampleAlbum()
{
    const TAlbumHeader h = ExampleHeader();
    // Effects takes just the first EffectCount bytes of the fixed-size list, so the unused tail of
    // the list is not passed on as effects.
    TTestAlbum album{.Music = std::vector<uint8_t>(h.MusicSize, 0x4D),
                     .MusicExt = MusicExtText(h),
                     .Effects = {h.EffectList.begin(), h.EffectList.begin() + h.EffectCount},
                     .PhotoOrder = h.PhotoOrder,
                     .EffectOrder = h.EffectOrder,
                     .HeaderValue = h.HeaderValue,
                     .GeneratorName = std::string(20, 'N'),
                     .GeneratorMaker = std::string(19, 'M')};
    for (uint32_t size : PhotoSizes)
        album.Photos.emplace_back(size, 0xAB);
    return album;
}

// Takes the bytes by value so they can be moved into the stream; a caller that passes a named
// vector keeps its own copy and can still check its size afterwards.
TAlbumContainer Read(std::vector<uint8_t> bytes)
{
    TMemoryStream s(std::move(bytes));
    return ReadAlbumContainer(s);
}

// A minimal valid container: header at 0, then Texts, then the directory.
std::vector<uint8_t> Container(uint16_t photoCount, std::vector<uint8_t> texts, size_t directoryBytes)
{
    // All header fields but the photo count stay zero. directoryBytes is independent of
    // photoCount, so a test can ask for more entries than the file holds.
    std::vector<uint8_t> v(AlbumHeaderSize, 0);
    v[280] = uint8_t(photoCount);
    v[281] = uint8_t(photoCount >> 8);
    v.insert(v.end(), texts.begin(), texts.end());
    v.insert(v.end(), directoryBytes, 0x11);
    v.resize(v.size() + 8);
    // The trailer is the last 8 bytes: the header's offset, 0 because the header opens this file,
    // and then the signature.
    Put32(v, v.size() - 8, 0);
    Put32(v, v.size() - 4, AlbumSignature);
    return v;
}

// A negative length is stored as its two's complement bit pattern, so -5 becomes FB FF FF FF.
std::vector<uint8_t> Len(int32_t n)
{
    std::vector<uint8_t> v(4);
    Put32(v, 0, uint32_t(n));
    return v;
}

} // namespace

TEST(AlbumContainer, ExampleHeaderRoundTrips)
{
    std::vector<uint8_t> file(ImageSize, 0x90);
    // Appends to file in place, so the same vector is read back below; the returned container
    // serves as the expected directory.
    const TAlbumContainer written = AppendAlbum(file, ExampleAlbum());
    TAlbumContainer a = Read(file);

    ASSERT_TRUE(a.Valid);
    // Photos come straight after the image, then the music, then the header: 1000 + 4338 + 5619 =
    // 10957.
    uint32_t expectedHeader = ImageSize + 300 + 20 + 4000 + 17 + 1 + 5619;
    EXPECT_EQ(a.Trailer.HeaderOffset, expectedHeader);
    TAlbumHeader h = ExampleHeader();
    // The music ends where the header begins, so it starts at 10957 - 5619 = 5338.
    h.MusicOffset = expectedHeader - 5619;
    EXPECT_EQ(a.Header, h);
    EXPECT_EQ(a.Header.PhotoOrder, 1);
    EXPECT_EQ(a.Header.HeaderValue, 4000);
    EXPECT_EQ(MusicExtText(a.Header), ".mid");
    EXPECT_EQ(a.Header.EffectList[10], 35);
    // The first slot past EffectCount must read back as zero, not as leftover data.
    EXPECT_EQ(a.Header.EffectList[11], 0);
    EXPECT_EQ(a.GeneratorName.size(), 20u);
    EXPECT_EQ(a.GeneratorMaker.size(), 19u);
    EXPECT_EQ(a.Photos, written.Photos);
    EXPECT_EQ(a.Photos[0].Offset, ImageSize);
    EXPECT_EQ(a.Photos[4], (TPhotoEntry{ImageSize + 300 + 20 + 4000 + 17, 1}));
    // the file ends with header, texts (4+20, 4+19), 40 bytes of directory, trailer
    EXPECT_EQ(file.size(), expectedHeader + 284 + 24 + 23 + 40 + 8);
}

TEST(AlbumContainer, FieldsAreLittleEndianAtTheirOffsets)
{
    TAlbumHeader h = ExampleHeader();
    // Four different bytes, so that a swapped byte order cannot pass: 0x44 belongs at offset 4 and
    // 0x11 at offset 7.
    h.MusicOffset = 0x11223344;
    uint8_t raw[AlbumHeaderSize];
    EncodeHeader(h, raw);
    EXPECT_EQ(raw[1], 1);
    // 4000 is 0x0FA0, so A0 comes first and 0F second.
    EXPECT_EQ(raw[2], 4000 & 0xFF);
    EXPECT_EQ(raw[3], 4000 >> 8);
    EXPECT_EQ(raw[4], 0x44);
    EXPECT_EQ(raw[7], 0x11);
    EXPECT_EQ(raw[8], 5619 & 0xFF);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(raw + 12), 4), ".mid");
    EXPECT_EQ(raw[22], 11);
    EXPECT_EQ(raw[23], 6);
    EXPECT_EQ(raw[279], 1);
    EXPECT_EQ(raw[280], 5);
    // Decoding the same bytes also covers the fields not checked one by one above.
    EXPECT_EQ(DecodeHeader(raw), h);
}

TEST(AlbumContainer, NoSignatureIsAnInvalidAlbumWithoutError)
{
    const std::vector<std::vector<uint8_t>> files = {
        {},
        {0xEE, 0xFF, 0xEE, 0xFF},             // under 8 bytes
        {0, 0, 0, 0, 0xEE, 0xFF, 0xEE},       // 7 bytes
        std::vector<uint8_t>(5000, 0x7F),     // a program without an album
        {0, 0, 0, 0, 0xEE, 0xFF, 0xEE, 0xFE}, // one bit off
    };
    for (const auto& f : files) {
        TAlbumContainer a = Read(f);
        EXPECT_FALSE(a.Valid);
        // A rejected file must leave the header at its defaults, not partly filled.
        EXPECT_EQ(a.Header, TAlbumHeader{});
        EXPECT_TRUE(a.Photos.empty());
        EXPECT_TRUE(a.GeneratorName.empty());
    }
}

TEST(AlbumContainer, EmptyAndNegativeTextLengths)
{
    // Both lengths mean an empty text and take up 4 bytes each, with no characters after them.
    auto texts = Len(0);
    auto neg = Len(-5);
    texts.insert(texts.end(), neg.begin(), neg.end());
    TAlbumContainer a = Read(Container(2, texts, 16));
    ASSERT_TRUE(a.Valid);
    EXPECT_EQ(a.GeneratorName, "");
    EXPECT_EQ(a.GeneratorMaker, "");
    // the directory starts right after the two length fields
    ASSERT_EQ(a.Photos.size(), 2u);
    EXPECT_EQ(a.Photos[1], (TPhotoEntry{0x11111111, 0x11111111}));
}

// The platform's read error, saying which text and where it stands (the
// reader of a file adds the file's name).
TEST(AlbumContainer, TextRunningPastTheEndIsAReadError)
{
    for (int32_t length : {100, 0x7FFFFFFF}) {
        auto texts = Len(length);
        texts.push_back('x');
        std::vector<uint8_t> file(AlbumHeaderSize, 0);
        file.insert(file.end(), texts.begin(), texts.end());
        file.resize(file.size() + 8);
        // The offset half of the trailer stays zero from the resize, so the header is found at the
        // start. After the name's length only 9 bytes are left, the 'x' and the trailer, fewer
        // than either claimed length.
        Put32(file, file.size() - 4, AlbumSignature);
        // 0x7FFFFFFF must fail before anything of that size is allocated
        try {
            Read(file);
            FAIL() << length;
        } catch (const EReadError& e) {
            // The reported offset is that of the length field, right behind the header, not of the
            // first character.
            EXPECT_EQ(std::string(e.what()), "Stream read error: the album's generator name (at offset " +
                                                 std::to_string(AlbumHeaderSize) + ") claims " +
                                                 std::to_string(length) + " bytes, past the end of the file");
        }
    }
    // The maker's text, after an empty name.
    auto texts = Len(0);
    auto maker = Len(1000);
    texts.insert(texts.end(), maker.begin(), maker.end());
    try {
        Read(Container(0, texts, 0));
        ADD_FAILURE() << "read";
    } catch (const EReadError& e) {
        // The empty name takes up just its 4-byte length, which puts the maker's length field at
        // AlbumHeaderSize + 4.
        EXPECT_EQ(std::string(e.what()), "Stream read error: the album's generator maker (at offset " +
                                             std::to_string(AlbumHeaderSize + 4) +
                                             ") claims 1000 bytes, past the end of the file");
    }
}

TEST(AlbumContainer, HeaderOffsetOutsideTheFileReadsNothing)
{
    // The file is a lone trailer with a valid signature, so the signature check passes and the
    // offset gets used. 0x80000000 and 0xFFFFFFFF would turn negative in a signed 32-bit integer.
    for (uint32_t offset : {0x10000000u, 0x80000000u, 0xFFFFFFFFu}) {
        std::vector<uint8_t> file(8);
        Put32(file, 0, offset);
        Put32(file, 4, AlbumSignature);
        EXPECT_THROW(Read(file), EReadError) << offset; // the texts cannot be read
    }
}

TEST(AlbumContainer, ShortDirectoryReadsAsZero)
{
    auto texts = Len(0);
    // Four more zero bytes form the maker's length, so both texts are empty.
    texts.resize(8, 0);
    // PhotoCount 65535 with 3 real bytes of directory: zeros, no error, and
    // the entries are exactly PhotoCount long
    TAlbumContainer a = Read(Container(65535, texts, 3));
    ASSERT_TRUE(a.Valid);
    ASSERT_EQ(a.Photos.size(), 65535u);
    // The 3 directory bytes fill the low 24 bits of the first offset; the mask leaves the fourth
    // byte unchecked.
    EXPECT_EQ(a.Photos[0].Offset & 0xFFFFFF, 0x111111u);
    // Entry 5 would start 40 bytes into the directory, well past the 3 directory bytes and the
    // 8-byte trailer.
    EXPECT_EQ(a.Photos[5], TPhotoEntry{});
}

TEST(AlbumContainer, ZeroCountsAndFullMusicExt)
{
    TAlbumHeader h;
    h.MusicOffset = 12345;
    // The ten characters are copied without a terminating zero and fill the field, so MusicExtText
    // has to stop at the field's end.
    std::memcpy(h.MusicExt.data(), ".abcdefghi", 10);
    std::vector<TPhotoEntry> none;
    // The tail alone is the whole file here, so its header stands at offset 0, the last argument.
    auto file = EncodeAlbumTail(h, "", "", none, 0);
    TAlbumContainer a = Read(file);
    ASSERT_TRUE(a.Valid);
    EXPECT_TRUE(a.Photos.empty());
    EXPECT_EQ(a.Header.MusicSize, 0u);
    EXPECT_EQ(MusicExtText(a.Header), ".abcdefghi");
}

TEST(AlbumContainer, ZeroSizeEntryCounts)
{
    TAlbumHeader h;
    // The count is set by hand to match the two entries passed below; the directory is read back
    // by this number.
    h.PhotoCount = 2;
    std::vector<TPhotoEntry> photos = {{0, 0}, {0, 5}};
    auto file = EncodeAlbumTail(h, "n", "m", photos, 0);
    TAlbumContainer a = Read(file);
    // An entry of size 0 still takes its place in the directory, so later photos keep their index.
    ASSERT_EQ(a.Photos.size(), 2u);
    EXPECT_EQ(a.Photos[0].Size, 0u);
    EXPECT_EQ(a.GeneratorName, "n");
}
