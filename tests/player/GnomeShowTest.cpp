// SPDX-License-Identifier: GPL-3.0-or-later
// The show on GNOME end to end: a headless mutter (GNOME's compositor, with
// no layer shell) on two virtual monitors and an ordinary window holding
// the keyboard focus (the "terminal" that logs its keys); the real player
// started as the desktop's user would. mutter offers no screenshots here
// (its screen casts need PipeWire): what the show covers is probed with the
// pointer, which ends the show only where one of its windows lies under it.
#include "E2eSupport.h"
#include "MutterSupport.h"

#include <gtest/gtest.h>

using namespace lf;
using namespace lf::test;
using namespace std::chrono_literals;

namespace {

constexpr const char* KeyA = "0x61";
constexpr const char* KeyZ = "0x7a";
constexpr const char* AltL = "0xffe9";

class GnomeShow : public ::testing::Test {
protected:
    void SetUp() override
    {
        Mutter = std::make_unique<TMutter>(std::vector<std::string>{"800x600", "640x480"});
        if (Mutter->Error().find("not installed") != std::string::npos)
            GTEST_SKIP() << Mutter->Error();
        ASSERT_EQ(Mutter->Error(), "");
        Album = PackAlbum(Dir, {TestPhoto(0, 1000, 700), TestPhoto(1, 600, 900)}, {5});
        WriteSettings(Dir, 100, 2);
        // The pointer in the top left corner of the desktop, whatever the
        // compositor chose: motion stops at the edge.
        ASSERT_TRUE(Mutter->Send("move -10000 -10000")) << Mutter->Log();
        Witness = Mutter->Spawn({LUMENFOLD_KEY_WITNESS, Dir + "/keys"}, Dir + "/witness.log",
                                {{"QT_QPA_PLATFORM", "wayland"}});
        ASSERT_TRUE(WaitFor([&] { return Keys().find("focus") != std::string::npos; }, 15s))
            << TMutter::Slurp(Dir + "/witness.log");
        // The remote-desktop keyboard comes some time after its session:
        // a first key, typed until the window has it.
        ASSERT_TRUE(Mutter->Prime(KeyZ, [&] { return Keys().find("key z") != std::string::npos; }))
            << Keys() << Mutter->Log();
    }
    void TearDown() override
    {
        if (Witness > 0) {
            kill(-Witness, SIGKILL);
            waitpid(Witness, nullptr, 0);
        }
    }
    // The show, once it holds the keyboard: the window below has lost it.
    std::unique_ptr<TPlayer> Start()
    {
        const size_t blurs = Count("blur");
        auto player = std::make_unique<TPlayer>(Album, std::vector<std::string>{"/s"}, "", Dir, Mutter->Env());
        EXPECT_TRUE(WaitFor([&] { return Count("blur") > blurs || !player->Running(); }, 15s))
            << "the window below kept the keyboard\n"
            << player->Stderr();
        EXPECT_TRUE(player->Running()) << player->Stderr();
        return player;
    }
    std::string Keys() const { return TMutter::Slurp(Dir + "/keys"); }
    size_t Count(const std::string& what) const
    {
        const std::string keys = Keys();
        size_t n = 0;
        for (size_t at = keys.find(what); at != std::string::npos; at = keys.find(what, at + 1))
            ++n;
        return n;
    }

    TTempFolder Folder{"lf-gnome"};
    std::string Dir = Folder.Path();
    std::unique_ptr<TMutter> Mutter;
    pid_t Witness = -1;
    std::string Album;
};

} // namespace

// The show takes the keyboard from the focused window without an
// activation token; Alt keeps it, another key ends it and reaches nobody
// else.
TEST_F(GnomeShow, TakesTheKeyboardAndKeepsItsKeysFromTheWindowBelow)
{
    auto player = Start();
    ASSERT_TRUE(Mutter->Send("key " + std::string(AltL)));
    EXPECT_FALSE(player->WaitExit(1s)) << "ended by Alt\n" << player->Stderr();
    ASSERT_TRUE(Mutter->Send("key " + std::string(KeyA)));
    EXPECT_EQ(player->WaitExit(5s), 0) << player->Stderr();
    EXPECT_EQ(Keys().find("key a"), std::string::npos) << "the window below got the key:\n" << Keys();
}

TEST_F(GnomeShow, PointerMovesOfOnePixelKeepItAndTenEndIt)
{
    auto player = Start();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Mutter->Send("move 1 0"));
    EXPECT_FALSE(player->WaitExit(1s)) << "ended by one-pixel moves\n" << player->Stderr();
    ASSERT_TRUE(Mutter->Send("move 10 0"));
    EXPECT_EQ(player->WaitExit(5s), 0) << player->Stderr();
}

// mutter sends no enter to a window mapped under a resting pointer: the
// first move the show hears is one that went from there, however far.
TEST_F(GnomeShow, OneJumpOfThePointerEndsIt)
{
    auto player = Start();
    ASSERT_TRUE(Mutter->Send("move 400 300"));
    EXPECT_EQ(player->WaitExit(5s), 0) << player->Stderr();
}

// Every monitor is the show's: the pointer put on the middle of either (the
// first one's over the window below) lands on one of its windows and ends
// it. Only a window under the pointer hears it move, so an end while the
// pointer stays there shows that the show is there; it moves on the spot
// until then, as the show's window on that monitor may come a little after
// the one that took the keyboard.
TEST_F(GnomeShow, CoversEveryMonitor)
{
    const struct {
        const char* Where;
        int X, Y; // from the desktop's top left corner; the second monitor starts at 800,0
    } probes[] = {{"the first monitor, over the window below", 400, 300}, {"the second monitor", 1120, 240}};
    for (const auto& probe : probes) {
        SCOPED_TRACE(probe.Where);
        auto player = Start();
        ASSERT_TRUE(Mutter->Send("move " + std::to_string(probe.X) + " " + std::to_string(probe.Y)));
        int step = 10;
        EXPECT_TRUE(WaitFor(
            [&] {
                if (player->WaitExit(200ms))
                    return true;
                step = -step;
                return Mutter->Send("move " + std::to_string(step) + " 0") && false;
            },
            10s, 1ms))
            << "nothing of the show there\n"
            << player->Stderr();
        EXPECT_EQ(player->WaitExit(0ms), 0) << player->Stderr();
        ASSERT_TRUE(Mutter->Send("move -10000 -10000"));
    }
}
