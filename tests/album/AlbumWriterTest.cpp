// SPDX-License-Identifier: GPL-3.0-or-later
#include "album/AlbumWriter.h"

#include <gtest/gtest.h>

using namespace lf;

namespace {

// Checks the arithmetic that lays an album's blocks behind an image, and the header built from it.
// LayoutAlbum turns the sizes of image, photos and music into offsets and a file size, or gives no
// value when a limit is passed. MakeAlbumHeader copies from that layout, so the layout must have
// succeeded first.
TEST(AlbumLayout, PlacesBlocksBackToBackFromTheImageSize)
{
    auto layout = LayoutAlbum(1000, {300, 0, 17}, 5619, "Name", "Maker");
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->Photos, (std::vector<TPhotoEntry>{{1000, 300}, {1300, 0}, {1300, 17}}));
    EXPECT_EQ(layout->MusicOffset, 1317u);
    EXPECT_EQ(layout->HeaderOffset, 1317u + 5619u);
    // After the 284-byte header come two texts of 4 bytes plus their characters (4 + 4 and 4 + 5),
    // three entries of 8 and a trailer of 8: 7269 in all.
    EXPECT_EQ(layout->FileSize, 1317 + 5619 + 284 + 4 + 4 + 4 + 5 + 3 * 8 + 8);

    auto silent = LayoutAlbum(1000, {300}, 0, "", "");
    ASSERT_TRUE(silent);
    // Without music the offset is 0, not the 1300 where music would have started.
    EXPECT_EQ(silent->MusicOffset, 0u);
    EXPECT_EQ(silent->HeaderOffset, 1300u);
}

// Every position must stay a signed 32-bit value: the last byte of the file
// may sit at 2^31 - 2, not further.
TEST(AlbumLayout, RefusesFilesPastTwoGigabytes)
{
    const int64_t tail = 284 + 8 + 8 + 8; // header, two empty texts, one entry, trailer
    const int64_t limit = MaxAlbumFileSize;
    EXPECT_TRUE(LayoutAlbum(limit - tail - 10, {10}, 0, "", ""));
    EXPECT_FALSE(LayoutAlbum(limit - tail - 9, {10}, 0, "", ""));
    EXPECT_FALSE(LayoutAlbum(limit - tail - 10, {10}, 0, "x", ""));
    EXPECT_FALSE(LayoutAlbum(0, {limit, 1}, 0, "", ""));
    EXPECT_FALSE(LayoutAlbum(0, {}, int64_t(1) << 40, "", ""));
    // 2^62 + 2^62 overflows int64_t, so a check made only on the finished sum would come too late.
    EXPECT_FALSE(LayoutAlbum(int64_t(1) << 62, {int64_t(1) << 62}, 0, "", ""));
    EXPECT_TRUE(LayoutAlbum(0, std::vector<int64_t>(MaxPhotoCount, 1), 0, "", ""));
    EXPECT_FALSE(LayoutAlbum(0, std::vector<int64_t>(MaxPhotoCount + 1, 1), 0, "", ""));
}

TEST(AlbumLayout, HeaderTakesCountsAndOffsetsFromTheLayout)
{
    auto layout = LayoutAlbum(64, {10, 20}, 30, "", "");
    ASSERT_TRUE(layout);
    TAlbumHeader h = MakeAlbumHeader(*layout, 30, ".mid", 2, 0, {5, 0, 35}, 4000);
    EXPECT_EQ(h.PhotoCount, 2);
    EXPECT_EQ(h.MusicOffset, 94u);
    EXPECT_EQ(h.MusicSize, 30u);
    EXPECT_EQ(MusicExtText(h), ".mid");
    EXPECT_EQ(h.PhotoOrder, 2);
    EXPECT_EQ(h.EffectOrder, 0);
    EXPECT_EQ(h.HeaderValue, 4000);
    // The count is the length of the list given: the 0 in its middle counts too.
    EXPECT_EQ(h.EffectCount, 3);
    EXPECT_EQ(h.EffectList[2], 35);
    EXPECT_EQ(h.EffectList[3], 0);

    // Without music the extension stays empty, whatever was given.
    auto silent = LayoutAlbum(64, {10}, 0, "", "");
    EXPECT_EQ(MusicExtText(MakeAlbumHeader(*silent, 0, ".mid", 1, 1, {}, 0)), "");
}

} // namespace
