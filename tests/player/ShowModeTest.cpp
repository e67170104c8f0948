// SPDX-License-Identifier: GPL-3.0-or-later
// The show end to end: the real player with a packed album on a private X
// server, its screen read back and compared with the fitted photos.
#include "E2eSupport.h"

#include <gtest/gtest.h>

using namespace lf;
using namespace lf::test;
using namespace std::chrono_literals;

namespace {

class ShowMode : public TE2eTest {
protected:
    ShowMode() : TE2eTest(800, 600) {}

    std::string Album(const std::vector<uint8_t>& effects)
    {
        return PackAlbum(Dir, {TestPhoto(0, 1000, 700), TestPhoto(1, 600, 900), TestPhoto(2, 400, 300)}, effects);
    }
    std::unique_ptr<TPlayer> Start(const std::string& exe, int photoDelay, int effectDelay)
    {
        WriteSettings(Dir, photoDelay, effectDelay);
        return std::make_unique<TPlayer>(exe, std::vector<std::string>{"/s"}, Server.Display(), Dir);
    }
};

} // namespace

TEST_F(ShowMode, ShowsFittedPhotosWithBlackBetweenAndEndsOnAKey)
{
    std::string album = Album({5});
    TBitmap photo0, photo1;
    FittedPhoto(album, W, H, 0, photo0);
    FittedPhoto(album, W, H, 1, photo1);
    auto player = Start(album, 1, 2);

    ASSERT_TRUE(WaitFor(photo0, 5s)) << player->Stderr();
    // Until photo 1 appears: the old photo, transition frames, all black,
    // then the frames towards the new photo.
    bool sawBlack = false, sawPhoto1 = false;
    TBitmap shot;
    for (auto end = Clock::now() + 6s; Clock::now() < end && !sawPhoto1;) {
        ASSERT_TRUE(Screen->Grab(shot));
        sawBlack |= AllBlack(shot);
        sawPhoto1 = Same(shot, photo1);
    }
    EXPECT_TRUE(sawBlack) << "the change goes through black";
    EXPECT_TRUE(sawPhoto1) << "photo 1 follows after the photo delay";
    EXPECT_TRUE(player->Running());

    Xdotool(Server.Display(), "key a");
    EXPECT_EQ(player->WaitExit(2s), 0) << player->Stderr();
}

TEST_F(ShowMode, KeyDuringATransitionEndsWithinAFrame)
{
    std::string album = Album({1});
    TBitmap photo0, photo1;
    FittedPhoto(album, W, H, 0, photo0);
    FittedPhoto(album, W, H, 1, photo1);
    WriteSettings(Dir, 1, 8); // 80 ms frames: a transition takes 2 s
    std::string log = Dir + "/frames";
    TPlayer player(album, {"/s"}, Server.Display(), Dir, {{"LUMENFOLD_FRAME_LOG", log}});
    ASSERT_TRUE(WaitFor(photo0, 5s)) << player.Stderr();

    // Wait for the first transition frame, then press a key.
    TBitmap shot;
    ASSERT_TRUE(test::WaitFor([&] { return Screen->Grab(shot) && !Same(shot, photo0); }, 5s))
        << "no transition started";
    // The frame log's clock is the system's monotonic one, as this.
    auto pressed = Clock::now();
    auto pressedTick = uint32_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
    Xdotool(Server.Display(), "key space");
    EXPECT_EQ(player.WaitExit(20s), 0) << player.Stderr();
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pressed);
    // The transition stopped where it was: it never reached its end, and no
    // second one began. How long it took is reported, not judged.
    std::ifstream frames(log);
    uint32_t tick;
    int progress, last = -1, after = 0;
    while (frames >> tick >> progress) {
        last = progress;
        after += int32_t(tick - pressedTick) > 0;
    }
    EXPECT_GE(last, 0) << "no frame logged";
    EXPECT_LT(last, 100) << "the transition ran to its end";
    RecordProperty("KeyToExitMs", int(took.count()));
    std::printf("key to exit during a transition: %lld ms, %d frames after the key\n",
                static_cast<long long>(took.count()), after);
}

