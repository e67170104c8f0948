// SPDX-License-Identifier: GPL-3.0-or-later
// One show engine, several surfaces: the same album with the same seed must
// give the same frames in an embedded widget as in the full-screen window,
// and each surface must get what the show drew.
#include "platform/core/Random.h"
#include "platform/raster/Canvas.h"
#include "surfaces/x11/ShowWindow.h"
#include "surfaces/qt/ShowWidget.h"
#include "tests/support/AlbumFile.h"
#include "tests/support/FrameChecksum.h"
#include "tests/support/JpegFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitFor.h"

#include <QApplication>
#include <QImage>
#include <QScreen>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lf {
namespace {

// Progress and a checksum of the whole frame, for the last drawing of each
// transition step.
struct TStep {
    int Progress;
    uint64_t Sum;
    bool operator==(const TStep&) const = default;
};

class ShowSurfaces : public ::testing::Test {
protected:
    void SetUp() override
    {
        FAlbum = FFolder.File("album");
        test::TTestAlbum album;
        // A landscape, a portrait and a small photo: fitted, centred and
        // shown at its own size.
        const std::pair<int, int> sizes[] = {{640, 400}, {300, 500}, {120, 90}};
        for (auto [w, h] : sizes)
            album.Photos.push_back(test::EncodeJpeg({.Width = w, .Height = h}, [w = w, h = h](int32_t y, uint8_t* rgb) {
                test::PhotoLikeRow(w, h, y, rgb);
            }));
        album.Effects = {1, 14, 27, 35};
        album.PhotoOrder = album.EffectOrder = 0; // random: the seed decides
        test::WriteAlbumFile(FAlbum, {'E', 'L', 'F'}, album);
        // The pacing thread must not step in: the test plays the slides.
        FSettings.PhotoDelay = 1000;
        FSettings.EffectDelay = 2;
        FSettings.PlaySound = false;
    }

    // Plays Slides slide changes of Show from seed 1234 and returns the
    // transition steps it drew.
    static std::vector<TStep> Play(TShow& show, int slides)
    {
        // Whatever the window system asked to be painted first is done.
        QCoreApplication::processEvents();
        std::vector<TStep> steps;
        show.OnFrame = [&steps](const TBitmap& frame, int progress) {
            if (progress < 0)
                return;
            if (!steps.empty() && steps.back().Progress == progress)
                steps.pop_back();
            steps.push_back({progress, test::FrameChecksum(frame)});
        };
        TAlbumBrowser::ResetEffectCursor();
        SetRandSeed(1234);
        for (int i = 0; i < slides; ++i)
            show.NextSlide();
        show.OnFrame = nullptr;
        return steps;
    }

    static QSize ScreenSize()
    {
        QScreen* s = QGuiApplication::primaryScreen();
        return s->geometry().size() * s->devicePixelRatio();
    }

    test::TTempFolder FFolder{"lumenfold-surfaces"};
    std::string FAlbum;
    TShowSettings FSettings;
};

TEST_F(ShowSurfaces, WidgetDrawsTheFullScreenWindowsFramesForTheSameSeed)
{
    const QSize size = ScreenSize();
    std::vector<TStep> inWindow, inWidget;
    {
        TfmMain window(FAlbum, FSettings);
        ASSERT_TRUE(window.Valid());
        window.show();
        inWindow = Play(*window.Show(), 4);
        window.EndShow();
    }
    {
        TShowWidget widget;
        widget.resize(size / widget.devicePixelRatioF());
        widget.show();
        ASSERT_TRUE(widget.Play(FAlbum, FSettings));
        ASSERT_EQ(widget.Show()->Frame().Width(), size.width());
        inWidget = Play(*widget.Show(), 4);
    }
    // Two transitions a change (to black, then to the photo), each drawing
    // its steps from 4 % to 100 % (at 0 % nothing has changed yet).
    ASSERT_EQ(inWindow.size(), 4u * 2u * 25u);
    EXPECT_EQ(inWidget, inWindow);
}

TEST_F(ShowSurfaces, WidgetShowsEachSlideWholeAndRefitsToItsNewSize)
{
    TShowWidget widget;
    widget.resize(320, 240);
    widget.show();
    ASSERT_TRUE(widget.Play(FAlbum, FSettings));
    TShow& show = *widget.Show();
    auto matchesPhoto = [&show] {
        TBitmap photo;
        show.Browser().AssignPhotoTo(&photo);
        TCanvasLock lock(show.Frame().Canvas());
        return photo.Width() == show.Frame().Width() && photo.Height() == show.Frame().Height() &&
               test::FrameChecksum(photo) == test::FrameChecksum(show.Frame());
    };
    Play(show, 1);
    EXPECT_TRUE(matchesPhoto());
    // What the widget shows is the frame: every present reached it.
    QCoreApplication::processEvents();
    QImage shown = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.width(), 320);
    {
        TCanvasLock lock(show.Frame().Canvas());
        for (int y = 0; y < 240; y += 7)
            for (int x = 0; x < 320; x += 5)
                ASSERT_EQ(shown.pixel(x, y) & 0xFFFFFF, show.Frame().Pixel(x, y)) << x << "," << y;
    }

    // A new size: the frame follows at once, the photo once the pacing
    // thread has refitted it (it looks between slides, every 100 ms; the
    // test must not refit on this thread while that one runs).
    widget.resize(200, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(show.Frame().Width(), 200);
    EXPECT_EQ(show.Frame().Height(), 300);
    EXPECT_TRUE(test::WaitFor(matchesPhoto, std::chrono::seconds(10)));
    Play(show, 1);
    EXPECT_TRUE(matchesPhoto());
}

} // namespace
} // namespace lf
