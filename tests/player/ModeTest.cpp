// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/ScreenSaver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <sys/wait.h>

using namespace lf;

// Checks how command-line arguments turn into a player mode and, for the hosted show, into a
// target window and a music flag. The first three tests pass tables of arguments straight to
// ChooseMode and ChooseHostedTarget, with no process or display. The last one runs the player
// itself through a shell and reads its output and exit code.
TEST(ChooseMode, FirstOrSecondCharacterDecides)
{
    using M = TSaverMode;
    struct Case {
        std::vector<std::string> args;
        M want;
    };
    // The rows fix a precedence as well as the letters: C beats S in either order ("SC", "CS"),
    // and S beats P ("PS"). A letter in third place does not count, so "/xs" is None. No argument
    // at all means Configure, but an empty one means None.
    const Case cases[] = {
        {{}, M::Configure},
        {{"/c"}, M::Configure},
        {{"-C"}, M::Configure},
        {{"c"}, M::Configure},
        {{"/c:1234"}, M::Configure},
        {{"SC"}, M::Configure},
        {{"CS"}, M::Configure},
        {{"/s"}, M::Show},
        {{"-S"}, M::Show},
        {{"s"}, M::Show},
        {{"PS"}, M::Show},
        {{"xS"}, M::Show},
        {{"/sx"}, M::Show},
        {{"/p", "1234"}, M::Preview},
        {{"xP", "1234"}, M::Preview},
        {{"p"}, M::Preview},
        {{"/xs"}, M::None},
        {{"/a", "1234"}, M::None},
        {{""}, M::None},
        {{"/"}, M::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseMode(c.args), c.want) << (c.args.empty() ? "(none)" : c.args[0]);
}

TEST(ChooseMode, DaemonOptionsSelectTheHostedShowOnlyAndHelpPrints)
{
    using M = TSaverMode;
    struct Case {
        std::vector<std::string> args;
        M want;
    };
    // The option names match whole and in lower case, so "--Root" and "--root=1" select nothing.
    const Case cases[] = {
        {{"--root"}, M::Hosted},
        {{"-root"}, M::Hosted},
        {{"--window-id", "0x1a"}, M::Hosted},
        {{"-window-id", "26"}, M::Hosted},
        {{"--root", "--window-id", "0x1a"}, M::Hosted},
        // Letter modes keep their meaning, wherever the options stand.
        {{"/s", "--root"}, M::Show},
        {{"/p", "--window-id"}, M::Preview},
        {{"/a", "--root"}, M::None},
        {{"--Root"}, M::None},
        {{"-r"}, M::None},
        {{"--root=1"}, M::None},
        // --help and --version, exactly and first only, print and end.
        {{"--help"}, M::Help},
        {{"--version"}, M::Version},
        {{"--help", "/s"}, M::Help},
        {{"/s", "--help"}, M::Show},
        {{"-help"}, M::None},
        {{"--HELP"}, M::None},
        {{"--version=1"}, M::None},
    };
    // Every row here has a first argument, so args[0] needs no guard for an empty list.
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
    // An empty variable counts as unset and gives window 0. A window taken from the variable keeps
    // the music; only the option turns it off, as with 0x2c over 0x1A00003.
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
    // 0x100000000 and 4294967296 are both 2^32, one past the largest 32-bit id, and must not wrap
    // to 0.
    for (const char* bad : {"", "0", "0x", "-1", "12abc", "0x100000000", "4294967296", "$1A", " 12"}) {
        EXPECT_THROW(ChooseHostedTarget({"--window-id", bad}, nullptr), std::runtime_error) << bad;
        // An empty variable is valid, as the table above shows, so "x" takes the place of the
        // empty entry here.
        EXPECT_THROW(ChooseHostedTarget({"--root"}, bad[0] ? bad : "x"), std::runtime_error) << bad;
    }
    EXPECT_THROW(ChooseHostedTarget({"--root", "--window-id"}, nullptr), std::runtime_error);
}

// The installed player asked for its usage and version, with no display:
// both go to standard output and end with exit code 0.
TEST(ChooseMode, HelpAndVersionPrintToStandardOutput)
{
    auto run = [](const char* option, int& code) {
        std::string command = std::string("env -u DISPLAY '") + LUMENFOLD_PLAYER + "' " + option + " 2>/dev/null";
        FILE* out = popen(command.c_str(), "r");
        std::string text;
        char buf[512];
        while (out && std::fgets(buf, sizeof buf, out))
            text += buf;
        // pclose waits for the command and returns its wait status, so it comes after the output
        // is read to its end.
        int status = out ? pclose(out) : -1;
        // A failed popen leaves -1, which WIFEXITED does not take for a normal exit, so code
        // becomes -1.
        code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return text;
    };
    int code = -1;
    std::string help = run("--help", code);
    EXPECT_EQ(code, 0);
    // The leading space makes each option match on its own: " -root" is not found inside "
    // --root".
    for (const char* option :
         {" /s", " /c", " /p ID", " --root", " -root", " --window-id ID", " -window-id ID", " --version"})
        EXPECT_NE(help.find(option), std::string::npos) << option << " is missing from:\n" << help;
    EXPECT_EQ(run("--version", code), std::string("lumenfold ") + LUMENFOLD_VERSION + "\n");
    EXPECT_EQ(code, 0);
}
