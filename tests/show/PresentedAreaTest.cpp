// SPDX-License-Identifier: GPL-3.0-or-later
// Each surface presents exactly what changed: over the slide changes of an
// album whose photos fill the surface and hold no black pixel, every pixel
// of every transition step changes from black to the photo or back, so the
// pixels a surface presents after a step must be exactly those in which
// the frame differs from the frame after the step before: none left out,
// none more. What a surface presented is taken where it leaves our hands:
// the rectangles the X11 window sends to the server (TX11Window::OnSent),
// the region Qt repaints the widget with (its paint events).
#include "platform/raster/Canvas.h"
#include "platform/threads/MessagePump.h"
#include "platform/x11/X11Window.h"
#include "surfaces/qt/ShowWidget.h"
#include "surfaces/x11/HostedShow.h"
#include "tests/support/AlbumFile.h"
#include "tests/support/JpegFixture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XvfbServer.h"

#include <QCoreApplication>
#include <QPaintEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace lf {
namespace {

constexpr int32_t W = 160, H = 120;

// What a surface was shown: the pixels that changed in the show's frame
// at each transition step, and the pixels the surface presented. At each
// present's end (the next step for a surface that presents right after
// each step, each paint for Qt's, which may take several steps at once) the
// two since the last such point must be the same.
class TPresentCheck {
public:
    // The frame as the show hands it after each step (OnFrame, under the
    // frame's lock).
    void Step(const TBitmap& frame, int progress)
    {
        if (progress < 0 || FLast.empty())
            return;
        if (FAtSteps)
            Evaluate();
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                const size_t i = size_t(y) * W + x;
                if (FLast[i] != frame.Pixel(x, y)) {
                    FChanged[i] = 1;
                    FLast[i] = frame.Pixel(x, y);
                }
            }
        ++FSteps;
    }
    // A rectangle the surface presented.
    void Presented(const TRect& r)
    {
        if (FLast.empty())
            return; // before the first step
        const TRect c = ClampTo(r, W, H);
        for (int32_t y = c.Top; y < c.Bottom; ++y)
            for (int32_t x = c.Left; x < c.Right; ++x)
                FPresented[size_t(y) * W + x] = 1;
    }
    // The frame before the first step (the photo shown at the start);
    // AtSteps: the surface presents each step before the next is drawn.
    void Start(TBitmap& frame, bool atSteps)
    {
        FAtSteps = atSteps;
        TCanvasLock lock(frame.Canvas());
        FLast.resize(size_t(W) * H);
        FChanged.assign(FLast.size(), 0);
        FPresented.assign(FLast.size(), 0);
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                FLast[size_t(y) * W + x] = frame.Pixel(x, y);
    }
    // The end of a present: what changed since the last one against what
    // was presented since.
    void Evaluate()
    {
        for (size_t i = 0; i < FChanged.size(); ++i) {
            FMissed += FChanged[i] && !FPresented[i];
            FExtra += !FChanged[i] && FPresented[i];
            FChangedTotal += FChanged[i];
        }
        std::fill(FChanged.begin(), FChanged.end(), 0);
        std::fill(FPresented.begin(), FPresented.end(), 0);
    }

    int Steps() const { return FSteps; }
    int64_t Missed() const { return FMissed; }
    int64_t Extra() const { return FExtra; }
    int64_t ChangedTotal() const { return FChangedTotal; }

private:
    bool FAtSteps = true;
    std::vector<uint32_t> FLast;
    std::vector<uint8_t> FChanged, FPresented;
    int FSteps = 0;
    int64_t FMissed = 0, FExtra = 0, FChangedTotal = 0;
};

