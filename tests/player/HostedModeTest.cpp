// SPDX-License-Identifier: GPL-3.0-or-later
// The hosted show end to end: the real player drawing into another client's
// window (as under an X11 screen-saver daemon) on a private X server.
#include "E2eSupport.h"

#include <gtest/gtest.h>

using namespace lf;
using namespace lf::test;
using namespace std::chrono_literals;

namespace {

class HostedMode : public TE2eTest {
protected:
    HostedMode() : TE2eTest(800, 600) {}
    void SetUp() override
    {
        TE2eTest::SetUp();
        if (HasFatalFailure())
            return;
        AlbumPath = PackAlbum(Dir, {TestPhoto(0, 1000, 700), TestPhoto(1, 600, 900), TestPhoto(2, 400, 300)}, {5});
    }

    std::unique_ptr<TPlayer> Start(const std::vector<std::string>& args, int photoDelay = 1,
                                   const std::vector<std::pair<std::string, std::string>>& env = {},
                                   int effectDelay = 2)
    {
        WriteSettings(Dir, photoDelay, effectDelay);
        return std::make_unique<TPlayer>(AlbumPath, args, Server.Display(), Dir, env);
    }
    std::unique_ptr<TBitmap> Fitted(int32_t w, int32_t h, int index)
    {
        auto b = std::make_unique<TBitmap>();
        FittedPhoto(AlbumPath, w, h, index, *b);
        return b;
    }

    std::string AlbumPath;
};

} // namespace

// The whole show in the window: photos fitted to it, the change through
// black, no end on input, and a prompt clean end on SIGTERM.
TEST_F(HostedMode, PlaysTheShowInTheWindowUntilTerminated)
{
    uint32_t host = Screen->MakeWindow(400, 300);
    auto fitted0 = Fitted(400, 300, 0), fitted1 = Fitted(400, 300, 1);
    const TBitmap &photo0 = *fitted0, &photo1 = *fitted1;
    // 60 ms frames: black stays on for a frame or two, long enough to be
    // seen by a slow (sanitized) test.
    auto player = Start({"--root", "--window-id", HexId(host)}, 1, {}, 6);
    ASSERT_TRUE(WaitFor(host, photo0, 5s)) << player->Stderr();

    // Input is the host's business: neither a key nor a pointer move ends it.
    Xdotool(Server.Display(), "mousemove 10 10");
    Xdotool(Server.Display(), "mousemove 300 200");
    Xdotool(Server.Display(), "key a");

    bool sawBlack = false, sawPhoto1 = false;
    TBitmap shot;
    for (auto end = Clock::now() + 15s; Clock::now() < end && !sawPhoto1;) {
        ASSERT_TRUE(Screen->Grab(shot, host));
        sawBlack |= AllBlack(shot);
        sawPhoto1 = Same(shot, photo1);
    }
    EXPECT_TRUE(sawBlack) << "the change goes through black";
    EXPECT_TRUE(sawPhoto1) << player->Stderr();
    EXPECT_TRUE(player->Running()) << "ended on input";
    // Opened no window of its own, and no dialog.
    EXPECT_NE(Xdotool(Server.Display(), "search --name 'fmMain|Lumenfold' >/dev/null"), 0);

    auto sent = Clock::now();
    kill(player->Pid(), SIGTERM);
    auto code = player->WaitExit(3s);
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent);
    EXPECT_EQ(code, 128 + SIGTERM) << "ends by the signal after its clean-up\n" << player->Stderr();
    // The target is 100 ms; a loaded machine gets slack.
    EXPECT_LT(took, 1000ms);
    std::printf("hosted: SIGTERM to exit %lld ms\n", static_cast<long long>(took.count()));
}

// The forms a daemon uses: --root draws into $XSCREENSAVER_WINDOW, or the
// root window when it is unset; single-dash forms and decimal ids too.
TEST_F(HostedMode, RootAndWindowIdForms)
{
    uint32_t host = Screen->MakeWindow(320, 200);
    auto fittedSmall = Fitted(320, 200, 0), fittedScreen = Fitted(800, 600, 0);
    const TBitmap &small0 = *fittedSmall, &screen0 = *fittedScreen;
    {
        auto player = Start({"-root"}, 100, {{"XSCREENSAVER_WINDOW", HexId(host)}});
        EXPECT_TRUE(WaitFor(host, small0, 5s)) << player->Stderr();
        Screen->Destroy(host); // the window's end ends the show
        EXPECT_EQ(player->WaitExit(3s), 0) << player->Stderr();
    }
    {
        auto player = Start({"--root"}, 100);
        EXPECT_TRUE(WaitFor(0, screen0, 5s)) << player->Stderr();
        kill(player->Pid(), SIGTERM);
        EXPECT_EQ(player->WaitExit(3s), 128 + SIGTERM) << player->Stderr();
    }
    host = Screen->MakeWindow(320, 200);
    {
        auto player = Start({"-window-id", std::to_string(host)}, 100);
        EXPECT_TRUE(WaitFor(host, small0, 5s)) << player->Stderr();
        kill(player->Pid(), SIGTERM);
        EXPECT_EQ(player->WaitExit(3s), 128 + SIGTERM) << player->Stderr();
    }
}

