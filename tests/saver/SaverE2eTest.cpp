// SPDX-License-Identifier: GPL-3.0-or-later
// lumenfold-saver end to end, on the real compositors and X server
// (Desktops.h): the real service and the real player, the desktop's own
// idle notice, a key on its seat. Where a desktop's service is not there to
// run headless (GNOME's session manager, its screen shield, logind), a
// double of it on the test's own buses answers as the real one does
// (helpers/SessionDouble.cpp).
#include "Desktops.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>

using namespace lf;
using namespace lf::test;
using namespace std::chrono_literals;

namespace {

// The desktop services' double, told what to do through a named pipe.
class TSessionDouble {
public:
    TSessionDouble(const TDesktop& desktop, const TEnv& env = {})
    {
        FFifo = desktop.Dir() + "/double.fifo";
        mkfifo(FFifo.c_str(), 0600);
        desktop.Give(FFifo);
        FProcess = desktop.Spawn({desktop.Reachable(LUMENFOLD_SESSION_DOUBLE), FFifo}, "double.log", env);
        FReady = FProcess.Says("ready", 10s);
        if (FReady)
            FCommands = open(FFifo.c_str(), O_WRONLY | O_CLOEXEC);
    }
    ~TSessionDouble()
    {
        if (FCommands >= 0)
            close(FCommands);
    }
    // Does Command; its answer, "ok" or why not.
    std::string Do(const std::string& command)
    {
        if (FCommands < 0)
            return "no double: " + FProcess.Output();
        const std::string line = command + "\n";
        if (write(FCommands, line.data(), line.size()) != ssize_t(line.size()))
            return "not written";
        ++FAsked;
        std::string last;
        WaitFor(
            [&] {
                std::vector<std::string> answers = Answers();
                if (answers.size() < FAsked)
                    return false;
                last = answers[FAsked - 1];
                return true;
            },
            10s);
        return last.empty() ? "no answer: " + FProcess.Output() : last;
    }

private:
    std::vector<std::string> Answers() const
    {
        std::vector<std::string> answers;
        std::stringstream out(FProcess.Output());
        for (std::string line; std::getline(out, line);)
            if (line == "ok" || line.rfind("error", 0) == 0)
                answers.push_back(line);
        return answers;
    }
    std::string FFifo;
    TChild FProcess;
    bool FReady = false;
    int FCommands = -1;
    size_t FAsked = 0;
};

class SaverE2e : public testing::Test {
protected:
    // The desktop up, and in a folder of its user's: an album of two photos
    // and show settings that keep the first photo long on the screen.
    void Up(std::unique_ptr<TDesktop> desktop)
    {
        Desktop = std::move(desktop);
        ASSERT_EQ(Desktop->Error(), "");
        Files = Desktop->Dir() + "/files";
        fs::create_directories(Files);
        Album = PackAlbum(Files, {TestPhoto(0, 1000, 700), TestPhoto(1, 600, 900)}, {5});
        WriteSettings(Files, 10, 2);
        Desktop->Give(Files);
        chmod(Files.c_str(), 0755);
        // The service finds the player beside itself, installed or copied.
        Desktop->Reachable(LUMENFOLD_PLAYER);
        SaverProgram = Desktop->Reachable(LUMENFOLD_SAVER);
    }
    TChild Saver(const std::vector<std::string>& args, const TEnv& extra = {}, const std::string& log = "saver.log")
    {
        std::vector<std::string> argv{SaverProgram};
        argv.insert(argv.end(), args.begin(), args.end());
        TEnv env{{"XDG_CONFIG_HOME", Files},
                 {"LUMENFOLD_START_LOG", StartLog()},
                 {"SDL_AUDIODRIVER", "dummy"},
                 {"LUMENFOLD_UNATTENDED", "1"}};
        env.insert(env.end(), extra.begin(), extra.end());
        return Desktop->Spawn(argv, log, env);
    }
    std::string StartLog() const { return Files + "/start.log"; }

