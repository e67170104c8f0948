// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/ErrorBox.h"
#include "platform/core/IniFile.h"
#include "platform/core/SysUtils.h"
#include "settings/Settings.h"

#include "TempConfigDir.h"
#include "tests/support/ScopedFileSizeLimit.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace lf;
using namespace lf::test;

namespace lf {
// Checks how settings are read and saved: number syntax and defaults, what a save keeps of a file
// already there, which folder is used, and what is left on disk when a write fails or two
// processes save at once. Most tests write a file into a temporary config folder, call
// LoadSettings or SaveSettings and compare values or the whole text; the last one covers the error
// box. GoogleTest finds PrintTo by the namespace of its argument, so it has to stay in lf, and the
// casts to int make the orders print as numbers, not characters.
void PrintTo(const TSettings& s, std::ostream* out)
{
    *out << "orders " << int(s.EffectSeq) << "/" << int(s.PhotoSeq) << ", delays " << s.EffectDelay << "/"
         << s.PhotoDelay << ", sound " << s.PlaySound;
}
} // namespace lf

namespace {

// Directory iteration has no fixed order, so the names are sorted to be compared as a whole list.
// Nothing is filtered out, so a leftover file of any name makes such a comparison fail.
std::vector<std::string> DirEntries(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What a save leaves in the folder: the file and the lock beside it.
const std::vector<std::string> FileAndLock{"Lumenfold ScreenSaver.INI", "Lumenfold ScreenSaver.INI.lock"};

} // namespace

using SettingsFile = TempConfigDir;

TEST_F(SettingsFile, NoFileGivesDefaultsAndCreatesNothing)
{
    EXPECT_EQ(LoadSettings(),
              (TSettings{.EffectSeq = 1, .PhotoSeq = 1, .EffectDelay = 4, .PhotoDelay = 3, .PlaySound = true}));
    EXPECT_FALSE(std::filesystem::exists(IniPath()));
    // Stricter than the check above: loading must not leave a lock file behind either.
    EXPECT_TRUE(DirEntries(FDir).empty());
}

TEST_F(SettingsFile, ReadsValuesInTheIntegerSyntaxElseTheDefault)
{
    struct Case {
        const char* key;
        const char* text;
        int32_t want;
    };
    // Unreadable text gives the key's default, and so does 2147483648, one past the largest 32-bit
    // signed number. Loading does not clamp the delays: 99 and -5 come through. The orders keep
    // their low eight bits, so 258 gives 258 - 256 = 2, 256 gives 0, and both -1 and 0x1FF give
    // 255. For the sound any number but 0 means on, and so does unreadable text, on being its
    // default.
    const Case cases[] = {
        {"PhotoDelay", "0x0A", 10},  {"PhotoDelay", "$A", 10},
        {"PhotoDelay", "0XA", 10},   {"PhotoDelay", "ten", 3},
        {"PhotoDelay", "10s", 3},    {"PhotoDelay", "", 3},
        {"PhotoDelay", "0x", 3},     {"PhotoDelay", "0x-1", 3},
        {"PhotoDelay", "1 0", 3},    {"PhotoDelay", "  7  ", 7},
        {"PhotoDelay", "+12", 12},   {"PhotoDelay", "-5", -5},
        {"PhotoDelay", "99", 99},    {"PhotoDelay", "2147483648", 3},
        {"PhotoDelay", "\"6\"", 6},  {"EffectDelay", "1", 1},
        {"EffectDelay", "0x10", 16}, {"EffectDelay", "x", 4},
        {"Effect Seq", "258", 2},    {"Effect Seq", "-1", 255},
        {"Effect Seq", "2", 2},      {"Effect Seq", "0x1FF", 255},
        {"Effect Seq", "one", 1},    {"Photo Seq", "256", 0},
        {"Photo Seq", "$102", 2},    {"Photo Seq", "", 1},
        {"Play Sound", "", 1},       {"Play Sound", "0", 0},
        {"Play Sound", "2", 1},      {"Play Sound", "yes", 1},
        {"Play Sound", "0x0", 0},    {"Play Sound", "-1", 1},
    };
    for (const auto& c : cases) {
        WriteText(IniPath(), std::string("[ScreenSaver]\n") + c.key + "=" + c.text + "\n");
        TSettings s = LoadSettings();
        const std::string key = c.key;
        // Brings fields of different types to one integer type so that a single table can hold
        // them. The last branch takes any other key name, so a key added to the table needs a
        // branch of its own.
        int32_t got = key == "PhotoDelay"    ? s.PhotoDelay
                      : key == "EffectDelay" ? s.EffectDelay
                      : key == "Effect Seq"  ? s.EffectSeq
                      : key == "Photo Seq"   ? s.PhotoSeq
                                             : int32_t(s.PlaySound);
        EXPECT_EQ(got, c.want) << c.key << "=" << c.text;
    }
}

TEST_F(SettingsFile, FindsSectionAndKeysWhateverTheirCase)
{
    // The 9 stands in another section ahead of the right one, so a search that ignored sections
    // would return it. The blanks around the key must not matter, and the absent effect delay
    // keeps its default of 4.
    WriteText(IniPath(), "[other]\nPhotoDelay=9\n[screensaver]\n photodelay = 7\nEFFECT SEQ=0\n");
    TSettings s = LoadSettings();
    EXPECT_EQ(s.PhotoDelay, 7);
    EXPECT_EQ(s.EffectSeq, 0);
    EXPECT_EQ(s.EffectDelay, 4);
}

TEST_F(SettingsFile, SavesFiveKeysInOrderAndReadsThemBack)
{
    SaveSettings({.EffectSeq = 0, .PhotoSeq = 1, .EffectDelay = 8, .PhotoDelay = 10, .PlaySound = false});
    EXPECT_EQ(ReadText(IniPath()),
              "[ScreenSaver]\nEffect Seq=0\nPhoto Seq=1\nPhotoDelay=10\nEffectDelay=8\nPlay Sound=0\n");
    EXPECT_EQ(LoadSettings(),
              (TSettings{.EffectSeq = 0, .PhotoSeq = 1, .EffectDelay = 8, .PhotoDelay = 10, .PlaySound = false}));

    // Values outside the dialog's ranges are written as they are: saving does not clamp, just as
    // loading does not. The keys now exist already and keep their order.
    SaveSettings({.EffectSeq = 255, .PhotoSeq = 2, .EffectDelay = -3, .PhotoDelay = 0, .PlaySound = true});
    EXPECT_EQ(ReadText(IniPath()),
              "[ScreenSaver]\nEffect Seq=255\nPhoto Seq=2\nPhotoDelay=0\nEffectDelay=-3\nPlay Sound=1\n");
}

TEST_F(SettingsFile, SaveKeepsEverythingElseInTheFile)
{
    // Around the settings: other sections, comments, blank lines, a key of
    // someone else's, and a last line without its line end.
    const std::string above = "; written by hand\n[Display]\nPhotoDelay=77\n\n[screensaver]\n; the show\n";
    // Starts with a blank line, which has to remain below the added keys: they go right after the
    // section's last key, not at the end of the section.
    const std::string below = "\n[Last]\nKey=Value";
    // The key found keeps its lower-case spelling, while the blanks around the equals sign and
    // after the value disappear. The 77 under [Display] belongs to another section and must stay.
    WriteText(IniPath(), above + "photo seq = 2   \nExtra=keep me\n" + below);
    // A save must carry the file's permissions over, even if it puts a new file in place of the
    // old one. The check at the end masks with 07777 to leave out the file type bits.
    chmod(IniPath().c_str(), 0640);
    SaveSettings({.EffectSeq = 0, .PhotoSeq = 1, .EffectDelay = 8, .PhotoDelay = 10, .PlaySound = false});
    // The key found is rewritten where it stands; the others follow the
    // section's last key.
    EXPECT_EQ(ReadText(IniPath()), above +
                                       "photo seq=1\nExtra=keep me\n"
                                       "Effect Seq=0\nPhotoDelay=10\nEffectDelay=8\nPlay Sound=0\n" +
                                       below);
    struct stat st;
    ASSERT_EQ(stat(IniPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(SettingsFile, DirectoryEndingInSlashGivesDoubleSeparator)
{
    FConfigHome.Set(FDir + "/");
    // The separator is added without looking at the folder's last character. The system treats two
    // slashes as one, so the file still turns up at the usual path below.
    EXPECT_EQ(SettingsFileName(), FDir + "//Lumenfold ScreenSaver.INI");
    SaveSettings({});
    EXPECT_EQ(LoadSettings().PhotoDelay, 3);
    EXPECT_TRUE(std::filesystem::exists(IniPath()));
}

TEST_F(SettingsFile, WindowsDirFallsBackToHomeConfig)
{
    TScopedEnv home("HOME", FDir);
    // An unset variable and an empty one have to lead to the same fallback, so both are tried,
    // here and for HOME.
    FConfigHome.Set(std::nullopt);
    EXPECT_EQ(GetWindowsDir(), FDir + "/.config/");
    FConfigHome.Set("");
    EXPECT_EQ(GetWindowsDir(), FDir + "/.config/");
    // Without HOME (a service, a cron job): the home the system knows.
    struct passwd* user = getpwuid(geteuid());
    ASSERT_NE(user, nullptr);
    // A precondition of the checks below: without a home folder in the user database there would
    // be no path to expect.
    ASSERT_NE(std::string(user->pw_dir), "");
    for (bool unset : {true, false}) {
        home.Set(unset ? std::nullopt : std::optional<std::string>(""));
        EXPECT_EQ(GetWindowsDir(), std::string(user->pw_dir) + "/.config/") << (unset ? "unset" : "empty");
    }
    home.Set(FDir);
    // A missing directory is made on the first write.
    SaveSettings({.PhotoSeq = 0});
    // The first two lines are 14 and 13 characters long with their line ends, hence 27. They show
    // that the file was made in the new folder; the rest is left to other tests.
    EXPECT_EQ(ReadText(FDir + "/.config/Lumenfold ScreenSaver.INI").substr(0, 27), "[ScreenSaver]\nEffect Seq=1\n");
}

TEST_F(SettingsFile, RefusedWriteRaisesUnableToWriteWithThePath)
{
    // A file in the place of a folder makes the save fail for root as well, which permission bits
    // would not do.
    WriteText(FDir + "/plain", "not a directory");
    FConfigHome.Set(FDir + "/plain/cfg");
    try {
        SaveSettings({});
        FAIL() << "no error raised";
    } catch (const Exception& e) {
        // The message is compared whole: the path, then the system's own reason, which for a file
        // used as a folder is ENOTDIR.
        EXPECT_EQ(std::string(e.what()),
                  "Unable to write to " + FDir + "/plain/cfg/Lumenfold ScreenSaver.INI: " + std::strerror(ENOTDIR));
    }
    EXPECT_EQ(ReadText(FDir + "/plain"), "not a directory");
}

TEST_F(SettingsFile, WriteFailingMidwayKeepsTheOldFileWholeAndNoPartFile)
{
    // The old file is 27 bytes, the new one 88: a 45-byte file size limit
    // refuses the new file part way through.
    const std::string old = "[ScreenSaver]\nEffect Seq=1\n";
    WriteText(IniPath(), old);
    std::string error;
    {
        // The limit ends with this block, so the checks that follow, and any output they write,
        // run without it. The message is kept outside the block for that reason.
        TScopedFileSizeLimit limit(45);
        try {
            SaveSettings({.EffectSeq = 0, .PhotoSeq = 0, .EffectDelay = 8, .PhotoDelay = 10, .PlaySound = false});
        } catch (const Exception& e) {
            error = e.what();
        }
    }

    EXPECT_EQ(error, "Unable to write to " + IniPath() + ": " + std::strerror(EFBIG));
    EXPECT_EQ(ReadText(IniPath()), old);
    // The lock file may remain after a failed save, but a partly written file beside it may not.
    EXPECT_EQ(DirEntries(FDir), FileAndLock);
}

// Two options dialogs pressing OK at once: whenever it is read, the file
// holds one dialog's five choices whole.
TEST_F(SettingsFile, TwoSavesAtOnceNeverMix)
{
    // The sets differ in all five fields, so a file that took any of them from the other set
    // matches neither expected text.
    const TSettings sets[2] = {
        {.EffectSeq = 0, .PhotoSeq = 0, .EffectDelay = 2, .PhotoDelay = 1, .PlaySound = false},
        {.EffectSeq = 1, .PhotoSeq = 1, .EffectDelay = 8, .PhotoDelay = 10, .PlaySound = true},
    };
    std::string texts[2];
    // The expected texts come from saves made one at a time. They also leave a complete file in
    // place before the children start, so the first read below has something to find.
    for (int i = 0; i < 2; ++i) {
        SaveSettings(sets[i]);
        texts[i] = ReadText(IniPath());
    }
    constexpr int Saves = 150;
    pid_t children[2];
    for (int i = 0; i < 2; ++i) {
        children[i] = fork();
        if (children[i] == 0) {
            // An exception must not leave the child's branch, or the child would carry on in the
            // parent's test code. _exit ends it without running the exit handlers it inherited,
            // and status 2 tells the parent that a save failed.
            try {
                for (int n = 0; n < Saves; ++n)
                    SaveSettings(sets[i]);
            } catch (...) {
                _exit(2);
            }
            _exit(0);
        }
    }
    int reads = 0, mixed = 0, running = 2;
    std::string firstMix;
    while (running > 0) {
        std::string now = ReadText(IniPath());
        ++reads;
        // The count goes up only for a text that matches neither set, and the first such text is
        // kept for the failure message.
        if (now != texts[0] && now != texts[1] && mixed++ == 0)
            firstMix = now;
        for (pid_t& child : children) {
            int status = 0;
            // WNOHANG returns at once while a child is still running, so the parent goes on
            // reading during the saves. A child that has ended is set to 0, which keeps it from
            // being waited for or counted twice.
            if (child > 0 && waitpid(child, &status, WNOHANG) == child) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
                child = 0;
                --running;
            }
        }
    }
    EXPECT_EQ(mixed, 0) << "of " << reads << " reads; the first:\n" << firstMix;
    TSettings last = LoadSettings();
    // Which process saves last is left to chance, so either set is right as long as it is whole.
    EXPECT_TRUE(last == sets[0] || last == sets[1]) << testing::PrintToString(last);
    EXPECT_EQ(DirEntries(FDir), FileAndLock);
}

TEST(ErrorBox, ReportsOnStderrAndNeverWaitsInAnUnattendedRun)
{
    testing::internal::CaptureStderr();
    ShowErrorBox("Unable to write to /x/y.INI");
    // RunHandler has to catch the exception and report it, or the throw would end the test here.
    // The second call shows that a handler which does not throw is simply run.
    RunHandler([] { throw Exception("Cannot open file /nowhere"); });
    bool ran = false;
    RunHandler([&] { ran = true; });
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Unable to write to /x/y.INI"), std::string::npos) << err;
    EXPECT_NE(err.find("Cannot open file /nowhere"), std::string::npos) << err;
    EXPECT_TRUE(ran);
}
