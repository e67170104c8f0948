// SPDX-License-Identifier: GPL-3.0-or-later
// "Use as screen saver": the album listed in xscreensaver's file by the
// real command, and the idle watchers' lines, which a shell must read back
// as exactly the album's path whatever the path holds.
#include "maker/ui/panes/IdleLines.h"
#include "maker/ui/panes/ScreenSaverSetup.h"

#include "PaneTestSupport.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace lf {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The words a shell makes of Line, each as the program receives it.
QStringList ShellWords(const std::string& line)
{
    QProcess sh;
    sh.start("/bin/sh", {"-c", QString::fromStdString("printf '%s\\0' " + line)});
    sh.waitForFinished(10000);
    QStringList words = QString::fromUtf8(sh.readAllStandardOutput()).split(QChar(0));
    words.removeLast(); // after the last NUL
    return words;
}

const char* const AwkwardNames[] = {
    "Holiday.scr",         "My Photos/Summer 2024.scr", "it's mine.scr", "$HOME and `id`.scr", "a\"b\\c.scr",
    "semi;colon&amp|.scr", "-starts-with-dash.scr",     "star*?.scr",    "new\nline.scr",
};

TEST(IdleLines, AShellReadsBackExactlyTheAlbumsPath)
{
    for (const char* name : AwkwardNames) {
        const std::string album = std::string("/home/user/") + name;
        SCOPED_TRACE(album);
        EXPECT_EQ(ShellWords(ShellQuote(album)), QStringList{QString::fromStdString(album)});

        // xss-lock runs its command itself.
        std::string line = XssLockLine(album);
        ASSERT_EQ(line.substr(line.size() - 2), " &");
        EXPECT_EQ(ShellWords(line.substr(0, line.size() - 2)),
                  (QStringList{"xss-lock", "--", QString::fromStdString(album), "/s"}));

        // xautolock and swayidle hand theirs to sh -c: read twice.
        for (const std::string& watched : {XautolockLine(album), SwayidleLine(album)}) {
            QStringList words = ShellWords(watched.substr(0, watched.size() - 2));
            ASSERT_GE(words.size(), 2);
            std::string command = words.last().toStdString();
            ASSERT_EQ(command.rfind("exec ", 0), 0u) << command;
            EXPECT_EQ(ShellWords(command.substr(5)), (QStringList{QString::fromStdString(album), "/s"}));
        }
    }
    EXPECT_EQ(XautolockLine("/home/user/Holiday.scr"), "xautolock -time 5 -locker 'exec /home/user/Holiday.scr /s' &");
}

class ScreenSaverSetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(FFolder.File("Photo Albums"));
        FAlbum = FFolder.File("Photo Albums/Our Summer.scr");
        std::ofstream(FAlbum) << "\x7F"
                                 "ELF album";
        fs::permissions(FAlbum, fs::perms::owner_all);
    }
    std::string ReadSettings() const
    {
        std::ifstream in(FFolder.File(".xscreensaver"));
        return {std::istreambuf_iterator<char>(in), {}};
    }

    test::TTempFolder FFolder{"lumenfold-setup"};
    test::TScopedEnv FHome{"HOME", FFolder.Path()};
    std::string FAlbum;
};

TEST_F(ScreenSaverSetupTest, OneButtonListsTheAlbumInXscreensaversFile)
{
    TScreenSaverSetup setup(QString::fromStdString(FAlbum));
    setup.SetAddCommand(XSCREENSAVER_ADD);
    QSignalSpy finished(&setup, &TScreenSaverSetup::Finished);
    auto* use = test::Named<QPushButton>(setup, "Use as screen saver");
    ASSERT_NE(use, nullptr);
    use->click();
    ASSERT_TRUE(test::PumpUntil([&] { return finished.count() == 1; }, 20s));
    EXPECT_TRUE(finished.at(0).at(0).toBool()) << setup.StatusText().toStdString();
    // Quoted by the command for xscreensaver's own sh.
    EXPECT_NE(ReadSettings().find("\"Lumenfold: Our Summer\"  '" + FAlbum + "' --root"), std::string::npos)
        << ReadSettings();

    // Twice: listed once.
    use->click();
    ASSERT_TRUE(test::PumpUntil([&] { return finished.count() == 2; }, 20s));
    EXPECT_TRUE(finished.at(1).at(0).toBool());
    EXPECT_TRUE(setup.StatusText().contains("already")) << setup.StatusText().toStdString();
}

TEST_F(ScreenSaverSetupTest, AFailureIsShownWithTheCommandsReason)
{
    fs::permissions(FAlbum, fs::perms::owner_read | fs::perms::owner_write);
    TScreenSaverSetup setup(QString::fromStdString(FAlbum));
    setup.SetAddCommand(XSCREENSAVER_ADD);
    QSignalSpy finished(&setup, &TScreenSaverSetup::Finished);
    setup.UseAsScreenSaver();
    ASSERT_TRUE(test::PumpUntil([&] { return finished.count() == 1; }, 20s));
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_TRUE(setup.StatusText().contains("not executable")) << setup.StatusText().toStdString();
    EXPECT_FALSE(fs::exists(FFolder.File(".xscreensaver")));

    setup.SetAddCommand(QString::fromStdString(FFolder.File("no-such-command")));
    setup.UseAsScreenSaver();
    ASSERT_TRUE(test::PumpUntil([&] { return finished.count() == 2; }, 20s));
    EXPECT_FALSE(finished.at(1).at(0).toBool());
    EXPECT_TRUE(setup.StatusText().contains("cannot be started")) << setup.StatusText().toStdString();
}

TEST_F(ScreenSaverSetupTest, EachLineIsShownAndCopied)
{
    TScreenSaverSetup setup(QString::fromStdString(FAlbum));
    const std::string expected[] = {XssLockLine(FAlbum), XautolockLine(FAlbum), SwayidleLine(FAlbum)};
    for (int i = 0; i < TScreenSaverSetup::LineCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(setup.Line(i)->text().toStdString(), expected[i]);
        EXPECT_TRUE(setup.Line(i)->isReadOnly());
        EXPECT_FALSE(setup.CopyButton(i)->accessibleName().isEmpty());
        setup.CopyButton(i)->click();
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), expected[i]);
    }
}

} // namespace
} // namespace lf
