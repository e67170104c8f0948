// SPDX-License-Identifier: GPL-3.0-or-later
// Portrait pairs end to end: an album pairing two portraits, on a private
// X server. On a landscape screen the pair is one slide, side by side, each
// photo fitted into its half (proportions kept, never enlarged, centred:
// the rectangles worked out here), the first on the left; a portrait with
// no partner shows alone; on a portrait screen each photo of the pair
// shows alone.
#include "E2eSupport.h"

#include <gtest/gtest.h>

using namespace lf;
using namespace lf::test;
using namespace std::chrono_literals;

namespace {

// Photo i is one flat colour.
uint32_t Colour(int i) { return RGB(uint8_t(40 + 60 * i), uint8_t(200 - 50 * i), uint8_t(i % 2 ? 220 : 60)); }

struct TPlaced {
    int Photo;
    TRect Rect;
};

class PairsOnScreen : public TE2eTest {
protected:
    PairsOnScreen(int width, int height) : TE2eTest(width, height) {}

    // Photos 0 and 1 (portraits) a pair, 2 a portrait alone, 3 a landscape.
    std::string Album()
    {
        const std::pair<int32_t, int32_t> sizes[] = {{600, 900}, {450, 900}, {300, 600}, {1000, 450}};
        std::vector<std::vector<uint8_t>> photos;
        for (int i = 0; i < 4; ++i) {
            const uint32_t c = Colour(i);
            photos.push_back(
                EncodeJpeg({.Width = sizes[i].first, .Height = sizes[i].second}, RedOf(c), GreenOf(c), BlueOf(c)));
        }
        return PackAlbum(Dir, photos, {5}, {}, {.PairedWithNext = {1}});
    }

    // The screen holds exactly these photos at these rectangles, black
    // elsewhere.
    bool Shows(const std::vector<TPlaced>& placed)
    {
        TBitmap shot;
        if (!Screen->Grab(shot))
            return false;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                const uint32_t p = shot.Pixel(x, y);
                uint32_t want = 0;
                for (const TPlaced& at : placed)
                    if (x >= at.Rect.Left && x < at.Rect.Right && y >= at.Rect.Top && y < at.Rect.Bottom)
                        want = Colour(at.Photo);
                const bool near = std::abs(RedOf(p) - RedOf(want)) <= 6 && std::abs(GreenOf(p) - GreenOf(want)) <= 6 &&
                                  std::abs(BlueOf(p) - BlueOf(want)) <= 6;
                if (!near) {
                    Why = "pixel " + std::to_string(x) + "," + std::to_string(y);
                    return false;
                }
            }
        return true;
    }
    bool WaitShows(const std::vector<TPlaced>& placed)
    {
        return test::WaitFor([&] { return Shows(placed); }, 8s);
    }

    std::string Why;
};

class PairsOnALandscapeScreen : public PairsOnScreen {
protected:
    PairsOnALandscapeScreen() : PairsOnScreen(800, 450) {}
};

class PairsOnAPortraitScreen : public PairsOnScreen {
protected:
    PairsOnAPortraitScreen() : PairsOnScreen(450, 800) {}
};

} // namespace

// Halves of 400 x 450: 600 x 900 at half its size, 300 x 450, 50 from the
// left; 450 x 900 likewise 225 x 450, (400 - 225) / 2 = 87 into the right
// half. Alone, 300 x 600 takes three quarters: 225 x 450, 287 from the
// left; 1000 x 450 four fifths: 800 x 360, 45 from the top.
TEST_F(PairsOnALandscapeScreen, ShowsThePairSideBySideThenEachOtherSlideAlone)
{
    const std::string album = Album();
    WriteSettings(Dir, 1, 2);
    TPlayer player(album, {"/s"}, Server.Display(), Dir);
    EXPECT_TRUE(WaitShows({{0, {50, 0, 350, 450}}, {1, {487, 0, 712, 450}}})) << Why << "\n" << player.Stderr();
    EXPECT_TRUE(WaitShows({{2, {287, 0, 512, 450}}})) << "the lone portrait: " << Why;
    EXPECT_TRUE(WaitShows({{3, {0, 45, 800, 405}}})) << Why;
    EXPECT_TRUE(WaitShows({{0, {50, 0, 350, 450}}, {1, {487, 0, 712, 450}}})) << "the pair again: " << Why;
}

// 600 x 900 at three quarters (450 x 675, 62 from the top), then 450 x 900
// at eight ninths (400 x 800, 25 from the left): one photo at a time.
TEST_F(PairsOnAPortraitScreen, ShowsThePairsPhotosOneAtATime)
{
    const std::string album = Album();
    WriteSettings(Dir, 1, 2);
    TPlayer player(album, {"/s"}, Server.Display(), Dir);
    EXPECT_TRUE(WaitShows({{0, {0, 62, 450, 737}}})) << Why << "\n" << player.Stderr();
    EXPECT_TRUE(WaitShows({{1, {25, 0, 425, 800}}})) << Why;
}
