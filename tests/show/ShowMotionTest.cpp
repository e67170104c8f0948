// SPDX-License-Identifier: GPL-3.0-or-later
// The gentle motion in the show's frame, drawn from the rest time alone:
// at three times the frame is the part of the slide (fitted 6 % larger)
// that the pan has reached; a slide change brings the next slide in at its
// pan's start; an album that does not ask for motion never moves.
#include "album/Pan.h"
#include "album/PhotoFit.h"
#include "platform/raster/Canvas.h"
#include "platform/raster/JpegImage.h"
#include "show/ShowHost.h"
#include "tests/support/AlbumFile.h"
#include "tests/support/JpegFixture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lf {
namespace {

constexpr int32_t ViewWidth = 200, ViewHeight = 150;

class TSurface : public TShowHost {
public:
    using TShowHost::MakeShow;
    int32_t SurfaceWidth() const override { return ViewWidth; }
    int32_t SurfaceHeight() const override { return ViewHeight; }

protected:
    void PresentArea(TBitmap&, const TRegion&) override {}
};

class ShowMotion : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (auto [w, h] : {std::pair{640, 480}, std::pair{300, 500}})
            FPhotos.push_back(test::EncodeJpeg({.Width = w, .Height = h}, [w = w, h = h](int32_t y, uint8_t* rgb) {
                test::PhotoLikeRow(w, h, y, rgb);
            }));
    }

    std::string Album(const TPresentation& presentation)
    {
        const std::string path = FFolder.File("album" + std::to_string(++FAlbums));
        test::WriteAlbumFile(path, {'E', 'L', 'F'}, {.Photos = FPhotos, .Effects = {5}, .Presentation = presentation});
        return path;
    }

    // Photo Index fitted into the slide of the view, and its pan.
    void Slide(int index, TInterest interest, TBitmap& slide, TPan& pan)
    {
        const TPanPoint size = MotionSlideSize(ViewWidth, ViewHeight);
        TJpegImage photo(FPhotos[size_t(index)].data(), FPhotos[size_t(index)].size());
        slide.SetSize(size.X, size.Y);
        FitPhoto(photo, slide);
        pan = PlanPan(size.X, size.Y, ViewWidth, ViewHeight, FitRect(photo.Width(), photo.Height(), size.X, size.Y),
                      interest);
    }

    // The frame is Slide's part with its corner at At (first difference
    // said otherwise).
    static testing::AssertionResult FrameIs(TShow& show, const TBitmap& slide, TPanPoint at)
    {
        TBitmap& frame = show.Frame();
        TCanvasLock lock(frame.Canvas());
        for (int32_t y = 0; y < ViewHeight; ++y)
            for (int32_t x = 0; x < ViewWidth; ++x)
                if (frame.Pixel(x, y) != slide.Pixel(at.X + x, at.Y + y))
                    return testing::AssertionFailure()
                           << "at offset " << at.X << "," << at.Y << ": pixel " << x << "," << y << " differs";
        return testing::AssertionSuccess();
    }

    test::TTempFolder FFolder{"lf-motion"};
    int FAlbums = 0;
    std::vector<std::vector<uint8_t>> FPhotos;
    TShowSettings FSettings{.EffectSeq = 1, .PhotoSeq = 1, .EffectDelay = 2, .PhotoDelay = 1000, .PlaySound = false};
};

TEST_F(ShowMotion, TheFrameIsThePartThePanHasReachedAtEachRestTime)
{
    const TInterest interest{9000, 50000}; // left of the middle, low
    TSurface surface;
    ASSERT_TRUE(surface.MakeShow(Album({.Motion = true, .Interest = {interest}}), FSettings, TShowMusic::Silent));
    TShow& show = *surface.Show();
    show.Paint();
    TBitmap slide;
    TPan pan;
    Slide(0, interest, slide, pan);
    ASSERT_NE(pan.From, pan.To) << "a pan to see";
    for (int32_t rest : {0, 7 * MotionMsPerPixel, 60 * MotionMsPerPixel}) {
        show.Rest(rest);
        EXPECT_TRUE(FrameIs(show, slide, PanOffset(pan, rest))) << rest << " ms";
    }
    // The next slide comes in through its transitions at its own start.
    show.NextSlide();
    Slide(1, {}, slide, pan);
    EXPECT_TRUE(FrameIs(show, slide, pan.From));
    show.Rest(3 * MotionMsPerPixel);
    EXPECT_TRUE(FrameIs(show, slide, PanOffset(pan, 3 * MotionMsPerPixel)));
}

TEST_F(ShowMotion, IsOffByDefault)
{
    TSurface surface;
    ASSERT_TRUE(surface.MakeShow(Album({}), FSettings, TShowMusic::Silent));
    TShow& show = *surface.Show();
    show.Paint();
    TBitmap fitted(ViewWidth, ViewHeight);
    TJpegImage photo(FPhotos[0].data(), FPhotos[0].size());
    FitPhoto(photo, fitted);
    show.Rest(60 * MotionMsPerPixel);
    EXPECT_TRUE(FrameIs(show, fitted, {0, 0}));
}

} // namespace
} // namespace lf
