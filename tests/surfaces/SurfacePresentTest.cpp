// SPDX-License-Identifier: GPL-3.0-or-later
// The full-screen surfaces present exactly what changed
// (tests/support/PresentCheck.h), each on its own window system: the X11
// show window on an Xvfb, the layer-shell show and the full-screen windows
// on a headless sway. What a surface presented is taken where it leaves
// our hands: the rectangles the frame window sends to the X server
// (TX11Window::OnSent), the damage of each commit of the layer surface
// (TLayerShow::OnCommitted), the region Qt repaints the full-screen window
// with (its paint events). Each case makes its Qt application on its
// window system's platform once that system runs.
#include "platform/threads/MessagePump.h"
#include "platform/wayland/Damage.h"
#include "platform/x11/X11Window.h"
#include "surfaces/wayland/FullScreenShow.h"
#include "surfaces/wayland/LayerShow.h"
#include "surfaces/x11/ShowWindow.h"
#include "tests/player/SwaySupport.h"
#include "tests/support/PaintedArea.h"
#include "tests/support/PresentCheck.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XvfbServer.h"

#include <QApplication>
#include <QPaintEvent>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace lf {
namespace {

using namespace std::chrono_literals;

// A Qt application on Platform for the length of a case.
class TApplication {
public:
    explicit TApplication(const char* platform) : FPlatform("QT_QPA_PLATFORM", platform) {}

private:
    test::TScopedEnv FPlatform;
    int FArgc = 1;
    char FName[16] = "surface_tests";
    char* FArgv[2] = {FName, nullptr};
    QApplication FApp{FArgc, FArgv};
};

// The variables of a sway's clients, for the length of a case.
class TSwayClient {
public:
    explicit TSwayClient(const test::TSway& sway)
    {
        for (const auto& [name, value] : sway.Env())
            FEnv.push_back(std::make_unique<test::TScopedEnv>(name, value));
        FEnv.push_back(std::make_unique<test::TScopedEnv>("DISPLAY", std::nullopt));
        // No EGL for our Qt windows: their pixels are painted by the CPU.
        FEnv.push_back(std::make_unique<test::TScopedEnv>("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "none"));
    }

private:
    std::vector<std::unique_ptr<test::TScopedEnv>> FEnv;
};

class SurfacePresent : public ::testing::Test {
protected:
    void SetUp() override
    {
        FSettings.PhotoDelay = 1000; // the test plays the slides
        FSettings.EffectDelay = 1;
        FSettings.PlaySound = false;
    }

    // The album for a surface of Width x Height.
    void Prepare(int32_t width, int32_t height)
    {
        FWidth = width;
        FHeight = height;
        FAlbum = FFolder.File("album");
        test::WritePresentAlbum(FAlbum, width, height);
        FCheck = std::make_unique<test::TPresentCheck>(width, height);
    }

    // A sway for the Wayland cases; skips the case where it cannot run.
    bool StartSway()
    {
        for (const char* program : {"sway", "swaymsg", "wtype"})
            if (!test::HaveProgram(program)) {
                FSkip = std::string(program) + " is not installed";
                return false;
            }
        FSway = std::make_unique<test::TSway>("");
        FClient = std::make_unique<TSwayClient>(*FSway);
        return true;
    }

    // One slide change to settle whatever the window system asked to be
    // painted as the surface came up, then four (every effect, to black and
    // back) checked, on the test's thread, which is also the GUI thread:
    // between frames it serves Qt's events as the show's GUI thread does.
    // AtSteps: the surface presents each step before the next is drawn.
    void Play(TShow& show, bool atSteps)
    {
        ASSERT_EQ(show.Frame().Width(), FWidth);
        ASSERT_EQ(show.Frame().Height(), FHeight);
        SetMessagePump([] { QCoreApplication::processEvents(); });
        show.NextSlide();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        FCheck->Start(show.Frame(), atSteps);
        show.OnFrame = [this](const TBitmap& frame, int progress) { FCheck->Step(frame, progress); };
        for (int i = 0; i < 4; ++i)
            show.NextSlide();
        // A commit may wait for the compositor to hand a buffer back.
        if (!atSteps) {
            EXPECT_TRUE(test::PumpUntil([this] { return !FCheck->Pending(); }, 10s)) << "the last step never presented";
        }
        show.OnFrame = nullptr;
        SetMessagePump(nullptr);
        FCheck->Evaluate();
        EXPECT_EQ(FCheck->Steps(), 4 * 2 * 25);
        EXPECT_GT(FCheck->ChangedTotal(), int64_t(4 * 2) * FWidth * FHeight * 9 / 10);
        EXPECT_EQ(FCheck->Missed(), 0) << "changed pixels never presented";
        EXPECT_EQ(FCheck->Extra(), 0) << "pixels presented that did not change";
    }

    test::TTempFolder FFolder{"lumenfold-surface-present"};
    std::string FAlbum;
    TShowSettings FSettings;
    int32_t FWidth = 0, FHeight = 0;
    std::unique_ptr<test::TPresentCheck> FCheck;
    std::string FSkip;
    std::unique_ptr<test::TSway> FSway;
    std::unique_ptr<TSwayClient> FClient;
};

TEST_F(SurfacePresent, X11ShowWindowSendsExactlyWhatChanged)
{
    test::TXvfbServer server("320x240x24");
    ASSERT_TRUE(server.Running());
    test::TScopedEnv display("DISPLAY", server.Display());
    TApplication app("xcb");
    Prepare(320, 240);
    TfmMain window(FAlbum, FSettings);
    ASSERT_TRUE(window.Valid());
    ASSERT_NE(window.FrameWindow(), nullptr) << "no frame window of its own on X11";
    window.FrameWindow()->OnSent = [this](const TRect& r) { FCheck->Presented(r); };
    window.Open();
    // The show starts once it holds the keyboard, in the frame window.
    ASSERT_TRUE(test::PumpUntil([&window] { return window.PresentsWhereDrawn(); }, 10s));
    Play(*window.Show(), true);
    window.EndShow();
}

TEST_F(SurfacePresent, LayerShellShowDamagesExactlyWhatChanged)
{
    if (!StartSway())
        GTEST_SKIP() << FSkip;
    ASSERT_EQ(FSway->Error(), "");
    TApplication app("wayland");
    Prepare(800, 600); // the output's size
    TLayerShow show;
    ASSERT_TRUE(show.Available()) << "no layer shell on sway";
    show.OnCommitted = [this](const TDamage& damage) {
        damage.ForEach([this](const TRect& r) { FCheck->Presented(r); });
        FCheck->Evaluate();
    };
    show.Play(FAlbum, FSettings);
    ASSERT_TRUE(show.Valid());
    Play(*show.Show(), false);
    show.EndShow();
}

TEST_F(SurfacePresent, WaylandFullScreenWindowRepaintsExactlyWhatChanged)
{
    if (!StartSway())
        GTEST_SKIP() << FSkip;
    ASSERT_EQ(FSway->Error(), "");
    TApplication app("wayland");
    Prepare(800, 600); // the output's size
    TFullScreenShow window(FAlbum, FSettings);
    ASSERT_TRUE(window.Valid());
    test::TPaintedArea paints(*FCheck);
    window.installEventFilter(&paints);
    window.Open();
    // The show starts with the window, at the size the compositor gives.
    ASSERT_TRUE(test::PumpUntil(
        [&window] {
            return window.isVisible() && window.Show()->Frame().Width() == 800 &&
                   window.Show()->Frame().Height() == 600 && window.size() == QSize(800, 600);
        },
        10s));
    Play(*window.Show(), false);
    window.removeEventFilter(&paints);
    window.EndShow();
}

} // namespace
} // namespace lf

int main(int argc, char** argv)
{
    // No person: error boxes close themselves. The application comes with
    // each case, on its window system.
    qputenv("LUMENFOLD_UNATTENDED", "1");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
