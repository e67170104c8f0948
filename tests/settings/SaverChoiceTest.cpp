// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SaverChoice.h"

#include "platform/core/SysUtils.h"
#include "tests/settings/TempConfigDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace lf;
using namespace lf::test;

namespace {

class SaverChoice : public TempConfigDir {
protected:
    std::string ChoicePath() const { return FDir + "/lumenfold/saver.ini"; }
};

TEST_F(SaverChoice, NothingChosenGivesNoAlbumAndTheDefaultIdleTime)
{
    EXPECT_EQ(SaverChoiceFileName(), ChoicePath());
    EXPECT_EQ(LoadSaverChoice(), (TSaverChoice{"", DefaultIdleSeconds}));
}

// What is saved comes back, the album made absolute: the daemon that runs
// the saver has a folder of its own. Blanks and quotes at a name's ends
// survive the file's own trimming.
TEST_F(SaverChoice, ReadsBackWhatWasSavedWithTheAlbumMadeAbsolute)
{
    const std::string cwd = std::filesystem::current_path().string();
    struct TCase {
        TSaverChoice Saved, Loaded;
    } cases[] = {
        {{"/home/me/Holiday.scr", 600}, {"/home/me/Holiday.scr", 600}},
        {{"Holiday.scr", 60}, {cwd + "/Holiday.scr", 60}},
        {{"/tmp/ Two ends .scr ", 300}, {"/tmp/ Two ends .scr ", 300}},
        {{"/tmp/\"quoted\"", 300}, {"/tmp/\"quoted\"", 300}},
        {{"", 120}, {"", 120}},
    };
    for (const TCase& c : cases) {
        SaveSaverChoice(c.Saved);
        EXPECT_EQ(LoadSaverChoice(), c.Loaded) << c.Saved.Album;
    }
}

TEST_F(SaverChoice, AnIdleTimeOutOfRangeOrUnreadableGivesTheDefault)
{
    std::filesystem::create_directories(FDir + "/lumenfold");
    for (const char* value : {"0", "9", "86401", "-5", "five", ""}) {
        WriteText(ChoicePath(), std::string("[Saver]\nAlbum=/a.scr\nIdleSeconds=") + value + "\n");
        EXPECT_EQ(LoadSaverChoice(), (TSaverChoice{"/a.scr", DefaultIdleSeconds})) << value;
    }
    WriteText(ChoicePath(), "[Saver]\nIdleSeconds=10\n");
    EXPECT_EQ(LoadSaverChoice().IdleSeconds, 10);
}

// The show's settings are another file: saving a choice leaves them alone.
TEST_F(SaverChoice, SavingLeavesTheShowsSettingsFileAlone)
{
    WriteText(IniPath(), "[ScreenSaver]\nPhotoDelay=7\n");
    SaveSaverChoice({"/a.scr", 300});
    EXPECT_EQ(ReadText(IniPath()), "[ScreenSaver]\nPhotoDelay=7\n");
}

// A file its owner made read-only is not replaced, whoever runs the saver.
TEST_F(SaverChoice, ARefusedWriteSaysWhyAndKeepsTheOldChoice)
{
    SaveSaverChoice({"/old.scr", 300});
    std::filesystem::permissions(ChoicePath(), std::filesystem::perms::owner_read);
    try {
        SaveSaverChoice({"/new.scr", 300});
        ADD_FAILURE() << "the write was not refused";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("Unable to write to " + ChoicePath()), std::string::npos) << e.what();
    }
    EXPECT_EQ(LoadSaverChoice().Album, "/old.scr");
}

} // namespace
