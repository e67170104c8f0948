// SPDX-License-Identifier: GPL-3.0-or-later
// lumenfold --album FILE: the installed player plays the album another file
// carries (a data file, or another machine's album), or refuses the file in
// one line before any window opens.
#include "E2eSupport.h"
#include "player/ScreenSaver.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace lf;
using namespace lf::test;
using namespace std::chrono_literals;

namespace {

// --album FILE is taken only as the first two arguments, and what follows
// keeps the meaning it has alone.
TEST(SplitAlbumOption, TakesTheFileOnlyInFrontOfTheMode)
{
    struct TCase {
        std::vector<std::string> Args;
        bool Given;
        std::string File;
        std::vector<std::string> Rest;
    };
    const TCase cases[] = {
        {{}, false, "", {}},
        {{"/s"}, false, "", {"/s"}},
        {{"--album", "a.scr"}, true, "a.scr", {}},
        {{"--album", "/x/a.scr", "/p", "77"}, true, "/x/a.scr", {"/p", "77"}},
        {{"--album", "--root", "--root"}, true, "--root", {"--root"}},
        {{"/s", "--album", "a.scr"}, false, "", {"/s", "--album", "a.scr"}},
        {{"--window-id", "5", "--album", "a.scr"}, false, "", {"--window-id", "5", "--album", "a.scr"}},
    };
    for (const auto& c : cases) {
        TAlbumOption o = SplitAlbumOption(c.Args);
        EXPECT_EQ(o.Given, c.Given) << testing::PrintToString(c.Args);
        EXPECT_EQ(o.File, c.File);
        EXPECT_EQ(o.Rest, c.Rest);
        if (c.Given) {
            EXPECT_EQ(ChooseMode(o.Rest), ChooseMode(c.Rest)) << "the mode is chosen from what follows";
        }
    }
    EXPECT_THROW(SplitAlbumOption({"--album"}), std::runtime_error);
    EXPECT_THROW(SplitAlbumOption({"--album", ""}), std::runtime_error);
}

// Files that carry no album to play are refused in every mode: exit code
// 1 and one line on stderr that names the file and the reason, without a
// display being needed.
TEST(AlbumOption, RefusesAFileWithoutAnAlbumInOneLine)
{
    TTempFolder folder("lf-album-option");
    const std::string dir = folder.Path();
    std::ofstream(dir + "/notes.txt") << "not an album\n";
    fs::create_directory(dir + "/folder.scr");
    // Cut inside a text: the trailer is there, the album is not readable.
    std::vector<uint8_t> cut(64, 0x20);
    AppendAlbum(cut, {.Photos = {}, .GeneratorName = "a text that the cut leaves short"});
    std::vector<uint8_t> damaged(cut.begin(), cut.begin() + 64 + 284 + 4 + 3);
    damaged.insert(damaged.end(), cut.end() - 8, cut.end());
    WriteFileBytes(dir + "/damaged.scr", damaged);
    struct TCase {
        std::string File, Reason;
    };
    std::vector<TCase> cases = {
        {dir + "/missing.scr", "no such file"},   {dir + "/folder.scr", "is a directory"},
        {dir + "/notes.txt", "carries no album"}, {dir + "/damaged.scr", "carries a damaged album"},
        {PlayerPath(), "carries no album"}, // the bare player
    };
    if (geteuid() != 0) { // root reads any file
        std::ofstream(dir + "/locked.scr") << "x";
        fs::permissions(dir + "/locked.scr", fs::perms::none);
        cases.push_back({dir + "/locked.scr", "cannot be read"});
    }
    for (const auto& c : cases) {
        for (const char* mode : {"/s", "/c", "--root"}) {
            SCOPED_TRACE(c.File + " " + mode);
            TPlayer player(PlayerPath(), {"--album", c.File, mode}, "", dir);
            EXPECT_EQ(player.WaitExit(10s), 1);
            std::string err = player.Stderr();
            EXPECT_EQ(err.rfind("lumenfold: " + c.File + ": ", 0), 0u) << err;
            EXPECT_NE(err.find(c.Reason), std::string::npos) << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        }
    }
    TPlayer bare(PlayerPath(), {"--album"}, "", dir);
    EXPECT_EQ(bare.WaitExit(10s), 1);
    EXPECT_NE(bare.Stderr().find("--album needs the file"), std::string::npos) << bare.Stderr();
}

class AlbumOptionShow : public TE2eTest {
protected:
    AlbumOptionShow() : TE2eTest(640, 480) {}
};

// A data file, not a program, with an album appended plays in the hosted
// show and in /s through the installed player, also named by a path
// relative to the folder it starts in.
TEST_F(AlbumOptionShow, PlaysTheAlbumADataFileCarries)
{
    std::vector<uint8_t> data(5000, 'd');
    WriteAlbumFile(Dir + "/photos.dat", data,
                   {.Photos = {TestPhoto(0, 500, 300), TestPhoto(1, 300, 500)}, .Effects = {5}});
    fs::permissions(Dir + "/photos.dat", fs::perms::owner_read | fs::perms::owner_write);
    WriteSettings(Dir, 30, 2);
    TBitmap hosted, full;
    FittedPhoto(Dir + "/photos.dat", 320, 240, 0, hosted);
    FittedPhoto(Dir + "/photos.dat", W, H, 0, full);

    uint32_t host = Screen->MakeWindow(320, 240);
    {
        TPlayer player(PlayerPath(), {"--album", Dir + "/photos.dat", "--window-id", HexId(host)}, Server.Display(),
                       Dir);
        ASSERT_TRUE(WaitFor(host, hosted, 10s)) << player.Stderr();
        kill(player.Pid(), SIGTERM);
        EXPECT_EQ(player.WaitExit(5s), 128 + SIGTERM) << player.Stderr();
    }
    // Relative to the player's working folder: it is made absolute before
    // the show opens it.
    TPlayer player(PlayerPath(), {"--album", "photos.dat", "/s"}, Server.Display(), Dir, {}, [&] {
        if (chdir(Dir.c_str()) != 0)
            _exit(125);
    });
    ASSERT_TRUE(WaitFor(full, 10s)) << player.Stderr();
    kill(player.Pid(), SIGTERM);
    EXPECT_EQ(player.WaitExit(5s), 128 + SIGTERM) << player.Stderr();
}

} // namespace
