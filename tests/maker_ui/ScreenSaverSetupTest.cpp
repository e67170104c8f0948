// SPDX-License-Identifier: GPL-3.0-or-later
// "Use as screen saver": what each desktop's screen saver needs, written by
// the real commands into a private HOME (xscreensaver's mode one, MATE's
// theme, the idle service's autostart entry, the chosen album), "Try it
// now", and the idle watchers' lines, which a shell must read back as
// exactly the album's path whatever the path holds.
#include "maker/ui/panes/IdleLines.h"
#include "maker/ui/panes/SaverHosts.h"
#include "maker/ui/panes/ScreenSaverSetup.h"
#include "settings/SaverChoice.h"

#include "PaneTestSupport.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>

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

TSession Session(TDesktop desktop, bool wayland = false)
{
    TSession session;
    session.Desktop = desktop;
    session.Wayland = wayland;
    session.X11 = !wayland;
    return session;
}

// Which program starts the screen saver, for each desktop and the daemons
// that run: a running daemon first, then the desktop's own.
TEST(SaverHosts, ARunningDaemonDecidesThenTheDesktop)
{
    const struct {
        TDesktop Desktop;
        std::vector<TSaverDaemon> Running;
        TSaverHost Host;
    } cases[] = {
        {TDesktop::Unknown, {TSaverDaemon::Xscreensaver}, TSaverHost::Xscreensaver},
        {TDesktop::Mate, {TSaverDaemon::Xscreensaver}, TSaverHost::Xscreensaver},
        {TDesktop::Mate, {}, TSaverHost::Mate},
        {TDesktop::Unknown, {TSaverDaemon::MateScreensaver}, TSaverHost::Mate},
        {TDesktop::Xfce, {TSaverDaemon::XfceScreensaver}, TSaverHost::Xfce},
        {TDesktop::Xfce, {}, TSaverHost::IdleService},
        {TDesktop::Cinnamon, {TSaverDaemon::CinnamonScreensaver}, TSaverHost::IdleService},
        {TDesktop::Gnome, {}, TSaverHost::IdleService},
        {TDesktop::Plasma, {}, TSaverHost::IdleService},
        {TDesktop::Wlroots, {}, TSaverHost::IdleService},
        {TDesktop::Unknown, {}, TSaverHost::IdleService},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseSaverHost(Session(c.Desktop), c.Running), c.Host)
            << DesktopName(Session(c.Desktop)) << " with " << c.Running.size() << " daemons";
}

// The dialog in a private HOME and configuration folder; the album is a
// stand-in program that notes how it was run.
class ScreenSaverSetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(FFolder.File("Photo Albums"));
        FAlbum = FFolder.File("Photo Albums/Our Summer.scr");
        WriteProgram(FAlbum, "echo \"$@\" > '" + FFolder.File("tried") + "'");
        FSaver = FFolder.File("libexec/xscreensaver/lumenfold");
        fs::create_directories(fs::path(FSaver).parent_path());
        WriteProgram(FSaver, "exit 0");
    }
    static void WriteProgram(const std::string& path, const std::string& body)
    {
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(path, fs::perms::owner_all);
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(FFolder.File(name));
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Presses the button and waits for the outcome.
    bool Use(TScreenSaverSetup& setup)
    {
        QSignalSpy finished(&setup, &TScreenSaverSetup::Finished);
        auto* use = test::Named<QPushButton>(setup, "Use as screen saver");
        EXPECT_NE(use, nullptr);
        if (!use)
            return false;
        use->click();
        EXPECT_TRUE(test::PumpUntil([&] { return finished.count() == 1; }, 20s)) << "no outcome";
        return finished.count() == 1 && finished.at(0).at(0).toBool();
    }
    TSaverChoice Choice() const
    {
        test::TScopedEnv config("XDG_CONFIG_HOME", FFolder.File("config"));
        return LoadSaverChoice();
    }
    std::string Status(const TScreenSaverSetup& setup) const { return setup.StatusText().toStdString(); }

    test::TTempFolder FFolder{"lumenfold-setup"};
    test::TScopedEnv FHome{"HOME", FFolder.Path()};
    test::TScopedEnv FConfig{"XDG_CONFIG_HOME", FFolder.File("config")};
    std::string FAlbum, FSaver;
};

