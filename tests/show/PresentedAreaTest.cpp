// SPDX-License-Identifier: GPL-3.0-or-later
// Each surface presents exactly what changed (tests/support/PresentCheck.h).
// What a surface presented is taken where it leaves our hands:
// the rectangles the X11 window sends to the server (TX11Window::OnSent),
// the region Qt repaints the widget with (its paint events).
#include "platform/raster/Canvas.h"
#include "platform/threads/MessagePump.h"
#include "platform/x11/X11Window.h"
#include "surfaces/qt/ShowWidget.h"
#include "surfaces/x11/HostedShow.h"
#include "tests/support/PaintedArea.h"
#include "tests/support/PresentCheck.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XvfbServer.h"

#include <QCoreApplication>
#include <QPaintEvent>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace lf {
namespace {

constexpr int32_t W = 160, H = 120;

class PresentedArea : public ::testing::Test {
protected:
    void SetUp() override
    {
        FAlbum = FFolder.File("album");
        test::WritePresentAlbum(FAlbum, W, H);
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
    test::TPresentCheck FCheck{W, H};
};

TEST_F(PresentedArea, WidgetRepaintsExactlyWhatChanged)
{
    TShowWidget widget;
    widget.resize(W, H);
    widget.show();
    ASSERT_EQ(widget.devicePixelRatioF(), 1.0);
    ASSERT_TRUE(widget.Play(FAlbum, FSettings));
    test::TPaintedArea paints(FCheck);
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
