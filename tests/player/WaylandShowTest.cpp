// SPDX-License-Identifier: GPL-3.0-or-later
// The show on a Wayland desktop end to end: a headless sway with a bar, two
// outputs and an ordinary window holding the focus (the "terminal" that
// logs its keys); the real player started as the desktop's user would, its
// outputs read back with grim.
#include "E2eSupport.h"
#include "SwaySupport.h"

#include <gtest/gtest.h>

using namespace lf;
using namespace lf::test;
using namespace std::chrono_literals;

namespace {

// The two ways the show covers the outputs: its own surfaces on the layer
// shell's overlay layer where the compositor offers it, full-screen windows
// where it does not (forced here, as a user whose compositor's layer shell
// misbehaves would).
struct TShowWay {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Env;
};
const TShowWay LayerShell{"LayerShell", {}};
const TShowWay FullScreen{"FullScreen", {{"LUMENFOLD_NO_LAYER_SHELL", "1"}}};

class WaylandDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* program : {"sway", "swaymsg", "grim", "wtype"})
            if (!HaveProgram(program))
                GTEST_SKIP() << program << " is not installed";
        Sway = std::make_unique<TSway>(SwayConfig);
        ASSERT_EQ(Sway->Error(), "");
        ASSERT_EQ(Sway->Run("swaymsg -q create_output"), 0) << "a second output";
        ASSERT_TRUE(WaitFor([&] { return Sway->Shot("HEADLESS-2", Shot); }, 10s)) << Sway->Log();
        Album = PackAlbum(Dir, {TestPhoto(0, 1000, 700), TestPhoto(1, 600, 900)}, {5});
        WriteSettings(Dir, 3, 2);
        Sway->Who.Give(Dir);
        chmod(Dir.c_str(), 0755);
        FittedPhoto(Album, 800, 600, 0, Photo0);

        // The "terminal": a window with the keyboard focus, logging keys.
        Clients.push_back(Sway->Spawn({Sway->Reachable(LUMENFOLD_KEY_WITNESS), Dir + "/keys"}, Dir + "/witness.log",
                                      {{"QT_QPA_PLATFORM", "wayland"}}));
        ASSERT_TRUE(WaitFor([&] { return TSway::Slurp(Dir + "/keys").find("focus") != std::string::npos; }, 15s))
            << TSway::Slurp(Dir + "/witness.log");
    }
    void TearDown() override
    {
        for (pid_t client : Clients)
            if (client > 0) {
                kill(-client, SIGKILL);
                waitpid(client, nullptr, 0);
            }
    }

    std::unique_ptr<TPlayer> Start(const std::vector<std::pair<std::string, std::string>>& extra = {})
    {
        auto env = Sway->Env();
        env.insert(env.end(), Way.Env.begin(), Way.Env.end());
        env.insert(env.end(), extra.begin(), extra.end());
        const TSwayIdentity& who = Sway->Who;
        return std::make_unique<TPlayer>(Album, std::vector<std::string>{"/s"}, "", Dir, env, [&who] { who.Become(); });
    }
    // The show's photo over the whole first output, the second one black;
    // Cursor: with the cursor in the pictures. Why says what was seen last
    // otherwise.
    bool Covers(std::chrono::milliseconds timeout, bool cursor = false)
    {
        return WaitFor([&] { return Shows(0, cursor) && Shows(1, cursor); }, timeout, 50ms);
    }
    // Whether output Index (0 or 1) shows what the show puts there now.
    bool Shows(int index, bool cursor)
    {
        const char* output = index == 0 ? "HEADLESS-1" : "HEADLESS-2";
        const TBitmap& expected = index == 0 ? Photo0 : Black;
        if (!Sway->Shot(output, Shot, cursor))
            return Say("no screenshot");
        if (!Same(Shot, expected))
            return Say(
                std::string(index == 0 ? "the first output is not the photo: " : "the second output is not black: ") +
                FirstDifference(Shot, expected));
        return true;
    }
    bool Say(const std::string& why)
    {
        Why = why;
        return false;
    }
    static std::string FirstDifference(const TBitmap& a, const TBitmap& b)
    {
        char text[96];
        if (a.Width() != b.Width() || a.Height() != b.Height()) {
            std::snprintf(text, sizeof text, "%dx%d, not %dx%d", a.Width(), a.Height(), b.Width(), b.Height());
            return text;
        }
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x)
                if (a.Pixel(x, y) != b.Pixel(x, y)) {
                    std::snprintf(text, sizeof text, "%06x at %d,%d, not %06x", unsigned(a.Pixel(x, y)), x, y,
                                  unsigned(b.Pixel(x, y)));
                    return text;
                }
        return "same";
    }
    static int Count(const TBitmap& bitmap, uint32_t colour)
    {
        int n = 0;
        for (int y = 0; y < bitmap.Height(); ++y)
            for (int x = 0; x < bitmap.Width(); ++x)
                n += bitmap.Pixel(x, y) == colour;
        return n;
    }
    std::string Keys() { return TSway::Slurp(Dir + "/keys"); }

    // Lines added to the compositor's configuration.
    std::string SwayConfig;
    TShowWay Way = LayerShell;
    TTempFolder Folder{"lf-wayland"};
    std::string Dir = Folder.Path();
    std::unique_ptr<TSway> Sway;
    std::vector<pid_t> Clients; // of the desktop, ended with the test
    std::string Album;
    TBitmap Photo0, Shot, Black{640, 480};
    std::string Why;
};

