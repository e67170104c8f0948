// SPDX-License-Identifier: GPL-3.0-or-later
// The installed screen saver (player/hack, libexec/xscreensaver/lumenfold):
// which album it plays for the user's choice, and the real program playing
// it in a daemon's window as the choice changes, with no root and no
// change to the program.
#include "E2eSupport.h"
#include "player/ChosenAlbum.h"
#include "settings/SaverChoice.h"
#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace lf;
using namespace lf::test;
using namespace std::chrono_literals;

namespace {

// An album of its own in Dir, named Name, whose first photo is Photo.
std::string NamedAlbum(const std::string& dir, const std::string& name, int photo)
{
    std::string packed = PackAlbum(dir, {TestPhoto(photo, 1000, 700), TestPhoto(2, 400, 300)}, {});
    std::string path = dir + "/" + name;
    fs::rename(packed, path);
    return path;
}

} // namespace

// What plays for each choice: the chosen album when it can be played, else
// the demo with a note that names the file and says why, and how to choose.
TEST(SaverAlbumChoice, PlaysTheChosenAlbumElseTheDemoAndSaysWhy)
{
    TTempFolder folder{"lf-hack"};
    const std::string dir = folder.Path();
    const std::string chosen = NamedAlbum(dir, "Holiday.scr", 0);
    const std::string demo = NamedAlbum(dir, "Demo.scr", 1);
    std::ofstream(dir + "/photo.jpg", std::ios::binary) << std::string(64, 'x');
    mkdir((dir + "/folder.scr").c_str(), 0700);
    struct TCase {
        std::string Chosen, Demo, Plays, NoteHas;
    };
    const std::vector<TCase> cases = {
        {chosen, demo, chosen, ""},
        {"", demo, demo, "no album chosen; playing the demo album"},
        {dir + "/gone.scr", demo, demo, dir + "/gone.scr no such file; playing the demo album"},
        {dir + "/folder.scr", demo, demo, "not a regular file"},
        {dir + "/photo.jpg", demo, demo, "carries no album"},
        {"", dir + "/no-demo.scr", "", "the demo album is not installed"},
    };
    for (const TCase& c : cases) {
        TSaverAlbum album = ChooseSaverAlbum(c.Chosen, c.Demo);
        EXPECT_EQ(album.File, c.Plays) << c.Chosen;
        if (c.NoteHas.empty()) {
            EXPECT_EQ(album.Note, "") << c.Chosen;
        } else {
            EXPECT_NE(album.Note.find(c.NoteHas), std::string::npos) << album.Note;
            EXPECT_NE(album.Note.find("lumenfold-saver --choose"), std::string::npos) << album.Note;
        }
    }
}

class SaverHack : public TE2eTest {
protected:
    SaverHack() : TE2eTest(640, 480) {}
    // The saver as xscreensaver and mate-screensaver run it: --root, its
    // window in $XSCREENSAVER_WINDOW, the user's configuration in Dir.
    std::unique_ptr<TPlayer> Run(uint32_t window)
    {
        WriteSettings(Dir, 100, 2);
        return std::make_unique<TPlayer>(
            LUMENFOLD_HACK, std::vector<std::string>{"--root"}, Server.Display(), Dir,
            std::vector<std::pair<std::string, std::string>>{{"XSCREENSAVER_WINDOW", HexId(window)}});
    }
    void Choose(const std::string& album)
    {
        TScopedEnv config("XDG_CONFIG_HOME", Dir);
        SaveSaverChoice({.Album = album});
    }
    static std::unique_ptr<TBitmap> Fitted(const std::string& album)
    {
        auto photo = std::make_unique<TBitmap>();
        FittedPhoto(album, 400, 300, 0, *photo);
        return photo;
    }
};

// The demo album until one is chosen (saying how to choose), then the chosen
// one, then another: the next start plays whatever the user's file names.
TEST_F(SaverHack, PlaysTheDemoThenEachAlbumChosen)
{
    const std::string first = NamedAlbum(Dir, "First.scr", 0), second = NamedAlbum(Dir, "Second.scr", 1);
    const std::vector<std::pair<std::string, std::string>> steps = {
        {"", LUMENFOLD_DEMO_ALBUM}, {first, first}, {second, second}};
    uint32_t window = Screen->MakeWindow(400, 300);
    for (const auto& [chosen, plays] : steps) {
        Choose(chosen);
        auto saver = Run(window);
        EXPECT_TRUE(WaitFor(window, *Fitted(plays), 10s)) << "chosen: '" << chosen << "'\n" << saver->Stderr();
        kill(saver->Pid(), SIGTERM);
        EXPECT_EQ(saver->WaitExit(5s), 128 + SIGTERM) << saver->Stderr();
        const bool noted = saver->Stderr().find("playing the demo album") != std::string::npos;
        EXPECT_EQ(noted, chosen.empty()) << saver->Stderr();
    }
}

// A chosen album that went away: the demo plays, and stderr says which file
// is missing.
TEST_F(SaverHack, ChosenAlbumGoneFallsBackToTheDemo)
{
    Choose(Dir + "/Deleted.scr");
    uint32_t window = Screen->MakeWindow(400, 300);
    auto saver = Run(window);
    EXPECT_TRUE(WaitFor(window, *Fitted(LUMENFOLD_DEMO_ALBUM), 10s)) << saver->Stderr();
    EXPECT_NE(saver->Stderr().find(Dir + "/Deleted.scr no such file"), std::string::npos) << saver->Stderr();
}