class PresentedArea : public ::testing::Test {
protected:
    void SetUp() override
    {
        FAlbum = FFolder.File("album");
        test::TTestAlbum album;
        // Photos of the surface's size, far from black everywhere.
        for (int k = 0; k < 3; ++k)
            album.Photos.push_back(test::EncodeJpeg({.Width = W, .Height = H}, [k](int32_t y, uint8_t* rgb) {
                for (int32_t x = 0; x < W; ++x) {
                    rgb[3 * x] = uint8_t(60 + (x * 3 + k * 40) % 150);
                    rgb[3 * x + 1] = uint8_t(70 + (y * 2 + x) % 140);
                    rgb[3 * x + 2] = uint8_t(80 + (k * 50 + y) % 120);
                }
            }));
        // A band effect drawn in place, a column effect, a grid of strips
        // and a random dissolve.
        album.Effects = {8, 16, 18, 31};
        album.PhotoOrder = album.EffectOrder = 1; // forward
        test::WriteAlbumFile(FAlbum, {'E', 'L', 'F'}, album);
        FSettings.PhotoDelay = 1000; // the test plays the slides
        FSettings.EffectDelay = 1;
        FSettings.PlaySound = false;
    }

    // Plays four slide changes (every effect, to black and back) on the
    // test's thread.
    void Play(TShow& show, bool presentsAtSteps)
    {
        // Whatever the window system asked to be painted first is done.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        FCheck.Start(show.Frame(), presentsAtSteps);
        show.OnFrame = [this](const TBitmap& frame, int progress) { FCheck.Step(frame, progress); };
        for (int i = 0; i < 4; ++i)
            show.NextSlide();
        QCoreApplication::processEvents();
        show.OnFrame = nullptr;
        FCheck.Evaluate();
    }

    void Expect()
    {
        EXPECT_EQ(FCheck.Steps(), 4 * 2 * 25);
        EXPECT_GT(FCheck.ChangedTotal(), int64_t(4 * 2) * W * H * 9 / 10);
        EXPECT_EQ(FCheck.Missed(), 0) << "changed pixels never presented";
        EXPECT_EQ(FCheck.Extra(), 0) << "pixels presented that did not change";
    }

    test::TTempFolder FFolder{"lumenfold-presented"};
    std::string FAlbum;
    TShowSettings FSettings;
    TPresentCheck FCheck;
};

TEST_F(PresentedArea, WidgetRepaintsExactlyWhatChanged)
{
    TShowWidget widget;
    widget.resize(W, H);
    widget.show();
    ASSERT_EQ(widget.devicePixelRatioF(), 1.0);
    ASSERT_TRUE(widget.Play(FAlbum, FSettings));
    struct TPaints : QObject {
        TPresentCheck& Check;
        explicit TPaints(TPresentCheck& check) : Check(check) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() != QEvent::Paint)
                return false;
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
                Check.Presented({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
            Check.Evaluate();
            return false;
        }
    } paints(FCheck);
    widget.installEventFilter(&paints);
    // Between frames the test's thread pumps Qt's events, as the show's GUI
    // thread does: the present queued by a frame comes before the next.
    SetMessagePump([] { QCoreApplication::processEvents(); });
    Play(*widget.Show(), false);
    SetMessagePump(nullptr);
    widget.removeEventFilter(&paints);
    Expect();
}

TEST_F(PresentedArea, HostedShowSendsExactlyWhatChanged)
{
    test::TXvfbServer server;
    ASSERT_TRUE(server.Running());
    test::TScopedEnv display("DISPLAY", server.Display().c_str());
    auto window = std::make_unique<TX11Window>(0, server.Display().c_str());
    TX11Window root(TX11Window::TRoot{}, server.Display().c_str());
    ASSERT_TRUE(window->CreateChild(root.Window(), {0, 0, W, H}));
    window->OnSent = [this](const TRect& r) { FCheck.Presented(r); };
    // The hosted show reads the settings file: short frames.
    test::TScopedEnv config("XDG_CONFIG_HOME", FFolder.Path());
    {
        std::FILE* f = std::fopen((FFolder.Path() + "/Lumenfold ScreenSaver.INI").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("[ScreenSaver]\nPhotoDelay=1000\nEffectDelay=1\n", f);
        std::fclose(f);
    }
    THostedShow hosted(std::move(window), FAlbum, TShowMusic::Silent);
    ASSERT_TRUE(hosted.Valid());
    ASSERT_TRUE(hosted.PresentsWhereDrawn());
    // The first photo, without the pacing thread: the test plays the slides.
    hosted.Show()->Paint();
    Play(*hosted.Show(), true);
    Expect();
}

} // namespace
} // namespace lf
