// SPDX-License-Identifier: GPL-3.0-or-later
// Pause and next, for a preview's buttons: a paused show keeps its slide as
// long as it stays paused, and next brings one slide change, paused or not.
#include "surfaces/qt/ShowWidget.h"
#include "tests/support/AlbumFile.h"
#include "tests/support/JpegFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

#include <atomic>

namespace lf {
namespace {

using namespace std::chrono_literals;

TEST(ShowPause, PausedShowHoldsItsSlideAndNextChangesIt)
{
    test::TTempFolder folder{"lumenfold-pause"};
    const std::string file = folder.File("album");
    test::TTestAlbum album;
    for (uint8_t grey : {40, 200})
        album.Photos.push_back(test::EncodeJpeg({.Width = 64, .Height = 48}, grey, grey, grey));
    album.Effects = {1};
    test::WriteAlbumFile(file, {'E', 'L', 'F'}, album);
    TShowSettings settings;
    settings.PhotoDelay = 1; // one second between slides while playing
    settings.EffectDelay = 1;
    settings.PlaySound = false;

    TShowWidget widget;
    widget.resize(64, 48);
    widget.show();
    ASSERT_TRUE(widget.Play(file, settings));
    TShow& show = *widget.Show();
    // Each slide change is two transitions (to black, then to the photo);
    // counted by their last step.
    std::atomic<int> finished{0};
    show.OnFrame = [&](const TBitmap&, int progress) {
        if (progress == 100)
            ++finished;
    };
    show.SetPaused(true);
    EXPECT_TRUE(show.Paused());

    show.SkipToNext();
    ASSERT_TRUE(test::PumpUntil([&] { return finished == 2 && !show.TransitionRunning(); }, 10s))
        << "next changes the slide while paused";
    EXPECT_EQ(widget.Show()->Browser().GetPhotoIndex(), 1);
    // Three photo delays with no change: the count stands still.
    test::PumpUntil([] { return false; }, 3s);
    EXPECT_EQ(finished, 2) << "a paused show changed its slide by itself";

    show.SetPaused(false);
    EXPECT_TRUE(test::PumpUntil([&] { return finished == 4; }, 10s)) << "playing again, the next slide comes by itself";
    show.OnFrame = nullptr;
    widget.Stop();
}

} // namespace
} // namespace lf
