/*
 * Checks how command-line arguments turn into a saver mode and, for a hosted show, into a window
 * number and a music flag. Tables of argument lists go through ChooseMode, and ChooseHostedTarget
 * also takes a second string, which may be null. The tests share no state, so a new rule needs
 * just a new row.
 */
#include "shell/ScreenSaver.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace lf;

TEST(ChooseMode, FirstOrSecondCharacterDecides)
{
    using M = TSaverMode;
    struct Case { std::vector<std::string> args; M want; };
    // C beats S and S beats P in either of the first two characters: "SC" configures and "PS"
    // shows. In "/xs" the s stands third, so it selects nothing. No argument at all configures,
    // while an empty one gives None.
    const Case cases[] = {
        {{}, M::Configure}, {{"/c"}, M::Configure}, {{"-C"}, M::Configure}, {{"c"}, M::Configure},
        {{"/c:1234"}, M::Configure}, {{"SC"}, M::Configure}, {{"CS"}, M::Configure},
        {{"/s"}, M::Show}, {{"-S"}, M::Show}, {{"s"}, M::Show}, {{"PS"}, M::Show}, {{"xS"}, M::Show},
        {{"/sx"}, M::Show}, {{"/p", "1234"}, M::Preview}, {{"xP", "1234"}, M::Preview}, {{"p"}, M::Preview},
        {{"/xs"}, M::None}, {{"/a", "1234"}, M::None}, {{""}, M::None}, {{"/"}, M::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseMode(c.args), c.want) << (c.args.empty() ? "(none)" : c.args[0]);
}

TEST(ChooseMode, DaemonOptionsSelectTheHostedShowOnly)
{
    using M = TSaverMode;
    struct Case { std::vector<std::string> args; M want; };
    const Case cases[] = {
        {{"--root"}, M::Hosted}, {{"-root"}, M::Hosted}, {{"--window-id", "0x1a"}, M::Hosted},
        {{"-window-id", "26"}, M::Hosted}, {{"--root", "--window-id", "0x1a"}, M::Hosted},
        // Letter modes keep their meaning, wherever the options stand.
        {{"/s", "--root"}, M::Show}, {{"/p", "--window-id"}, M::Preview}, {{"/a", "--root"}, M::None},
        {{"--Root"}, M::None}, {{"-r"}, M::None}, {{"--root=1"}, M::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseMode(c.args), c.want) << c.args[0];
}

TEST(ChooseHostedTarget, WindowIdWinsAndTurnsTheMusicOff)
{
    struct Case {
        std::vector<std::string> Args;
        const char* Env;
        uint32_t Window;
        bool Music;
    };
    const Case cases[] = {
        {{"--root"}, nullptr, 0, true},
        {{"--root"}, "", 0, true},
        {{"--root"}, "0x1A00003", 0x1A00003, true},
        {{"-root"}, "4242", 4242, true},
        {{"--root", "--window-id", "0x2c"}, "0x1A00003", 0x2c, false},
        {{"--window-id", "44"}, nullptr, 44, false},
        {{"-window-id", "0XFFFFFFFF"}, nullptr, 0xFFFFFFFF, false},
    };
    for (const auto& c : cases) {
        THostedTarget t = ChooseHostedTarget(c.Args, c.Env);
        EXPECT_EQ(t.Window, c.Window) << c.Args.back();
        EXPECT_EQ(t.Music, c.Music) << c.Args.back();
    }
    // 0x100000000 and 4294967296 are the same number, one above the largest window accepted in the
    // table.
    for (const char* bad : {"", "0", "0x", "-1", "12abc", "0x100000000", "4294967296", "$1A", " 12"}) {
        EXPECT_THROW(ChooseHostedTarget({"--window-id", bad}, nullptr), std::runtime_error) << bad;
        // An empty Env counts as unset in the table above, so "x" replaces it here to keep the
        // expected throw.
        EXPECT_THROW(ChooseHostedTarget({"--root"}, bad[0] ? bad : "x"), std::runtime_error) << bad;
    }
    EXPECT_THROW(ChooseHostedTarget({"--root", "--window-id"}, nullptr), std::runtime_error);
}