// One copy per screen plus a settings pane: no one-at-a-time rule here.
TEST_F(HostedMode, TwoCopiesInTwoWindowsAtOnce)
{
    uint32_t a = Screen->MakeWindow(300, 200, 10, 10), b = Screen->MakeWindow(160, 240, 400, 10);
    auto first = Start({"--window-id", HexId(a)}, 100);
    auto second = Start({"--window-id", HexId(b)}, 100);
    EXPECT_TRUE(WaitFor(a, *Fitted(300, 200, 0), 5s)) << first->Stderr();
    EXPECT_TRUE(WaitFor(b, *Fitted(160, 240, 0), 5s)) << second->Stderr();
    EXPECT_TRUE(first->Running());
    EXPECT_TRUE(second->Running());
    Screen->Destroy(a);
    EXPECT_EQ(first->WaitExit(3s), 0) << first->Stderr();
    EXPECT_TRUE(second->Running());
    Screen->Destroy(b);
    EXPECT_EQ(second->WaitExit(3s), 0) << second->Stderr();
}

// A resized window is covered at once, then gets the current photo fitted
// to its new size, and the next slide at that size.
TEST_F(HostedMode, FollowsTheWindowsSize)
{
    uint32_t host = Screen->MakeWindow(300, 200);
    auto player = Start({"--window-id", HexId(host)}, 2);
    ASSERT_TRUE(WaitFor(host, *Fitted(300, 200, 0), 5s)) << player->Stderr();

    for (auto [w, h] : {std::pair{520, 410}, {200, 150}}) {
        Screen->Resize(host, uint16_t(w), uint16_t(h));
        // Covered with the first frame after the change: no strip left in
        // the window's own background.
        TBitmap shot;
        EXPECT_TRUE(test::WaitFor([&] { return Screen->Grab(shot, host) && shot.Width() == w && Covered(shot); }, 3s))
            << w << "x" << h << "\n"
            << player->Stderr();
        EXPECT_TRUE(WaitFor(host, *Fitted(w, h, 0), 3s)) << "the current photo refitted to " << w << "x" << h;
    }
    EXPECT_TRUE(WaitFor(host, *Fitted(200, 150, 1), 8s)) << "the next slide at the new size";
    kill(player->Pid(), SIGTERM);
    EXPECT_EQ(player->WaitExit(3s), 128 + SIGTERM) << player->Stderr();
}

// What another window uncovers is painted again at once, not at the next
// slide.
TEST_F(HostedMode, RepaintsWhatIsExposed)
{
    uint32_t host = Screen->MakeWindow(300, 200, 10, 10);
    auto fitted = Fitted(300, 200, 0);
    auto player = Start({"--window-id", HexId(host)}, 100);
    ASSERT_TRUE(WaitFor(host, *fitted, 5s)) << player->Stderr();
    uint32_t over = Screen->MakeWindow(120, 80, 60, 60); // white, over the middle
    TBitmap shot;
    ASSERT_TRUE(Screen->Grab(shot, host));
    EXPECT_FALSE(Same(shot, *fitted)) << "the covering window did not show";
    Screen->Destroy(over);
    EXPECT_TRUE(WaitFor(host, *fitted, 2s)) << "the uncovered part stayed in the background colour";
    kill(player->Pid(), SIGTERM);
    EXPECT_EQ(player->WaitExit(3s), 128 + SIGTERM) << player->Stderr();
}

