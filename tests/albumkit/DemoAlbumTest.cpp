// SPDX-License-Identifier: GPL-3.0-or-later
// The demo album made by the build: what a person watching it relies on.
// Photos of every kind the player must fit, and a tune that loops cleanly.
#include "album/AlbumContainer.h"
#include "platform/core/Streams.h"
#include "platform/raster/JpegError.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace lf;

namespace {

// Reads the album at DEMO_ALBUM and checks its photos and its tune down to the bytes. Both tests
// open it afresh, let ReadAlbumContainer find the blocks and fetch them from the same stream with
// Block, so they share no state. The photo test passes each block through ReadJpegInfo and gathers
// flags over the whole album, so one photo may satisfy several. The tune test walks the MIDI
// chunks itself, adding up ticks and sounding notes to compare once a track is done.
struct TJpegInfo {
    int Width = 0, Height = 0;
    bool Progressive = false;
    bool Subsampled420 = false; // luma 2x2, both chroma 1x1
};

// Reads a JPEG's header; false when libjpeg rejects it.
bool ReadJpegInfo(const std::vector<uint8_t>& bytes, TJpegInfo& out)
{
    TJpegDecompressor jpeg;
    jpeg_decompress_struct& info = jpeg.Info;
    return jpeg.Try([&] {
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, bytes.data(), (unsigned long)bytes.size());
        // TRUE makes a file with tables but no picture an error. Only the header is parsed, so
        // even a 6000 by 4000 photo costs no pixel decoding.
        jpeg_read_header(&info, TRUE);
        out.Width = int(info.image_width);
        out.Height = int(info.image_height);
        out.Progressive = info.progressive_mode;
        // The component count is tested first, since a gray file has no second and third entry to
        // look at.
        out.Subsampled420 = info.num_components == 3 && info.comp_info[0].h_samp_factor == 2 &&
                            info.comp_info[0].v_samp_factor == 2 && info.comp_info[1].h_samp_factor == 1 &&
                            info.comp_info[1].v_samp_factor == 1 && info.comp_info[2].h_samp_factor == 1 &&
                            info.comp_info[2].v_samp_factor == 1;
    });
}

std::vector<uint8_t> Block(TStream& stream, uint32_t offset, uint32_t size)
{
    std::vector<uint8_t> bytes(size);
    stream.SetPosition(offset);
    stream.ReadBuffer(bytes.data(), int32_t(size));
    return bytes;
}

TEST(DemoAlbum, HoldsPhotosOfEveryKindTheShowMustFit)
{
    TFileStream stream(DEMO_ALBUM, TFileMode::OpenRead);
    TAlbumContainer album = ReadAlbumContainer(stream);
    ASSERT_TRUE(album.Valid);
    EXPECT_EQ(album.GeneratorName, "Lumenfold Demo");
    EXPECT_EQ(album.GeneratorMaker, "Lumenfold");
    EXPECT_EQ(album.Header.PhotoOrder, 1);
    EXPECT_EQ(album.Header.EffectOrder, 1);
    ASSERT_EQ(album.Header.EffectCount, 35);
    for (int i = 0; i < 35; ++i)
        EXPECT_EQ(album.Header.EffectList[size_t(i)], i + 1);
    ASSERT_GE(album.Photos.size(), 6u);
    ASSERT_LE(album.Photos.size(), 10u);

    bool bigLandscape = false, portrait = false, small = false, huge420 = false, progressive = false;
    std::set<std::pair<int, int>> sizes;
    for (const TPhotoEntry& entry : album.Photos) {
        auto bytes = Block(stream, entry.Offset, entry.Size);
        // Fewer than two bytes would make the size() - 2 below wrap round to a huge index.
        ASSERT_GE(bytes.size(), 4u);
        EXPECT_TRUE(bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[bytes.size() - 2] == 0xFF && bytes.back() == 0xD9);
        TJpegInfo jpeg;
        ASSERT_TRUE(ReadJpegInfo(bytes, jpeg)) << "photo at " << entry.Offset;
        sizes.insert({jpeg.Width, jpeg.Height});
        // The limits are exclusive: 1920 by 1080 does not count, while a 6000 by 4000 photo sets
        // this flag and may set huge420 too.
        bigLandscape |= jpeg.Width > 1920 && jpeg.Height > 1080 && jpeg.Width > jpeg.Height;
        portrait |= jpeg.Height > jpeg.Width;
        small |= jpeg.Width <= 800 && jpeg.Height <= 600;
        huge420 |= jpeg.Width == 6000 && jpeg.Height == 4000 && !jpeg.Progressive && jpeg.Subsampled420;
        progressive |= jpeg.Progressive;
    }
    EXPECT_TRUE(bigLandscape);
    EXPECT_TRUE(portrait);
    EXPECT_TRUE(small);
    EXPECT_TRUE(huge420);
    EXPECT_TRUE(progressive);
    EXPECT_GE(sizes.size(), 5u) << "sizes and proportions should vary";
}

