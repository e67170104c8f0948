// SPDX-License-Identifier: GPL-3.0-or-later
// The installed screen saver under the real daemons, on a private X server:
// mate-screensaver from the installed theme entry, and xscreensaver in mode
// "one" as lumenfold-xscreensaver-add --select leaves it. Each plays the
// album the user chose; choosing another (the user's own file, no root)
// plays that one at the next activation.
//
// mate-screensaver runs programs only from its fixed hack folders
// (/usr/libexec/xscreensaver among them). The test installs this build into
// a scratch root (DESTDIR, as the package lays it out) and lets the daemon
// see that root's hack folder in place of the real one through a mount
// namespace of its own: the real /usr is never written.
#include "E2eSupport.h"
#include "settings/SaverChoice.h"
#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

using namespace lf;
using namespace lf::test;
using namespace std::chrono_literals;

namespace {

constexpr const char* HackFolder = "/usr/libexec/xscreensaver";

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void OpenToAll(const std::string& path)
{
    fs::permissions(path,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read |
                        (fs::is_directory(path) ? fs::perms::group_exec | fs::perms::others_exec : fs::perms::none),
                    fs::perm_options::replace);
}

// Runs Argv with Env added to this process's environment, stdout and stderr
// to Log; InChild runs first in the child. Returns the child's pid.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env,
            const std::string& log, const std::function<bool()>& inChild = {})
{
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    setpgid(0, 0);
    for (const auto& [name, value] : env)
        setenv(name.c_str(), value.c_str(), 1);
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(out, 1);
    dup2(out, 2);
    if (inChild && !inChild())
        _exit(126);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

void Stop(pid_t& pid)
{
    if (pid <= 0)
        return;
    kill(-pid, SIGTERM);
    if (!WaitFor([&] { return waitpid(pid, nullptr, WNOHANG) == pid; }, 5s, 20ms)) {
        kill(-pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

// The users' side of both daemons: a private X server, a HOME and a
// configuration folder, two albums to choose between.
class InstalledSaver : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Server.Running());
        Screen = std::make_unique<TScreen>(Server.Display());
        Home = Dir + "/home";
        // Where the user's configuration is when nothing says otherwise:
        // mate-screensaver hands its programs HOME but no XDG_CONFIG_HOME.
        Config = Home + "/.config";
        for (const auto& d : {Dir, Home, Config})
            fs::create_directories(d), OpenToAll(d);
        for (int i = 0; i < 2; ++i) {
            const std::string packed = PackAlbum(Dir, {TestPhoto(i, 1000, 700), TestPhoto(2, 600, 900)}, {});
            Albums[i] = Dir + (i == 0 ? "/Summer.scr" : "/Winter.scr");
            fs::rename(packed, Albums[i]);
            OpenToAll(Albums[i]);
            FittedPhoto(Albums[i], W, H, 0, Photos[i]);
        }
        WriteSettings(Config, 100, 2);
        OpenToAll(Config + "/Lumenfold ScreenSaver.INI");
    }
    // The user chooses an album, as the maker and lumenfold-saver --choose do.
    void Choose(int album)
    {
        TScopedEnv config("XDG_CONFIG_HOME", Config);
        SaveSaverChoice({.Album = Albums[album]});
        OpenToAll(Config + "/lumenfold");
        OpenToAll(SaverChoiceFileName());
    }
    // Whether the screen shows the first photo of album Index.
    bool Shows(int index, std::chrono::milliseconds timeout)
    {
        TBitmap shot;
        return WaitFor([&] { return Screen->Grab(shot) && Same(shot, Photos[index]); }, timeout, 50ms);
    }
    // The user's environment for a daemon.
    std::vector<std::pair<std::string, std::string>> UserEnv() const
    {
        return {{"HOME", Home},
                {"DISPLAY", Server.Display()},
                {"XDG_CONFIG_HOME", Config},
                {"SDL_AUDIODRIVER", "dummy"},
                {"LUMENFOLD_UNATTENDED", "1"}};
    }

    static constexpr int W = 640, H = 480;
    TXvfbServer Server{"640x480x24"};
    TTempFolder Folder{"lf-saver"};
    std::string Dir = Folder.Path(), Home, Config;
    std::string Albums[2];
    TBitmap Photos[2];
    std::unique_ptr<TScreen> Screen;
};

class MateScreensaver : public InstalledSaver {
protected:
    void SetUp() override
    {
        InstalledSaver::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* program : {"mate-screensaver", "mate-screensaver-command", "dbus-daemon", "gsettings"})
            if (std::system(("command -v " + std::string(program) + " >/dev/null").c_str()) != 0)
                GTEST_SKIP() << program << " is not installed (scripts/setup.sh installs it)";
        if (geteuid() != 0)
            GTEST_SKIP() << "mounting the scratch root's hack folder needs a mount namespace, which this test "
                            "makes as root (as CI runs)";
        if (!fs::is_directory(HackFolder))
            GTEST_SKIP() << HackFolder << " is missing: nothing to mount over (xscreensaver-data makes it)";
        // The package's files, laid out as the package lays them.
        Root = Dir + "/root";
        ASSERT_EQ(std::system(("DESTDIR='" + Root + "' cmake --install '" LUMENFOLD_BUILD_DIR "' --prefix /usr >'" +
                               Dir + "/install.log' 2>&1")
                                  .c_str()),
                  0)
            << ReadText(Dir + "/install.log");
        ASSERT_TRUE(fs::exists(Root + HackFolder + "/lumenfold"));
        // The settings the maker writes on MATE, in a settings file of the
        // user's own (GSettings' keyfile backend) rather than dconf.
        for (const char* set : {"mode single", "themes \"['screensavers-lumenfold']\"", "lock-enabled false",
                                "idle-activation-enabled false"})
            ASSERT_EQ(std::system(("HOME='" + Home + "' XDG_CONFIG_HOME='" + Config +
                                   "' GSETTINGS_BACKEND=keyfile gsettings set org.mate.screensaver " + std::string(set))
                                      .c_str()),
                      0)
                << set;
        // A session bus of the test's own.
        const std::string address = "unix:path=" + Dir + "/bus";
        Bus = Spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address}, {},
                    Dir + "/bus.log");
        ASSERT_TRUE(WaitFor([&] { return fs::exists(Dir + "/bus"); }, 10s, 20ms)) << ReadText(Dir + "/bus.log");
        Env = UserEnv();
        Env.insert(Env.end(), {{"DBUS_SESSION_BUS_ADDRESS", address},
                               {"GSETTINGS_BACKEND", "keyfile"},
                               {"XDG_DATA_DIRS", Root + "/usr/share:/usr/share"}});
    }
    void TearDown() override
    {
        Stop(Daemon);
        Stop(Bus);
    }
    void StartDaemon()
    {
        const std::string hacks = Root + HackFolder;
        Daemon = Spawn({"mate-screensaver", "--debug"}, Env, Dir + "/daemon.log", [hacks] {
            // This process's own view of the hack folder: the scratch root's.
            return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                   mount(hacks.c_str(), HackFolder, nullptr, MS_BIND, nullptr) == 0;
        });
    }
    int Command(const std::string& what)
    {
        std::string line;
        for (const auto& [name, value] : Env)
            line += name + "='" + value + "' ";
        return std::system((line + "mate-screensaver-command " + what + " >/dev/null 2>&1").c_str());
    }
    std::string Diagnostics() { return ReadText(Dir + "/daemon.log"); }

    std::string Root;
    std::vector<std::pair<std::string, std::string>> Env;
    pid_t Bus = -1, Daemon = -1;
};