// Errors at start-up: a line on stderr and exit code 1, never a dialog.
TEST_F(HostedMode, StartUpErrorsGoToStderr)
{
    struct Case {
        std::vector<std::string> Args;
        std::string Exe;
        std::string Display;
        const char* Message;
    };
    std::string display = Server.Display();
    const std::string unreachable = UnusedDisplay();
    const std::string cannotOpen = "cannot open display '" + unreachable + "'";
    const Case cases[] = {
        {{"--window-id"}, AlbumPath, display, "--window-id needs a window id"},
        {{"--root", "--window-id", "abc"}, AlbumPath, display, "'abc' is not a valid window id"},
        {{"-window-id", "0x"}, AlbumPath, display, "'0x' is not a valid window id"},
        {{"--window-id", "0x3ffffff"}, AlbumPath, display, "no window 0x3ffffff"},
        {{"--root"}, PlayerPath(), display, "carries no album"},
        {{"--root"}, AlbumPath, unreachable, cannotOpen.c_str()},
        {{"--root"}, AlbumPath, "", "DISPLAY is not set"},
    };
    WriteSettings(Dir, 1, 2);
    for (const auto& c : cases) {
        TPlayer player(c.Exe, c.Args, c.Display, Dir, {{"LUMENFOLD_UNATTENDED", "0"}});
        EXPECT_EQ(player.WaitExit(5s), 1) << c.Message;
        EXPECT_NE(player.Stderr().find(c.Message), std::string::npos) << player.Stderr();
    }
    // XSCREENSAVER_WINDOW that names no window id.
    TPlayer player(AlbumPath, {"--root"}, display, Dir, {{"XSCREENSAVER_WINDOW", "none"}});
    EXPECT_EQ(player.WaitExit(5s), 1);
    EXPECT_NE(player.Stderr().find("XSCREENSAVER_WINDOW 'none'"), std::string::npos) << player.Stderr();
}

// A Wayland session has no daemon's window to host the show (XWayland's
// root window is seen by nobody) and no host for a preview: each says what
// it needs, with its usual exit code.
TEST_F(HostedMode, OnWaylandItSaysWhatItNeeds)
{
    const char* hosted = "hosted mode needs an X11 screen-saver daemon's window; on Wayland use /s";
    struct Case {
        std::vector<std::string> Args;
        std::string Display;
        int Code;
        const char* Message;
    };
    const Case cases[] = {
        {{"--root"}, "", 1, hosted},
        {{"-window-id", "0x1234"}, "", 1, hosted},
        {{"--root"}, Server.Display(), 1, hosted},
        {{"/p", "4660"}, "", 0, "the preview draws into an X11 host's window, and DISPLAY is not set"},
    };
    WriteSettings(Dir, 1, 2);
    for (const auto& c : cases) {
        TPlayer player(AlbumPath, c.Args, c.Display, Dir, {{"WAYLAND_DISPLAY", "wayland-77"}});
        EXPECT_EQ(player.WaitExit(5s), c.Code) << c.Args[0] << " " << c.Display;
        EXPECT_NE(player.Stderr().find(c.Message), std::string::npos) << player.Stderr();
    }
}

// An error while the show runs (the music cannot be written) is a line on
// stderr; the show goes on, with no box for nobody to answer.
TEST_F(HostedMode, ErrorDuringTheShowShowsNoBox)
{
    AlbumPath = PackAlbum(Dir, {TestPhoto(0, 1000, 700), TestPhoto(1, 600, 900)}, {}, {'M', 'T', 'h', 'd'});
    uint32_t host = Screen->MakeWindow(300, 200);
    WriteSettings(Dir, 1, 2);
    TPlayer player(
        AlbumPath, {"--root"}, Server.Display(), Dir,
        {{"XSCREENSAVER_WINDOW", HexId(host)}, {"TMPDIR", Dir + "/missing/"}, {"LUMENFOLD_UNATTENDED", "0"}});
    EXPECT_TRUE(WaitFor(host, *Fitted(300, 200, 1), 6s)) << "the slides go on\n" << player.Stderr();
    EXPECT_NE(player.Stderr().find("Cannot create file"), std::string::npos) << player.Stderr();
    EXPECT_NE(Xdotool(Server.Display(), "search --name '^Lumenfold$' >/dev/null"), 0) << "a box was shown";
    kill(player.Pid(), SIGTERM);
    EXPECT_EQ(player.WaitExit(3s), 128 + SIGTERM) << player.Stderr();
}

// An unreachable display is a message and exit code 1 in every mode, not
// an abort inside the toolkit.
TEST_F(HostedMode, UnreachableDisplayIsAClearError)
{
    const std::string unreachable = UnusedDisplay();
    for (const char* mode : {"/s", "/c", "/p"}) {
        TPlayer player(AlbumPath, {mode, "1234"}, unreachable, Dir);
        EXPECT_EQ(player.WaitExit(5s), 1) << mode << "\n" << player.Stderr();
        EXPECT_NE(player.Stderr().find("cannot open display '" + unreachable + "'"), std::string::npos)
            << player.Stderr();
    }
}