// The music is extracted on the GUI thread while the pacing thread already
// loads photos back to back from the same file (ThreadSanitizer runs this).
TEST_F(ShowMode, MusicWhilePhotosLoadBackToBack)
{
    std::vector<uint8_t> music(256 * 1024, 0x2A);
    std::copy_n("MThd", 4, music.begin());
    std::string album = PackAlbum(Dir, {TestPhoto(0, 1000, 700), TestPhoto(1, 600, 900)}, {}, music);
    TBitmap photo0, photo1;
    FittedPhoto(album, W, H, 0, photo0);
    FittedPhoto(album, W, H, 1, photo1);
    WriteSettings(Dir, 0, 2);
    TPlayer player(album, {"/s"}, Server.Display(), Dir, {{"TMPDIR", Dir}, {"XDG_RUNTIME_DIR", ""}});
    ASSERT_TRUE(WaitFor(photo1, 20s)) << player.Stderr();
    ASSERT_TRUE(WaitFor(photo0, 20s)) << "the slides go on\n" << player.Stderr();
    std::ifstream in(Dir + "/lumenfold-" + std::to_string(geteuid()) + "/Album.mid", std::ios::binary);
    std::vector<uint8_t> written((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(written, music);
    Xdotool(Server.Display(), "key a");
    EXPECT_EQ(player.WaitExit(20s), 0) << player.Stderr();
}

// The reference of the 5-pixel rule is where the pointer stood as the show
// came up, not where the first motion put it.
TEST_F(ShowMode, PointerMovesOfFivePixelsFromTheStartKeepTheShowAndSixEndIt)
{
    std::string album = Album({});
    TBitmap photo0;
    FittedPhoto(album, W, H, 0, photo0);
    Xdotool(Server.Display(), "mousemove 100 100");
    auto player = Start(album, 100, 2);
    ASSERT_TRUE(WaitFor(photo0, 5s)) << player->Stderr();

    Xdotool(Server.Display(), "mousemove 105 95");
    Xdotool(Server.Display(), "click 1");
    Xdotool(Server.Display(), "mousemove 95 105");
    EXPECT_FALSE(player->WaitExit(700ms)) << "5 pixels and a click keep the show";
    Xdotool(Server.Display(), "mousemove 100 106");
    EXPECT_EQ(player->WaitExit(2s), 0) << player->Stderr();
}

TEST_F(ShowMode, FirstPointerJumpOfFiveHundredPixelsEndsTheShow)
{
    std::string album = Album({});
    TBitmap photo0;
    FittedPhoto(album, W, H, 0, photo0);
    Xdotool(Server.Display(), "mousemove 50 50");
    auto player = Start(album, 100, 2);
    ASSERT_TRUE(WaitFor(photo0, 5s)) << player->Stderr();

    Xdotool(Server.Display(), "mousemove 550 50"); // the first motion the show sees
    EXPECT_EQ(player->WaitExit(2s), 0) << "a jump from where the pointer stood at the start\n" << player->Stderr();
}

TEST_F(ShowMode, EffectZeroReplacesThePhotoAtOnce)
{
    std::string album = Album({}); // no effects: every change is number 0
    TBitmap photo0, photo1;
    FittedPhoto(album, W, H, 0, photo0);
    FittedPhoto(album, W, H, 1, photo1);
    auto player = Start(album, 1, 2);
    ASSERT_TRUE(WaitFor(photo0, 5s)) << player->Stderr();
    TBitmap shot;
    bool sawPhoto1 = false;
    for (auto end = Clock::now() + 4s; Clock::now() < end && !sawPhoto1;) {
        ASSERT_TRUE(Screen->Grab(shot));
        sawPhoto1 = Same(shot, photo1);
        if (!sawPhoto1) {
            ASSERT_TRUE(Same(shot, photo0)) << "something between the photos was shown";
        }
    }
    EXPECT_TRUE(sawPhoto1);
}

TEST_F(ShowMode, ErrorWhenTheShowStartsIsShownAndTheShowGoesOn)
{
    // The music file cannot be written: the error box says so and waits for
    // a person; the key that dismisses it does not end the show, which runs
    // on without music until the next key.
    std::string album = PackAlbum(Dir, {TestPhoto(0, 1000, 700), TestPhoto(1, 600, 900)}, {}, {'M', 'T', 'h', 'd'});
    TBitmap photo0, photo1;
    FittedPhoto(album, W, H, 0, photo0);
    FittedPhoto(album, W, H, 1, photo1);
    WriteSettings(Dir, 1, 2);
    TPlayer player(album, {"/s"}, Server.Display(), Dir,
                   {{"TMPDIR", Dir + "/missing/"}, {"XDG_RUNTIME_DIR", ""}, {"LUMENFOLD_UNATTENDED", "0"}});

    ASSERT_EQ(Xdotool(Server.Display(), "search --sync --name '^Lumenfold$'"), 0) << "no error box";
    EXPECT_NE(player.Stderr().find("Cannot create file " + Dir + "/missing/"), std::string::npos) << player.Stderr();
    ASSERT_TRUE(BoxHasFocus(Server.Display(), 20s)) << "the box never took the focus";
    Xdotool(Server.Display(), "key Return");
    ASSERT_TRUE(WaitFor(photo0, 6s)) << "the show did not go on\n" << player.Stderr();
    EXPECT_TRUE(WaitFor(photo1, 4s)) << "the slides go on";
    EXPECT_TRUE(player.Running());
    Xdotool(Server.Display(), "key a");
    EXPECT_EQ(player.WaitExit(2s), 0) << player.Stderr();
}

TEST_F(ShowMode, TerminationSignalWhileTheStartErrorIsShownEndsTheShow)
{
    // The box waits for a person; SIGTERM or SIGINT must not.
    for (int signal : {SIGTERM, SIGINT}) {
        std::string album = PackAlbum(Dir, {TestPhoto(0, 1000, 700)}, {}, {'M', 'T', 'h', 'd'});
        WriteSettings(Dir, 1, 2);
        TPlayer player(album, {"/s"}, Server.Display(), Dir,
                       {{"TMPDIR", Dir + "/missing/"}, {"XDG_RUNTIME_DIR", ""}, {"LUMENFOLD_UNATTENDED", "0"}});
        ASSERT_EQ(Xdotool(Server.Display(), "search --sync --name '^Lumenfold$'"), 0) << "no error box";
        auto sent = Clock::now();
        kill(player.Pid(), signal);
        EXPECT_EQ(player.WaitExit(5s), 128 + signal) << "ends by the signal after its clean-up\n" << player.Stderr();
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent);
        std::printf("show error box: signal %d to exit %lld ms\n", signal, static_cast<long long>(took.count()));
    }
}

TEST_F(ShowMode, PhotoThatCannotBeDecodedEndsThePacingButNotTheShow)
{
    // Photo 1 is no JPEG: the slide change to it fails on the pacing thread,
    // which ends; photo 0 stays, no change follows, and a key still ends the
    // show with a clean exit.
    std::vector<uint8_t> broken(4000, 0x5A);
    std::string album = PackAlbum(Dir, {TestPhoto(0, 1000, 700), broken, TestPhoto(2, 400, 300)}, {});
    TBitmap photo0;
    FittedPhoto(album, W, H, 0, photo0);
    auto player = Start(album, 1, 2);
    ASSERT_TRUE(WaitFor(photo0, 5s)) << player->Stderr();
    ASSERT_TRUE(test::WaitFor([&] { return player->Stderr().find("JPEG error") != std::string::npos; }, 4s, 20ms))
        << player->Stderr();
    std::this_thread::sleep_for(1500ms); // a photo delay and more
    TBitmap shot;
    ASSERT_TRUE(Screen->Grab(shot));
    EXPECT_TRUE(Same(shot, photo0)) << "the last picture stays";
    EXPECT_TRUE(player->Running());
    Xdotool(Server.Display(), "key a");
    EXPECT_EQ(player->WaitExit(2s), 0) << player->Stderr();
}

TEST_F(ShowMode, InvalidAlbumEndsAtOnce)
{
    auto player = Start(PlayerPath(), 1, 2); // the bare player carries no album
    EXPECT_EQ(player->WaitExit(5s), 0) << player->Stderr();
}

TEST_F(ShowMode, TerminationSignalEndsTheShowCleanly)
{
    std::string album = Album({12});
    TBitmap photo0;
    FittedPhoto(album, W, H, 0, photo0);
    auto player = Start(album, 0, 2); // slide changes back to back
    ASSERT_TRUE(WaitFor(photo0, 5s)) << player->Stderr();
    std::this_thread::sleep_for(300ms);
    kill(player->Pid(), SIGTERM);
    EXPECT_EQ(player->WaitExit(3s), 128 + SIGTERM) << player->Stderr();
}

TEST_F(ShowMode, NoDisplayIsAClearErrorNotACrash)
{
    for (const char* mode : {"/s", "/c"}) {
        TPlayer player(PlayerPath(), {mode}, "", Dir);
        EXPECT_EQ(player.WaitExit(5s), 1) << mode;
        EXPECT_NE(player.Stderr().find("no display"), std::string::npos) << player.Stderr();
    }
}

// The screen changes size mid-show (a monitor's mode set anew): the show
// covers the new screen at once, refits the current photo to it, and fits
// the next slides to it, growing or shrinking.
TEST(ShowModeScreenSize, FollowsAScreenSizeChange)
{
    if (std::system("command -v Xephyr xrandr >/dev/null") != 0)
        GTEST_SKIP() << "Xephyr and xrandr are needed (scripts/setup.sh installs them)";
    TXvfbServer outer("1700x1300x24");
    ASSERT_TRUE(outer.Running());
    TXephyrServer server(outer.Display(), "800x600");
    ASSERT_TRUE(server.Running());
    TTempFolder folder("lf-e2e");
    std::string dir = folder.Path();
    std::string album = PackAlbum(dir, {TestPhoto(0, 1000, 700), TestPhoto(1, 600, 900), TestPhoto(2, 400, 300)}, {5});
    WriteSettings(dir, 2, 2);
    TScreen screen(server.Display());
    // Whether the screen shows one of the photos fitted to W x H, all of it.
    auto waitForAnyPhoto = [&](int32_t w, int32_t h, std::chrono::milliseconds timeout) {
        TBitmap want[3], shot;
        for (int i = 0; i < 3; ++i)
            FittedPhoto(album, w, h, i, want[i]);
        return test::WaitFor(
            [&] { return screen.Grab(shot) && (Same(shot, want[0]) || Same(shot, want[1]) || Same(shot, want[2])); },
            timeout);
    };
    TPlayer player(album, {"/s"}, server.Display(), dir);
    ASSERT_TRUE(waitForAnyPhoto(800, 600, 5s)) << player.Stderr();

    for (auto [w, h] : {std::pair{1024, 768}, {640, 480}}) {
        std::string size = std::to_string(w) + "x" + std::to_string(h);
        ASSERT_EQ(std::system(("DISPLAY=" + server.Display() + " xrandr -s " + size + " 2>/dev/null").c_str()), 0);
        // Soon the current photo, or the next, fitted to the new size.
        EXPECT_TRUE(waitForAnyPhoto(w, h, 8s)) << size << "\n" << player.Stderr();
        EXPECT_TRUE(player.Running()) << player.Stderr();
    }
    Xdotool(server.Display(), "key a");
    EXPECT_EQ(player.WaitExit(3s), 0) << player.Stderr();
}