class WaylandShow : public WaylandDesktop, public ::testing::WithParamInterface<TShowWay> {
protected:
    WaylandShow() { Way = GetParam(); }
};
void PrintTo(const TShowWay& way, std::ostream* out) { *out << way.Name; }

// Cases for the layer shell alone.
using WaylandLayerShow = WaylandDesktop;

} // namespace

// Full screen over the bar and the other window on the first output, black
// on the second, fitted to the output; a key ends it and reaches nobody
// else. The player is asked for XWayland on purpose: it goes native.
TEST_P(WaylandShow, CoversBothOutputsAndKeepsTheKeyFromOtherWindows)
{
    auto player = Start({{"QT_QPA_PLATFORM", "xcb"}});
    ASSERT_TRUE(Covers(15s)) << Why << "\n" << player->Stderr();
    EXPECT_EQ(player->Stderr().find("grabbing"), std::string::npos) << player->Stderr();

    ASSERT_EQ(Sway->Run("wtype a"), 0);
    EXPECT_EQ(player->WaitExit(5s), 0) << player->Stderr();
    EXPECT_EQ(Keys().find("key"), std::string::npos) << "the other window got a key:\n" << Keys();
}

// Pointer moves as the seat reports them: three moves of one pixel keep
// the show, one of ten ends it.
TEST_P(WaylandShow, PointerMovesOfOnePixelKeepItAndTenEndIt)
{
    ASSERT_EQ(Sway->Run("swaymsg -q seat - cursor set 400 300"), 0);
    auto player = Start();
    ASSERT_TRUE(Covers(15s)) << Why << "\n" << player->Stderr();
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(Sway->Run("swaymsg -q seat - cursor move 1 0"), 0);
    EXPECT_FALSE(player->WaitExit(1s)) << "ended by one-pixel moves\n" << player->Stderr();
    ASSERT_EQ(Sway->Run("swaymsg -q seat - cursor move 10 0"), 0);
    EXPECT_EQ(player->WaitExit(5s), 0) << player->Stderr();
}

TEST_P(WaylandShow, TerminationSignalEndsIt)
{
    auto player = Start();
    ASSERT_TRUE(Covers(15s)) << Why << "\n" << player->Stderr();
    kill(player->Pid(), SIGTERM);
    EXPECT_EQ(player->WaitExit(5s), 128 + SIGTERM) << player->Stderr();
}

// An output plugged in while the show plays is covered in black, and the
// show goes on over the others. (This compositor cannot take a headless
// output away again: it neither unplugs nor disables one.)
TEST_P(WaylandShow, CoversAnOutputPluggedInDuringIt)
{
    WriteSettings(Dir, 10, 2); // the first photo for the whole test
    auto player = Start();
    ASSERT_TRUE(Covers(15s)) << Why << "\n" << player->Stderr();

    ASSERT_EQ(Sway->Run("swaymsg -q create_output"), 0);
    const TBitmap black3(320, 240);
    EXPECT_TRUE(WaitFor(
        [&] {
            if (!Sway->Shot("HEADLESS-3", Shot))
                return Say("no screenshot of the new output");
            return Same(Shot, black3) || Say("the new output is not black: " + FirstDifference(Shot, black3));
        },
        10s, 50ms))
        << Why << "\n"
        << player->Stderr();
    EXPECT_TRUE(Covers(5s)) << "with the new output: " << Why << "\n" << player->Stderr();
    EXPECT_TRUE(player->Running()) << player->Stderr();
}