    // The process id of the Nth show the service started, once its log
    // says so within Timeout; 0 when it does not.
    static pid_t ShowPid(const TChild& saver, size_t nth, std::chrono::milliseconds timeout)
    {
        pid_t pid = 0;
        WaitFor(
            [&] {
                const std::string out = saver.Output();
                static const std::regex starts("starts \\(pid ([0-9]+)\\)");
                size_t seen = 0;
                for (auto it = std::sregex_iterator(out.begin(), out.end(), starts); it != std::sregex_iterator(); ++it)
                    if (++seen == nth)
                        pid = std::stoi((*it)[1]);
                return pid != 0;
            },
            timeout, 20ms);
        return pid;
    }
    // The show's own note of its first picture handed to the screen.
    bool ShowPresented(std::chrono::milliseconds timeout)
    {
        return WaitFor([&] { return TSway::Slurp(StartLog()).find("shown ") != std::string::npos; }, timeout, 20ms);
    }
    // Where the test can look: the first photo on the first screen, fitted
    // as the player fits it.
    void ExpectPhotoOnScreen()
    {
        TBitmap shot;
        if (!Desktop->Shot(shot))
            return;
        auto [w, h] = Desktop->ScreenSize();
        TBitmap photo;
        FittedPhoto(Album, w, h, 0, photo);
        EXPECT_TRUE(WaitFor([&] { return Desktop->Shot(shot) && Same(shot, photo); }, 10s, 50ms))
            << "the first photo is not on the screen";
    }