// Takes the first byte as the highest: 01 E0 gives 1 * 256 + 224 = 480. Four bytes fill the
// result, so n must not exceed 4.
uint32_t BigEndian(const uint8_t* p, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Walks a Standard MIDI File: every chunk, every event's length.
TEST(DemoAlbum, TuneIsAWellFormedMidiFileThatLoopsCleanly)
{
    TFileStream stream(DEMO_ALBUM, TFileMode::OpenRead);
    TAlbumContainer album = ReadAlbumContainer(stream);
    ASSERT_EQ(MusicExtText(album.Header), ".mid");
    auto smf = Block(stream, album.Header.MusicOffset, album.Header.MusicSize);
    ASSERT_GE(smf.size(), 14u);
    ASSERT_EQ(std::string(smf.begin(), smf.begin() + 4), "MThd");
    ASSERT_EQ(BigEndian(&smf[4], 4), 6u);
    uint32_t tracks = BigEndian(&smf[10], 2), division = BigEndian(&smf[12], 2);
    ASSERT_GT(division, 0u);
    ASSERT_LT(division, 0x8000u) << "ticks per quarter, not SMPTE";

    size_t at = 14;
    uint32_t tempo = 0, tempoEvents = 0;
    std::set<uint32_t> endTicks, programChannels, noteChannels;
    for (uint32_t t = 0; t < tracks; ++t) {
        ASSERT_LE(at + 8, smf.size());
        ASSERT_EQ(std::string(smf.begin() + long(at), smf.begin() + long(at) + 4), "MTrk");
        // The stored length leaves out the chunk's own 8 byte head: at 14 with length 20, events
        // start at 22 and end is 42.
        size_t end = at + 8 + BigEndian(&smf[at + 4], 4), p = at + 8;
        ASSERT_LE(end, smf.size());
        uint32_t tick = 0;
        bool ended = false;
        std::map<int, int> sounding; // channel * 128 + key -> notes on
        while (p < end && !ended) {
            uint32_t delta = 0;
            // Seven bits to a byte, the high bit saying another follows: 83 60 gives 3 * 128 + 96
            // = 480 ticks.
            do
                delta = (delta << 7) | (smf[p] & 0x7F);
            while (smf[p++] & 0x80 && p < end);
            tick += delta;
            ASSERT_LT(p, end);
            uint8_t status = smf[p];
            ASSERT_TRUE(status & 0x80) << "running status is not used";
            if (status == 0xFF) {
                uint8_t type = smf[p + 1], length = smf[p + 2];
                if (type == 0x51) {
                    tempo = BigEndian(&smf[p + 3], 3);
                    ++tempoEvents;
                }
                ended = type == 0x2F;
                p += 3 + length;
                continue;
            }
            int kind = status >> 4, channel = status & 15;
            if (kind == 0xC) {
                programChannels.insert(uint32_t(channel));
                p += 2;
                continue;
            }
            // What passes here carries two data bytes, which the step of 3 below relies on;
            // program change has one and is handled above.
            ASSERT_TRUE(kind == 0x8 || kind == 0x9 || kind == 0xB) << int(status);
            int key = channel * 128 + smf[p + 1];
            // A note on with velocity 0 is a note off in MIDI, so it falls through to the branch
            // that counts down.
            if (kind == 0x9 && smf[p + 2] > 0) {
                ++sounding[key];
                noteChannels.insert(uint32_t(channel));
            } else if (kind == 0x8 || kind == 0x9) {
                --sounding[key];
            }
            p += 3;
        }
        EXPECT_TRUE(ended && p == end) << "track " << t << " ends with its end-of-track event";
        // Must be exactly 0: a note off without its note on leaves -1 and fails too.
        for (const auto& [key, count] : sounding)
            EXPECT_EQ(count, 0) << "a note still sounds at the loop point: " << key;
        endTicks.insert(tick);
        at = end;
    }
    EXPECT_EQ(at, smf.size());
    ASSERT_EQ(tempoEvents, 1u);
    ASSERT_EQ(endTicks.size(), 1u) << "every track ends at the same bar line";
    // Ticks to quarters to microseconds to seconds: 15360 ticks at division 480 and tempo 500000
    // are 32 quarters, 16 seconds. One tempo event, asserted above, lets a single product cover
    // the tune.
    double seconds = double(*endTicks.begin()) / division * tempo / 1e6;
    EXPECT_GE(seconds, 15.0);
    EXPECT_LE(seconds, 25.0);
    EXPECT_GE(noteChannels.size(), 3u) << "melody, chords and bass";
    EXPECT_EQ(programChannels, noteChannels) << "every playing channel chooses its instrument";
}

} // namespace