// xscreensaver: the installed saver listed and selected in mode one, the
// rest of ~/.xscreensaver as it was, the album chosen.
TEST_F(ScreenSaverSetupTest, OnXscreensaverTheSaverIsTheOneSelected)
{
    std::ofstream(FFolder.File(".xscreensaver"))
        << "timeout:\t0:07:00\nmode:\t\trandom\nselected:\t-1\n"
        << "programs:\t\t\\\n  maze --root \\n\\\n- galaxy --root \\n\n\nfade:\tTrue\n";
    TScreenSaverSetup setup(QString::fromStdString(FAlbum));
    setup.SetSession(Session(TDesktop::Unknown), {TSaverDaemon::Xscreensaver});
    setup.SetAddCommand(XSCREENSAVER_ADD);
    setup.SetSaverProgram(QString::fromStdString(FSaver));
    ASSERT_TRUE(Use(setup)) << Status(setup);
    const std::string file = Read(".xscreensaver");
    for (const std::string& line :
         std::vector<std::string>{"timeout:\t0:07:00\n", "mode:\t\tone\n", "selected:\t2\n", "fade:\tTrue\n",
                                  "  \"Lumenfold\"  " + FSaver + " --root  \\n\n", "- galaxy --root \\n\\\n"})
        EXPECT_NE(file.find(line), std::string::npos) << line << " in\n" << file;
    EXPECT_EQ(Choice().Album, FAlbum);
    EXPECT_NE(Status(setup).find("xscreensaver now shows only “Our Summer”"), std::string::npos) << Status(setup);
}

// Elsewhere: the idle service's autostart entry, started now the first
// time, and the album and the delay chosen.
TEST_F(ScreenSaverSetupTest, ElsewhereTheIdleServiceIsTurnedOnWithTheDelay)
{
    fs::create_directories(FFolder.File("bin"));
    WriteProgram(FFolder.File("bin/lumenfold-saver"), "echo started \"$@\" >> '" + FFolder.File("service") + "'");
    test::TScopedEnv path("PATH", FFolder.File("bin") + ":" + std::getenv("PATH"));
    TScreenSaverSetup setup(QString::fromStdString(FAlbum));
    setup.SetSession(Session(TDesktop::Gnome, true), {});
    ASSERT_TRUE(setup.IdleMinutes()->isEnabled());
    setup.IdleMinutes()->setValue(7);
    ASSERT_TRUE(Use(setup)) << Status(setup);

    const std::string entry = Read("config/autostart/lumenfold-saver.desktop");
    EXPECT_EQ(entry, IdleServiceEntry());
    EXPECT_NE(entry.find("\nExec=lumenfold-saver\n"), std::string::npos) << entry;
    EXPECT_EQ(Choice(), (TSaverChoice{.Album = FAlbum, .IdleSeconds = 420}));
    EXPECT_TRUE(test::PumpUntil([&] { return Read("service") == "started\n"; }, 10s)) << Read("service");
    EXPECT_NE(Status(setup).find("After 7 minutes without input"), std::string::npos) << Status(setup);
    EXPECT_NE(Status(setup).find("It runs now"), std::string::npos) << Status(setup);
    EXPECT_NE(Status(setup).find("Screen Blank"), std::string::npos) << "GNOME's own blanking: " << Status(setup);

    // Pressed again: the entry stays, the service already runs.
    ASSERT_TRUE(Use(setup)) << Status(setup);
    EXPECT_EQ(Status(setup).find("It runs now"), std::string::npos) << Status(setup);
    EXPECT_EQ(Read("config/autostart/lumenfold-saver.desktop"), IdleServiceEntry());
}

