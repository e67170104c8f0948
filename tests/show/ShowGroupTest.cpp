// SPDX-License-Identifier: GPL-3.0-or-later
// Shows played together on several monitors (every screen): each its own
// slide, dealt in the album's order; all change together, the transitions
// only once every show has its slide; a show that ends is waited for no
// more.
#include "platform/core/Random.h"
#include "platform/raster/Canvas.h"
#include "show/ShowGroup.h"
#include "show/ShowHost.h"
#include "tests/support/AlbumFile.h"
#include "tests/support/JpegFixture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lf {
namespace {

// Photo i is one flat colour, far from the others'.
uint32_t PhotoColour(int i) { return RGB(uint8_t(20 + 40 * i), uint8_t(230 - 40 * i), uint8_t(i % 2 ? 210 : 30)); }

bool Near(uint32_t a, uint32_t b)
{
    return std::abs(RedOf(a) - RedOf(b)) <= 3 && std::abs(GreenOf(a) - GreenOf(b)) <= 3 &&
           std::abs(BlueOf(a) - BlueOf(b)) <= 3;
}

// Which photo a bitmap shows at its centre, or -1.
int Shown(const TBitmap& b)
{
    if (b.Empty())
        return -1;
    const uint32_t c = b.Pixel(b.Width() / 2, b.Height() / 2);
    for (int i = 0; i < 6; ++i)
        if (Near(c, PhotoColour(i)))
            return i;
    return -1;
}

// A monitor of its own size that shows nothing anywhere.
class TMonitor : public TShowHost {
public:
    TMonitor(int32_t width, int32_t height) : FWidth(width), FHeight(height) {}
    using TShowHost::MakeShow;
    int32_t SurfaceWidth() const override { return FWidth; }
    int32_t SurfaceHeight() const override { return FHeight; }
    // What the frame shows now.
    int Showing()
    {
        TCanvasLock lock(Show()->Frame().Canvas());
        return ::lf::Shown(Show()->Frame());
    }
    // The photo the browser holds now (-1: none, while it loads).
    int Holding()
    {
        TBitmap photo;
        Show()->Browser().AssignPhotoTo(&photo);
        return ::lf::Shown(photo);
    }

protected:
    void PresentArea(TBitmap&, const TRegion&) override {}

private:
    int32_t FWidth, FHeight;
};

class ShowGroup : public ::testing::Test {
protected:
    // Photos of Sizes (flat colours), the effect list Effects, forward.
    std::string Album(const std::vector<std::pair<int32_t, int32_t>>& sizes, std::vector<uint8_t> effects = {})
    {
        test::TTestAlbum album;
        for (size_t i = 0; i < sizes.size(); ++i) {
            const uint32_t c = PhotoColour(int(i));
            album.Photos.push_back(test::EncodeJpeg({.Width = sizes[i].first, .Height = sizes[i].second}, RedOf(c),
                                                    GreenOf(c), BlueOf(c)));
        }
        album.Effects = std::move(effects);
        const std::string path = FFolder.File("album" + std::to_string(++FAlbums));
        test::WriteAlbumFile(path, {'E', 'L', 'F'}, album);
        return path;
    }

    // Monitors of Sizes playing Album as one group (the first monitor's
    // size makes the group's slides).
    void Play(const std::string& album, const std::vector<std::pair<int32_t, int32_t>>& sizes)
    {
        FGroup = std::make_unique<TShowGroup>(album, FSettings, sizes[0].first, sizes[0].second);
        for (auto [w, h] : sizes) {
            FMonitors.push_back(std::make_unique<TMonitor>(w, h));
            ASSERT_TRUE(FMonitors.back()->MakeShow(album, FSettings, TShowMusic::Silent));
            FMonitors.back()->Show()->JoinGroup(*FGroup);
            FMonitors.back()->Show()->Paint();
        }
    }

    // One slide change of every monitor, each on a pacing thread of its own.
    void ChangeAll()
    {
        std::vector<std::thread> pacing;
        for (auto& m : FMonitors)
            pacing.emplace_back([&m] { m->Show()->NextSlide(); });
        for (auto& t : pacing)
            t.join();
    }

    std::vector<int> Showing()
    {
        std::vector<int> shown;
        for (auto& m : FMonitors)
            shown.push_back(m->Showing());
        return shown;
    }

    void TearDown() override
    {
        FMonitors.clear(); // the shows go before their group
        FGroup.reset();
    }

    test::TTempFolder FFolder{"lf-group"};
    int FAlbums = 0;
    TShowSettings FSettings{.EffectSeq = 1, .PhotoSeq = 1, .EffectDelay = 2, .PhotoDelay = 1000, .PlaySound = false};
    std::unique_ptr<TShowGroup> FGroup;
    std::vector<std::unique_ptr<TMonitor>> FMonitors;
};

TEST_F(ShowGroup, DealsTheNextSlidesInTurnEachAtItsOwnSize)
{
    Play(Album({{32, 24}, {32, 24}, {24, 32}, {32, 24}, {40, 30}}), {{64, 48}, {48, 64}, {80, 40}});
    EXPECT_EQ(Showing(), (std::vector<int>{0, 1, 2}));
    ChangeAll();
    EXPECT_EQ(Showing(), (std::vector<int>{3, 4, 0}));
    ChangeAll();
    EXPECT_EQ(Showing(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(FMonitors[1]->Show()->Frame().Width(), 48);
    EXPECT_EQ(FMonitors[2]->Show()->Frame().Height(), 40);
}

// The random order draws again what it dealt already in the round, so two
// monitors never show one photo at once while the album has two.
TEST_F(ShowGroup, RandomDrawsNeverShowOnePhotoTwiceAtOnce)
{
    FSettings.PhotoSeq = 0;
    Play(Album({{32, 24}, {32, 24}, {32, 24}}), {{64, 48}, {64, 48}});
    TFixedSeed seed(4242);
    for (int round = 0; round < 12; ++round) {
        ChangeAll();
        const std::vector<int> shown = Showing();
        ASSERT_NE(shown[0], -1);
        EXPECT_NE(shown[0], shown[1]) << "round " << round;
    }
}

// No transition starts before every monitor holds its new slide: the first
// frame of the quick one's finds the slow one's photo loaded (while it
// loads, it holds none).
TEST_F(ShowGroup, TransitionsStartOnceEveryShowHasItsSlide)
{
    Play(Album({{32, 24}, {32, 24}, {32, 24}, {3000, 2000}}, {5}), {{64, 48}, {64, 48}});
    std::mutex seen;
    int slowHeld = -2;
    TMonitor& slow = *FMonitors[1];
    FMonitors[0]->Show()->OnFrame = [&](const TBitmap&, int progress) {
        std::lock_guard lock(seen);
        if (progress >= 0 && slowHeld == -2)
            slowHeld = slow.Holding();
    };
    ChangeAll();
    FMonitors[0]->Show()->OnFrame = nullptr;
    EXPECT_EQ(slowHeld, 3);
    EXPECT_EQ(Showing(), (std::vector<int>{2, 3}));
}

// A monitor whose show ends while the others wait for it holds them no more.
TEST_F(ShowGroup, AShowThatEndsIsWaitedForNoMore)
{
    Play(Album({{32, 24}, {32, 24}, {32, 24}}), {{64, 48}, {64, 48}});
    std::thread pacing([&] { FMonitors[0]->Show()->NextSlide(); });
    FMonitors[1]->Show()->Close();
    pacing.join();
    EXPECT_EQ(FMonitors[0]->Showing(), 2);
}

} // namespace
} // namespace lf