// Alt, alone or with another key, is the system's and keeps the show; any
// other key ends it.
TEST_P(WaylandShow, AltKeysKeepItAndOtherKeysEndIt)
{
    auto player = Start();
    ASSERT_TRUE(Covers(15s)) << Why << "\n" << player->Stderr();
    for (const char* keys : {"wtype -k Alt_L", "wtype -M alt -k Tab -m alt"})
        ASSERT_EQ(Sway->Run(keys), 0) << keys;
    EXPECT_FALSE(player->WaitExit(1s)) << "ended by Alt\n" << player->Stderr();
    ASSERT_EQ(Sway->Run("wtype a"), 0);
    EXPECT_EQ(player->WaitExit(5s), 0) << player->Stderr();
}

// Where the album asks for every screen, each output plays a photo of its
// own fitted to it, the next one in the order; both change to their next
// ones together; one key ends both.
TEST_P(WaylandShow, EveryScreenPlaysAPhotoOfItsOwnOnEachOutput)
{
    Album = PackAlbum(
        Dir, {TestPhoto(0, 1000, 700), TestPhoto(1, 600, 900), TestPhoto(2, 400, 300), TestPhoto(0, 700, 1000)}, {5},
        {}, {.EveryScreen = true});
    Sway->Who.Give(Dir);
    WriteSettings(Dir, 1, 2);
    auto showing = [&](int first, int second) {
        TBitmap want[2];
        FittedPhoto(Album, 800, 600, first, want[0]);
        FittedPhoto(Album, 640, 480, second, want[1]);
        return WaitFor(
            [&] {
                for (int i = 0; i < 2; ++i) {
                    if (!Sway->Shot(i == 0 ? "HEADLESS-1" : "HEADLESS-2", Shot))
                        return Say("no screenshot");
                    if (!Same(Shot, want[i]))
                        return Say("output " + std::to_string(i + 1) + ": " + FirstDifference(Shot, want[i]));
                }
                return true;
            },
            10s, 50ms);
    };
    auto player = Start();
    EXPECT_TRUE(showing(0, 1)) << "photos 0 and 1: " << Why << "\n" << player->Stderr();
    EXPECT_TRUE(showing(2, 3)) << "then 2 and 3: " << Why << "\n" << player->Stderr();
    ASSERT_EQ(Sway->Run("wtype a"), 0);
    EXPECT_EQ(player->WaitExit(5s), 0) << player->Stderr();
}

INSTANTIATE_TEST_SUITE_P(Ways, WaylandShow, ::testing::Values(LayerShell, FullScreen),
                         [](const auto& way) { return std::string(way.param.Name); });

// On an output of scale 2 the show draws in the output's own pixels: the
// photo fitted to 800x600, not to the 400x300 the compositor lays it out
// at and then enlarged.
class WaylandShowScaled : public WaylandShow {
protected:
    WaylandShowScaled() { SwayConfig = "output HEADLESS-1 scale 2\n"; }
};

TEST_P(WaylandShowScaled, FitsItsPhotoToTheOutputsPixels)
{
    auto player = Start();
    EXPECT_TRUE(Covers(15s)) << Why << "\n" << player->Stderr();
}

INSTANTIATE_TEST_SUITE_P(Ways, WaylandShowScaled, ::testing::Values(LayerShell, FullScreen),
                         [](const auto& way) { return std::string(way.param.Name); });

// swayidle starts the show once the seat has been idle, in both forms the
// README gives: waiting for it (-w), or in the background with a pidfile
// and a resume that ends it. A key ends it and reaches nobody else.
TEST_F(WaylandLayerShow, SwayidleStartsItOnIdle)
{
    if (!HaveProgram("swayidle"))
        GTEST_SKIP() << "swayidle is not installed";
    const std::vector<std::vector<std::string>> forms = {
        {"-w", "timeout", "1", "'" + Album + "' /s"},
        {"timeout", "1", "'" + Album + "' /s & echo $! > \"$XDG_RUNTIME_DIR/lumenfold.pid\"", "resume",
         "kill \"$(cat \"$XDG_RUNTIME_DIR/lumenfold.pid\")\""},
    };
    for (const auto& form : forms) {
        std::vector<std::string> argv{"swayidle"};
        argv.insert(argv.end(), form.begin(), form.end());
        pid_t idle =
            Sway->Spawn(argv, Dir + "/swayidle.log",
                        {{"XDG_CONFIG_HOME", Dir}, {"SDL_AUDIODRIVER", "dummy"}, {"LUMENFOLD_UNATTENDED", "1"}});
        bool covered = Covers(20s);
        bool ended = covered && Sway->Run("wtype a") == 0 && WaitFor([&] { return !Covers(0ms); }, 5s);
        kill(-idle, SIGKILL); // swayidle and the show it started
        waitpid(idle, nullptr, 0);
        EXPECT_TRUE(covered) << form[0] << ": " << Why << "\n" << TSway::Slurp(Dir + "/swayidle.log");
        EXPECT_TRUE(ended) << form[0] << ": a key did not end it";
        EXPECT_EQ(Keys().find("key"), std::string::npos) << "the other window got a key:\n" << Keys();
    }
}