    std::unique_ptr<TDesktop> Desktop;
    std::string Files, Album, SaverProgram;
};

struct TDesktopCase {
    const char* Name;
    std::function<std::unique_ptr<TDesktop>()> Make;
    const char* Source; // the idle source the service takes there
};
void PrintTo(const TDesktopCase& c, std::ostream* out) { *out << c.Name; }

const TDesktopCase DesktopCases[] = {
    {"Mutter", [] { return std::make_unique<TMutterDesktop>(); }, "org.gnome.Mutter.IdleMonitor"},
    {"KWin", [] { return std::make_unique<TKWinDesktop>(); }, "ext_idle_notifier_v1"},
    {"Sway", [] { return std::make_unique<TSwayDesktop>(); }, "org_kde_kwin_idle"},
    {"Xvfb", [] { return std::make_unique<TXvfbDesktop>(); }, "MIT-SCREEN-SAVER"},
};

class SaverOnDesktop : public SaverE2e, public testing::WithParamInterface<TDesktopCase> {};

// Idle: the show of the album; a key: the desktop back; idle again: the
// show again.
TEST_P(SaverOnDesktop, PlaysTheAlbumWhenIdleAndAKeyEndsIt)
{
    ASSERT_NO_FATAL_FAILURE(Up(GetParam().Make()));
    TChild saver = Saver({"--idle-time", "2", "--album", Album});
    ASSERT_TRUE(saver.Says(std::string("idle source ") + GetParam().Source, 20s)) << saver.Output() << "\n"
                                                                                  << Desktop->Log();
    const pid_t show = ShowPid(saver, 1, 30s);
    ASSERT_GT(show, 0) << saver.Output();
    EXPECT_NE(saver.Output().find("idle for 2 s: the show of " + Album + " starts"), std::string::npos)
        << saver.Output();
    ASSERT_TRUE(ShowPresented(20s)) << saver.Output();
    ExpectPhotoOnScreen();

    ASSERT_TRUE(Desktop->Key());
    EXPECT_TRUE(WaitFor([&] { return !ProcessExists(show); }, 10s)) << saver.Output();
    EXPECT_TRUE(saver.Running()) << saver.Output();

    fs::remove(StartLog());
    EXPECT_GT(ShowPid(saver, 2, 30s), 0) << "no show at the next idle time:\n" << saver.Output();
    EXPECT_TRUE(ShowPresented(20s)) << saver.Output();
}

INSTANTIATE_TEST_SUITE_P(Desktops, SaverOnDesktop, testing::ValuesIn(DesktopCases),
                         [](const testing::TestParamInfo<TDesktopCase>& c) { return std::string(c.param.Name); });

// A video playing holds idle off through the compositor (KWin's
// idle-inhibit): the service hears no idle while it does.
TEST_F(SaverE2e, KWinIdleInhibitorHoldsTheShowOff)
{
    ASSERT_NO_FATAL_FAILURE(Up(std::make_unique<TKWinDesktop>()));
    TChild video = Desktop->Spawn({LUMENFOLD_IDLE_INHIBITOR}, "video.log");
    ASSERT_TRUE(video.Says("inhibiting", 10s)) << video.Output();
    TChild saver = Saver({"--idle-time", "2", "--album", Album});
    ASSERT_TRUE(saver.Says("idle source ext_idle_notifier_v1", 20s)) << saver.Output();
    // The compositor says nothing while it holds idle off: nothing to wait
    // for but three idle times without a show.
    EXPECT_EQ(ShowPid(saver, 1, 6s), 0) << saver.Output();
    video.Stop();
    EXPECT_GT(ShowPid(saver, 1, 15s), 0) << "no show once the video ended:\n" << saver.Output();
}

// GNOME's inhibitors live in its session manager, which Mutter alone does
// not run: a double of org.gnome.SessionManager answers IsInhibited.
TEST_F(SaverE2e, GnomeSessionInhibitorHoldsTheShowOff)
{
    ASSERT_NO_FATAL_FAILURE(Up(std::make_unique<TMutterDesktop>()));
    TSessionDouble session(*Desktop);
    ASSERT_EQ(session.Do("session-manager"), "ok");
    ASSERT_EQ(session.Do("inhibit"), "ok");
    TChild saver = Saver({"--idle-time", "2", "--album", Album});
    ASSERT_TRUE(
        saver.Says("idle for 2 s, but org.example.VideoPlayer (Playing a video), through "
                   "org.gnome.SessionManager, holds idle off: no show until it lets go",
                   20s))
        << saver.Output();
    EXPECT_EQ(ShowPid(saver, 1, 0ms), 0) << saver.Output();
    ASSERT_EQ(session.Do("uninhibit"), "ok");
    EXPECT_TRUE(saver.Says("nothing holds idle off any more: the show starts after 2 s more without input", 10s))
        << saver.Output();
    EXPECT_GT(ShowPid(saver, 1, 15s), 0) << saver.Output();
}

struct TLockCase {
    const char* Name;
    const char* Setup;
    const char* Lock;
    const char* Unlock;
    const char* By; // as the service names it
    bool SystemBus; // logind's: on a second bus the test gives as the system bus
};
void PrintTo(const TLockCase& c, std::ostream* out) { *out << c.Name; }

const TLockCase LockCases[] = {
    {"FreedesktopShield", "shield org.freedesktop.ScreenSaver", "active org.freedesktop.ScreenSaver true",
     "active org.freedesktop.ScreenSaver false", "org.freedesktop.ScreenSaver", false},
    {"GnomeShield", "shield org.gnome.ScreenSaver", "active org.gnome.ScreenSaver true",
     "active org.gnome.ScreenSaver false", "org.gnome.ScreenSaver", false},
    {"LogindLockedHint", "login1", "locked true", "locked false", "login1 session 3", true},
};

class SaverLock : public SaverE2e, public testing::WithParamInterface<TLockCase> {};

// A lock (or the desktop's own blanking) ends the show; under it no show
// starts, however long the user is away; after it, the next idle time
// brings the show again.
TEST_P(SaverLock, EndsTheShowAndPlaysNoneUntilUnlocked)
{
    const TLockCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Up(std::make_unique<TXvfbDesktop>()));
    TEnv env;
    TChild systemBus;
    if (c.SystemBus) {
        const std::string socket = Desktop->Dir() + "/system_bus";
        systemBus = Desktop->Spawn(
            {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + socket}, "system-bus.log");
        ASSERT_TRUE(WaitFor([&] { return fs::exists(socket); }, 10s)) << systemBus.Output();
        env.emplace_back("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + socket);
    }
    TSessionDouble session(*Desktop, env);
    ASSERT_EQ(session.Do(c.Setup), "ok");
    TChild saver = Saver({"--idle-time", "2", "--album", Album}, env);
    ASSERT_TRUE(saver.Says(std::string("locks from "), 20s)) << saver.Output();
    EXPECT_NE(saver.Output().find(c.By), std::string::npos) << "not watched:\n" << saver.Output();
    const pid_t show = ShowPid(saver, 1, 30s);
    ASSERT_GT(show, 0) << saver.Output();

    ASSERT_EQ(session.Do(c.Lock), "ok");
    EXPECT_TRUE(saver.Says(std::string("the session is locked (") + c.By + "): the show ends", 10s)) << saver.Output();
    EXPECT_TRUE(WaitFor([&] { return !ProcessExists(show); }, 10s)) << saver.Output();

    // Someone at the lock screen, then away again.
    ASSERT_TRUE(Desktop->Key());
    EXPECT_TRUE(saver.Says(std::string("idle for 2 s, but the session is locked (") + c.By + "): no show", 20s))
        << saver.Output();
    ASSERT_EQ(session.Do(c.Unlock), "ok");
    EXPECT_TRUE(saver.Says(std::string("the session is unlocked (") + c.By + ")", 10s)) << saver.Output();
    ASSERT_TRUE(Desktop->Key());
    EXPECT_GT(ShowPid(saver, 2, 20s), 0) << saver.Output();
}

INSTANTIATE_TEST_SUITE_P(Locks, SaverLock, testing::ValuesIn(LockCases),
                         [](const testing::TestParamInfo<TLockCase>& c) { return std::string(c.param.Name); });

// The service and the session around it, on an X server.
class SaverService : public SaverE2e {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Up(std::make_unique<TXvfbDesktop>())); }
    // lumenfold-saver run to its end with Args: its exit code and output.
    std::pair<int, std::string> Run(const std::vector<std::string>& args)
    {
        TChild run = Saver(args, {}, "run.log");
        std::optional<int> code = run.WaitExit(20s);
        return {code.value_or(-1), run.Output()};
    }
};