class XscreensaverModeOne : public InstalledSaver {
protected:
    void SetUp() override
    {
        InstalledSaver::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (std::system("command -v xscreensaver xscreensaver-command >/dev/null") != 0)
            GTEST_SKIP() << "xscreensaver is not installed (scripts/setup.sh installs it)";
        if (!DaemonUser(Uid, Gid))
            GTEST_SKIP() << "running as root and no unprivileged user could be made: xscreensaver runs no "
                            "hacks as root";
        // A user's settings as xscreensaver-settings writes them: random
        // among stock hacks, one of them disabled. "Use as screen saver"
        // then lists the installed saver and selects it.
        std::ofstream(Home + "/.xscreensaver")
            << "timeout:\t1:00:00\ncycle:\t0\nlock:\tFalse\nfade:\tFalse\nunfade:\tFalse\nsplash:\tFalse\n"
            << "dpmsEnabled:\tFalse\ngrabDesktopImages:\tFalse\nmode:\t\trandom\nselected:\t-1\n"
            << "programs:\t\t\\\n  deco --root \\n\\\n- galaxy --root \\n\\\n  distort --root \\n\n\n"
            << "pointerHysteresis:\t10\n";
        ASSERT_EQ(std::system(("HOME='" + Home +
                               "' '" XSCREENSAVER_ADD "' --select --name Lumenfold '" LUMENFOLD_HACK "' >'" + Dir +
                               "/add.log' 2>&1")
                                  .c_str()),
                  0)
            << ReadText(Dir + "/add.log");
        OpenToAll(Home + "/.xscreensaver");
        for (const auto& d : {Home, Config})
            ASSERT_EQ(chown(d.c_str(), Uid, Gid), 0);
        auto env = UserEnv();
        const uid_t uid = Uid;
        const gid_t gid = Gid;
        Daemon = Spawn({"xscreensaver", "--no-splash", "--verbose"}, env, Dir + "/daemon.log", [uid, gid] {
            unsetenv("XSCREENSAVER_WINDOW");
            unsetenv("QT_QPA_PLATFORM");
            return getuid() != 0 || (setgroups(0, nullptr) == 0 && setgid(gid) == 0 && setuid(uid) == 0);
        });
    }
    void TearDown() override
    {
        Command("-exit");
        Stop(Daemon);
    }
    int Command(const std::string& what)
    {
        return std::system(
            ("DISPLAY=" + Server.Display() + " xscreensaver-command " + what + " >/dev/null 2>&1").c_str());
    }
    std::string Diagnostics() { return ReadText(Dir + "/add.log") + ReadText(Dir + "/daemon.log"); }