// MATE: its theme selected through its settings (in a GSettings keyfile of
// the test's own), once the package's theme entry is there.
TEST_F(ScreenSaverSetupTest, OnMateTheInstalledThemeIsSelected)
{
    if (std::system("gsettings list-keys org.mate.screensaver >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "mate-screensaver's settings are not installed (scripts/setup.sh installs them)";
    test::TScopedEnv backend("GSETTINGS_BACKEND", "keyfile");
    // Where the desktop's data is: the test's own share folder alone, the
    // system's schemas still found.
    test::TScopedEnv data("XDG_DATA_DIRS", FFolder.File("share"));
    test::TScopedEnv schemas("GSETTINGS_SCHEMA_DIR", "/usr/share/glib-2.0/schemas");
    auto get = [&](const char* key) {
        QProcess gsettings;
        gsettings.start("gsettings", {"get", "org.mate.screensaver", key});
        gsettings.waitForFinished(10000);
        return QString::fromUtf8(gsettings.readAllStandardOutput()).trimmed().toStdString();
    };
    const std::string modeBefore = get("mode");
    {
        // Without the package's theme entry nothing of MATE's changes.
        TScreenSaverSetup setup(QString::fromStdString(FAlbum));
        setup.SetSession(Session(TDesktop::Mate), {TSaverDaemon::MateScreensaver});
        EXPECT_FALSE(Use(setup));
        EXPECT_NE(Status(setup).find("install the Lumenfold package"), std::string::npos) << Status(setup);
        EXPECT_EQ(get("mode"), modeBefore);
        EXPECT_EQ(Choice().Album, FAlbum) << "the album is chosen all the same";
    }
    fs::create_directories(FFolder.File("share/applications/screensavers"));
    std::ofstream(FFolder.File("share/applications/screensavers/lumenfold.desktop")) << "[Desktop Entry]\n";
    TScreenSaverSetup setup(QString::fromStdString(FAlbum));
    setup.SetSession(Session(TDesktop::Mate), {TSaverDaemon::MateScreensaver});
    ASSERT_TRUE(Use(setup)) << Status(setup);
    EXPECT_EQ(get("mode"), "'single'");
    EXPECT_EQ(get("themes"), "['screensavers-lumenfold']");
    EXPECT_NE(Status(setup).find("MATE's screen saver now shows “Our Summer”"), std::string::npos) << Status(setup);
}

TEST_F(ScreenSaverSetupTest, AFailureIsShownWithItsReason)
{
    TScreenSaverSetup setup(QString::fromStdString(FAlbum));
    setup.SetSession(Session(TDesktop::Unknown), {TSaverDaemon::Xscreensaver});
    setup.SetSaverProgram({});
    EXPECT_FALSE(Use(setup));
    EXPECT_NE(Status(setup).find("is not installed"), std::string::npos) << Status(setup);

    setup.SetSaverProgram(QString::fromStdString(FSaver));
    setup.SetAddCommand(QString::fromStdString(FFolder.File("no-such-command")));
    EXPECT_FALSE(Use(setup));
    EXPECT_NE(Status(setup).find("cannot be started"), std::string::npos) << Status(setup);
    EXPECT_FALSE(fs::exists(FFolder.File(".xscreensaver")));
}

// "Try it now" plays the album's show; a show that cannot play says why.
TEST_F(ScreenSaverSetupTest, TryItNowPlaysTheShow)
{
    TScreenSaverSetup setup(QString::fromStdString(FAlbum));
    QSignalSpy tried(&setup, &TScreenSaverSetup::TryFinished);
    auto* button = test::Named<QPushButton>(setup, "Try it now");
    ASSERT_NE(button, nullptr);
    button->click();
    ASSERT_TRUE(test::PumpUntil([&] { return tried.count() == 1; }, 20s));
    EXPECT_EQ(tried.at(0).at(0).toInt(), 0);
    EXPECT_EQ(Read("tried"), "/s\n");

    WriteProgram(FAlbum, "echo 'lumenfold: no display to show on' >&2; exit 1");
    button->click();
    ASSERT_TRUE(test::PumpUntil([&] { return tried.count() == 2; }, 20s));
    EXPECT_EQ(tried.at(1).at(0).toInt(), 1);
    EXPECT_NE(Status(setup).find("could not play: lumenfold: no display"), std::string::npos) << Status(setup);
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