// Where a screen saver daemon of the user's runs, it plays the album: the
// service says so and does nothing, and --status names it as the album
// maker does.
TEST_F(SaverService, StandsAsideWhenAnotherSaverRuns)
{
    const struct {
        std::vector<std::string> Daemon;
        const char* Name;
        const char* ShownBy;
    } cases[] = {
        {{"xscreensaver", "--no-splash"}, "xscreensaver", "shown by:     xscreensaver (its mode"},
        {{"mate-screensaver", "--no-daemon"}, "mate-screensaver", "shown by:     MATE's screen saver (its theme"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (!HaveProgram(c.Daemon[0])) {
            ADD_FAILURE() << c.Name << " is not installed (scripts/setup.sh installs it)";
            continue;
        }
        TChild daemon = Desktop->Spawn(c.Daemon, std::string(c.Name) + ".log");
        ASSERT_TRUE(WaitFor(
            [&] { return Run({"--status"}).second.find(std::string("other savers: ") + c.Name) != std::string::npos; },
            15s))
            << Run({"--status"}).second;
        EXPECT_NE(Run({"--status"}).second.find(c.ShownBy), std::string::npos) << Run({"--status"}).second;
        auto [code, said] = Run({"--idle-time", "2", "--album", Album});
        EXPECT_EQ(code, 0);
        EXPECT_NE(said.find(std::string(c.Name) + " runs and saves the screen: lumenfold-saver does nothing here"),
                  std::string::npos)
            << said;
        daemon.Stop();
        EXPECT_TRUE(
            WaitFor([&] { return Run({"--status"}).second.find("other savers: none") != std::string::npos; }, 15s));
    }
}

TEST_F(SaverService, RunsOncePerSession)
{
    TChild first = Saver({"--idle-time", "600", "--album", Album});
    ASSERT_TRUE(first.Says("idle source MIT-SCREEN-SAVER", 20s)) << first.Output();
    auto [code, said] = Run({"--idle-time", "2"});
    EXPECT_EQ(code, 0);
    EXPECT_NE(said.find("another lumenfold-saver runs in this session: this one ends"), std::string::npos) << said;
    auto [statusCode, status] = Run({"--status"});
    EXPECT_NE(status.find("running (pid " + std::to_string(first.Pid()) + ")"), std::string::npos) << status;
    EXPECT_TRUE(first.Running());
}

// However the service ends, its show ends with it: never a show left on
// the screen with nobody to end it.
TEST_F(SaverService, TakesItsShowAlongWhenKilled)
{
    TChild saver = Saver({"--idle-time", "2", "--album", Album});
    const pid_t show = ShowPid(saver, 1, 30s);
    ASSERT_GT(show, 0) << saver.Output();
    ASSERT_TRUE(ShowPresented(20s));
    saver.Signal(SIGKILL);
    EXPECT_TRUE(WaitFor([&] { return !ProcessExists(show); }, 10s));
}

// The chosen album and delay set while the service runs: the delay counts
// at once, the album plays at the next show.
TEST_F(SaverService, PlaysTheAlbumChosenWhileItRuns)
{
    const std::string other = Files + "/Other.scr";
    fs::copy_file(Album, other);
    ASSERT_EQ(Run({"--choose", Album, "--idle-time", "600"}).first, 0);
    TChild saver = Saver({});
    ASSERT_TRUE(saver.Says("the show of " + Album + " after 600 s idle", 20s)) << saver.Output();
    auto [code, said] = Run({"--choose", other, "--idle-time", "10"});
    ASSERT_EQ(code, 0) << said;
    EXPECT_NE(said.find("is now " + other + ", shown after 10 s idle"), std::string::npos) << said;
    EXPECT_TRUE(saver.Says("the idle time is now 10 s", 10s)) << saver.Output();
    EXPECT_TRUE(saver.Says("idle for 10 s: the show of " + other + " starts", 30s)) << saver.Output();
}

} // namespace