    uid_t Uid = 0;
    gid_t Gid = 0;
    pid_t Daemon = -1;
};

} // namespace

TEST_F(XscreensaverModeOne, PlaysTheChosenAlbumAndTheNextChoiceAtTheNextActivation)
{
    ASSERT_TRUE(WaitFor([&] { return Command("-time") == 0; }, 15s, 100ms)) << "the daemon did not answer\n"
                                                                            << Diagnostics();
    for (int album : {0, 1}) {
        Choose(album);
        ASSERT_EQ(Command("-activate"), 0);
        EXPECT_TRUE(Shows(album, 15s)) << "album " << album << "\n" << Diagnostics();
        ASSERT_EQ(Command("-deactivate"), 0);
        EXPECT_TRUE(WaitFor([&] { return !Shows(album, 0ms); }, 10s, 50ms)) << "still showing after -deactivate";
    }
}

TEST_F(MateScreensaver, PlaysTheChosenAlbumFromTheInstalledThemeAndTheNextChoiceAtTheNextActivation)
{
    Choose(0);
    StartDaemon();
    ASSERT_TRUE(WaitFor([&] { return Command("-q") == 0; }, 15s, 100ms)) << "the daemon did not answer\n"
                                                                         << Diagnostics();
    for (int album : {0, 1}) {
        Choose(album);
        ASSERT_EQ(Command("-a"), 0);
        EXPECT_TRUE(Shows(album, 15s)) << "album " << album << "\n" << Diagnostics();
        ASSERT_EQ(Command("-d"), 0);
        EXPECT_TRUE(WaitFor([&] { return !Shows(album, 0ms); }, 10s, 50ms)) << "still showing after -d";
    }
    EXPECT_NE(Diagnostics().find("Setting command for job: '/usr/libexec/xscreensaver/lumenfold --root'"),
              std::string::npos)
        << Diagnostics();
}
