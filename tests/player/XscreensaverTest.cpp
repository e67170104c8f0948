// SPDX-License-Identifier: GPL-3.0-or-later
// The album as a hack of the real xscreensaver daemon, on a private X
// server: the daemon starts it into its own window when activated and stops
// it with SIGTERM when it switches hacks or is deactivated.
//
// xscreensaver runs no hacks as root, so when the test runs as root the
// daemon runs as an unprivileged user of its own (made here when missing),
// with a private HOME.
#include "E2eSupport.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>

using namespace lf;
using namespace lf::test;
using namespace std::chrono_literals;

namespace {

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Processes whose program file is Exe.
std::vector<pid_t> ProcessesOf(const std::string& exe)
{
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code linkError;
        fs::path target = fs::read_symlink(entry.path() / "exe", linkError);
        if (!linkError && target == exe)
            found.push_back(pid_t(std::stol(name)));
    }
    return found;
}

class Xscreensaver : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::system("command -v xscreensaver xscreensaver-command >/dev/null") != 0)
            GTEST_SKIP() << "xscreensaver is not installed (scripts/setup.sh installs it)";
        ASSERT_TRUE(Server.Running());
        Screen = std::make_unique<TScreen>(Server.Display());
        fs::permissions(Dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
        if (!DaemonUser(Uid, Gid))
            GTEST_SKIP() << "running as root and no unprivileged user could be made (useradd failed): "
                            "xscreensaver runs no hacks as root";
        Home = Dir + "/home";
        Out = Dir + "/out";
        for (const auto& d : {Home, Out}) {
            fs::create_directory(d);
            ASSERT_EQ(chown(d.c_str(), Uid, Gid), 0);
        }
        AlbumPath = PackAlbum(Dir, {TestPhoto(0, 1000, 700), TestPhoto(1, 600, 900)}, {5});
        fs::permissions(AlbumPath, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
        WriteSettings(Dir, 1, 2);
        fs::permissions(Dir + "/Lumenfold ScreenSaver.INI", fs::perms::owner_read | fs::perms::owner_write |
                                                                fs::perms::group_read | fs::perms::others_read);
        // The hack as the daemon starts it, through a wrapper that notes the
        // window it was given and then becomes the album, so that the daemon
        // sees the album's own end.
        std::string hack = Dir + "/hack.sh";
        std::ofstream(hack) << "#!/bin/sh\n"
                            << "echo \"$XSCREENSAVER_WINDOW\" > " << Out << "/window.new && mv " << Out
                            << "/window.new " << Out << "/window\n"
                            << "exec '" << AlbumPath << "' \"$@\" 2>>" << Out << "/stderr\n";
        fs::permissions(hack, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
        std::ofstream(Home + "/.xscreensaver") << "mode:\tone\nselected:\t0\ntimeout:\t1:00:00\ncycle:\t0\n"
                                               << "lock:\tFalse\nfade:\tFalse\nunfade:\tFalse\nsplash:\tFalse\n"
                                               << "dpmsEnabled:\tFalse\ngrabDesktopImages:\tFalse\n"
                                               << "programs:\t\"Lumenfold\" " << hack << " --root \\n\\\n\n";
        ASSERT_EQ(chown((Home + "/.xscreensaver").c_str(), Uid, Gid), 0);
        StartDaemon();
    }
    void TearDown() override
    {
        if (Daemon > 0) {
            Command("-exit");
            kill(Daemon, SIGTERM);
            waitpid(Daemon, nullptr, 0);
        }
    }

    void StartDaemon()
    {
        Daemon = fork();
        if (Daemon == 0) {
            if (getuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(Gid) != 0 || setuid(Uid) != 0))
                _exit(126);
            setenv("HOME", Home.c_str(), 1);
            setenv("DISPLAY", Server.Display().c_str(), 1);
            setenv("XDG_CONFIG_HOME", Dir.c_str(), 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("LUMENFOLD_UNATTENDED", "1", 1);
            unsetenv("XSCREENSAVER_WINDOW");
            unsetenv("QT_QPA_PLATFORM");
            std::string log = Out + "/daemon.log";
            execlp("xscreensaver", "xscreensaver", "--no-splash", "--verbose", "--log", log.c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    int Command(const std::string& what)
    {
        return std::system(
            ("DISPLAY=" + Server.Display() + " xscreensaver-command " + what + " >/dev/null 2>&1").c_str());
    }
    // Waits for the file the wrapper writes, and gives its first line.
    std::string WaitForFile(const std::string& name, std::chrono::milliseconds timeout)
    {
        if (!WaitFor([&] { return fs::exists(Out + "/" + name); }, timeout, 20ms))
            return {};
        std::string text = ReadText(Out + "/" + name);
        return text.substr(0, text.find('\n'));
    }
    std::string Diagnostics() { return ReadText(Out + "/stderr") + ReadText(Out + "/daemon.log"); }

    TXvfbServer Server{"640x480x24"};
    TTempFolder Folder{"lf-e2e"};
    std::string Dir = Folder.Path(), Home, Out, AlbumPath;
    std::unique_ptr<TScreen> Screen;
    uid_t Uid = 0;
    gid_t Gid = 0;
    pid_t Daemon = -1;
};

} // namespace

TEST_F(Xscreensaver, ActivationShowsTheAlbumAndDeactivationEndsIt)
{
    ASSERT_TRUE(WaitFor([&] { return Command("-time") == 0; }, 10s, 100ms)) << "the daemon did not answer\n"
                                                                            << Diagnostics();
    ASSERT_EQ(Command("-activate"), 0);

    std::string id = WaitForFile("window", 10s);
    uint32_t window = 0;
    ASSERT_TRUE(!id.empty() && (window = uint32_t(std::stoul(id, nullptr, 0))) != 0) << "the hack was not started\n"
                                                                                     << Diagnostics();
    auto* g = xcb_get_geometry_reply(Screen->C, xcb_get_geometry(Screen->C, window), nullptr);
    ASSERT_NE(g, nullptr);
    int32_t w = g->width, h = g->height;
    free(g);
    TBitmap photo0, photo1, shot;
    FittedPhoto(AlbumPath, w, h, 0, photo0);
    FittedPhoto(AlbumPath, w, h, 1, photo1);

    bool sawPhoto0 = false, sawFrame = false, sawPhoto1 = false;
    for (auto end = Clock::now() + 15s; Clock::now() < end && !sawPhoto1;) {
        if (!Screen->Grab(shot, window))
            break;
        if (Same(shot, photo0))
            sawPhoto0 = true;
        else if (sawPhoto0 && Same(shot, photo1))
            sawPhoto1 = true;
        else if (sawPhoto0)
            sawFrame = true; // between the two photos: a transition frame
    }
    EXPECT_TRUE(sawPhoto0) << "photo 0 fitted to the daemon's " << w << "x" << h << " window\n" << Diagnostics();
    EXPECT_TRUE(sawFrame) << "a transition frame";
    EXPECT_TRUE(sawPhoto1) << "photo 1 follows";

    // Switching hacks stops ours with SIGTERM, and the daemon logs how it
    // ended: a stock hack dies by the signal, and anything else it calls
    // abnormal.
    ASSERT_EQ(Command("-select 1"), 0);
    std::string ended;
    for (auto end = Clock::now() + 10s; Clock::now() < end && ended.empty(); std::this_thread::sleep_for(50ms)) {
        std::string log = ReadText(Out + "/daemon.log");
        size_t at = log.find("child pid ");
        if (at != std::string::npos && log.find('\n', at) != std::string::npos)
            ended = log.substr(at, log.find('\n', at) - at);
    }
    EXPECT_NE(ended.find("exited normally with SIGTERM"), std::string::npos) << Diagnostics();
    EXPECT_EQ(ReadText(Out + "/daemon.log").find("abnormally"), std::string::npos) << Diagnostics();

    ASSERT_EQ(Command("-deactivate"), 0);
    EXPECT_TRUE(WaitFor([&] { return ProcessesOf(AlbumPath).empty(); }, 5s, 20ms))
        << "an album process was left running";
}
