// SPDX-License-Identifier: GPL-3.0-or-later
#include "saver/ShowCommand.h"

#include "tests/support/AlbumFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace lf;
using namespace lf::test;

namespace {

// Checks what is settled before an album is shown: which album plays, where the player and the
// demo lie, whether a file is an album, and the arguments the player gets. The tests lay out real
// files in a temporary folder, mostly through Make, and the code under test looks at them there,
// so presence, mode and content decide the results. Expected paths are built from the same folder.
class ShowCommand : public testing::Test {
protected:
    std::string Make(const std::string& relative, const std::string& text = "x", mode_t mode = 0644)
    {
        const std::string path = Folder.File(relative);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << text;
        // Set after writing, because the mode of a newly created file is cut down by the umask
        // while chmod's is exact.
        chmod(path.c_str(), mode);
        return path;
    }
    TTempFolder Folder{"lf-showcmd"};
};

TEST_F(ShowCommand, PicksTheCommandLinesAlbumThenTheChosenThenTheDemo)
{
    const std::string chosen = Make("Holiday.scr"), demo = Make("Demo.scr");
    auto pick = [&](const std::string& commandLine, const std::string& album, const std::string& demoAlbum) {
        return PickAlbum(commandLine, TSaverChoice{album, 300}, demoAlbum);
    };
    // This file does not exist and is picked all the same: a path from the command line is not
    // swapped for another album, unlike a chosen one that is gone.
    auto a = pick("/given.scr", chosen, demo);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Path, "/given.scr");
    EXPECT_EQ(a->From, TAlbumFrom::CommandLine);

    a = pick("", chosen, demo);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Path, chosen);
    EXPECT_EQ(a->From, TAlbumFrom::Chosen);

    a = pick("", "", demo);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Path, demo);
    EXPECT_EQ(a->From, TAlbumFrom::Demo);
    EXPECT_EQ(a->Note, "no album is chosen");

    // A chosen album that went: the demo plays, and the note says why.
    a = pick("", Folder.File("Gone.scr"), demo);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Path, demo);
    EXPECT_NE(a->Note.find("Gone.scr is not there"), std::string::npos) << a->Note;

    // Without a demo to fall back on the result is empty, both for no choice and for a lost one.
    EXPECT_FALSE(pick("", "", ""));
    EXPECT_FALSE(pick("", Folder.File("Gone.scr"), ""));
}

TEST_F(ShowCommand, FindsThePlayerAndTheDemoInstalledOrInABuildTree)
{
    // Installed: <prefix>/bin beside <prefix>/share.
    Make("usr/bin/lumenfold", "elf", 0755);
    Make("usr/share/lumenfold/Lumenfold-Demo.scr");
    // The place is the program's folder with its closing slash. The expected demo path has no ".."
    // in it, so a path merely joined as bin/../share would not compare equal.
    TInstallPlaces installed{Folder.File("usr/bin/")};
    EXPECT_EQ(installed.Player(), Folder.File("usr/bin/lumenfold"));
    EXPECT_EQ(installed.DemoAlbum(), Folder.File("usr/share/lumenfold/Lumenfold-Demo.scr"));

    // A build tree: saver/ beside player/ and demo/.
    std::filesystem::create_directories(Folder.File("build/saver"));
    Make("build/player/lumenfold", "elf", 0755);
    Make("build/demo/Lumenfold-Demo.scr");
    TInstallPlaces build{Folder.File("build/saver/")};
    EXPECT_EQ(build.Player(), Folder.File("build/player/lumenfold"));
    EXPECT_EQ(build.DemoAlbum(), Folder.File("build/demo/Lumenfold-Demo.scr"));

    // A player that cannot run, and nothing at all.
    Make("other/bin/lumenfold", "text", 0644);
    // The file is there but has no execute bit, so the answer is an empty string and not its path.
    EXPECT_EQ((TInstallPlaces{Folder.File("other/bin/")}.Player()), "");
    EXPECT_EQ((TInstallPlaces{Folder.File("other/bin/")}.DemoAlbum()), "");
}

TEST_F(ShowCommand, TellsAnAlbumFromOtherFiles)
{
    const std::string album = Folder.File("Album.scr"), empty = Folder.File("Empty.scr");
    WriteAlbumFile(album, {'E', 'L', 'F'}, {.Photos = {{0xFF, 0xD8, 0xFF, 0xD9}}});
    // Differs from the first album only in having no photos, so it gets past "carries no album"
    // and is refused for its count.
    WriteAlbumFile(empty, {'E', 'L', 'F'}, {});
    std::string why;
    EXPECT_TRUE(IsAlbumFile(album, why)) << why;
    struct {
        std::string Path;
        const char* Why;
    } refused[] = {
        {Make("photo.jpg"), "carries no album"},
        {empty, "holds no photos"},
        {Folder.File("missing.scr"), "No such file"},
        {Folder.Path(), "is not a file"},
    };
    for (const auto& r : refused) {
        // Emptied so that a reason left by the case before cannot satisfy this one.
        why.clear();
        EXPECT_FALSE(IsAlbumFile(r.Path, why)) << r.Path;
        EXPECT_NE(why.find(r.Why), std::string::npos) << why;
    }
    // The album path is an element of its own, so spaces in it need no quoting.
    EXPECT_EQ(ShowArgv("/usr/bin/lumenfold", album),
              (std::vector<std::string>{"/usr/bin/lumenfold", "--album", album, "/s"}));
}

} // namespace