// A panel that comes up on the overlay layer while the show plays (a
// notification, say) stays under the show; full-screen windows leave such
// panels above them. It comes during the show, not before: this compositor
// draws an overlay surface above those mapped after it, so that a panel
// already up stays above any other client's surface.
TEST_F(WaylandLayerShow, CoversAPanelComingUpOnTheOverlayLayer)
{
    WriteSettings(Dir, 10, 2); // the first photo for the whole test
    auto player = Start();
    ASSERT_TRUE(Covers(15s)) << Why << "\n" << player->Stderr();

    const std::string panel = Dir + "/panel";
    Clients.push_back(Sway->Spawn({Sway->Reachable(LUMENFOLD_OVERLAY_PANEL), panel}, Dir + "/panel.log"));
    ASSERT_TRUE(WaitFor([&] { return TSway::Slurp(panel).find("mapped") != std::string::npos; }, 10s))
        << TSway::Slurp(panel) << TSway::Slurp(Dir + "/panel.log");
    // The compositor holds the panel's picture: the next shot has it.
    EXPECT_TRUE(Shows(0, false)) << "the panel shows through: " << Why;
    EXPECT_TRUE(player->Running()) << player->Stderr();

    // With the show gone the panel is there to see, red across the top.
    ASSERT_EQ(Sway->Run("wtype a"), 0);
    EXPECT_EQ(player->WaitExit(5s), 0) << player->Stderr();
    EXPECT_TRUE(WaitFor([&] { return Sway->Shot("HEADLESS-1", Shot) && Count(Shot, 0xff0000) == 800 * 40; }, 5s))
        << "no panel to cover: " << TSway::Slurp(panel);
}

// The pointer resting over the show, or over the black cover on the other
// output, shows no cursor there; this compositor never hides it on its own.
struct TCursorPlace {
    const char* Name;
    int X, Y;   // on the desktop: the second output starts at 800,0
    int Output; // the one under the pointer
};
void PrintTo(const TCursorPlace& place, std::ostream* out) { *out << place.Name; }

class WaylandShowCursor : public WaylandDesktop,
                          public ::testing::WithParamInterface<std::tuple<TCursorPlace, TShowWay>> {
protected:
    WaylandShowCursor()
    {
        SwayConfig = "seat * hide_cursor 0\n";
        Way = std::get<TShowWay>(GetParam());
    }
};

TEST_P(WaylandShowCursor, IsHiddenOverTheShowsSurfaces)
{
    const TCursorPlace& place = std::get<TCursorPlace>(GetParam());
    // Placed before the show maps: its enter is where the pointer starts.
    ASSERT_EQ(Sway->Run("swaymsg -q seat - cursor set " + std::to_string(place.X) + " " + std::to_string(place.Y)), 0);
    // The first photo for the whole wait: a cursor over it is then what a
    // mismatch shows.
    WriteSettings(Dir, 10, 2);
    auto player = Start();
    EXPECT_TRUE(WaitFor([&] { return Shows(place.Output, true); }, 8s, 50ms)) << Why << "\n" << player->Stderr();
    EXPECT_TRUE(player->Running()) << "the enter ended it\n" << player->Stderr();
}

INSTANTIATE_TEST_SUITE_P(Places, WaylandShowCursor,
                         ::testing::Combine(::testing::Values(TCursorPlace{"OverThePhoto", 400, 300, 0},
                                                              TCursorPlace{"OverTheCover", 1120, 240, 1}),
                                            ::testing::Values(LayerShell, FullScreen)),
                         [](const auto& test) {
                             return std::string(std::get<TCursorPlace>(test.param).Name) +
                                    std::get<TShowWay>(test.param).Name;
                         });
