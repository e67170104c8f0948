// SPDX-License-Identifier: GPL-3.0-or-later
#include "saver/Session.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

using namespace lf;
using namespace lf::test;

namespace {

// Checks two lookups against made-up surroundings: the desktop, worked out from environment
// variables, and the running screensaver daemons, worked out from a process table. The first half
// feeds a table of cases to DetectSession through a lookup function, so nothing set on the test
// machine leaks in. The second half writes folders shaped like those of /proc into a temporary
// folder and passes that path to RunningSaverDaemons with a display name. The fixture is new for
// each test, so process numbers need to differ only within one test.
struct TSessionCase {
    // Ends up in the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* Name;
    std::map<std::string, std::string> Env;
    TDesktop Desktop;
    const char* Shown;
};

// The variable can hold a colon-separated list: "ubuntu:GNOME" is Gnome by its second entry. An
// unknown desktop does not end the search: Budgie is passed over and DESKTOP_SESSION=xfce decides.
const TSessionCase SessionCases[] = {
    {"Gnome", {{"XDG_CURRENT_DESKTOP", "GNOME"}, {"WAYLAND_DISPLAY", "wayland-0"}}, TDesktop::Gnome, "GNOME"},
    {"UbuntuGnome", {{"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}}, TDesktop::Gnome, "GNOME"},
    {"FlashbackIsGnome", {{"XDG_CURRENT_DESKTOP", "GNOME-Flashback:GNOME"}}, TDesktop::Gnome, "GNOME"},
    {"Plasma", {{"XDG_CURRENT_DESKTOP", "KDE"}}, TDesktop::Plasma, "KDE Plasma"},
    {"Mate", {{"XDG_CURRENT_DESKTOP", "MATE"}, {"DISPLAY", ":0"}}, TDesktop::Mate, "MATE"},
    {"Xfce", {{"XDG_CURRENT_DESKTOP", "XFCE"}}, TDesktop::Xfce, "Xfce"},
    {"Cinnamon", {{"XDG_CURRENT_DESKTOP", "X-Cinnamon"}}, TDesktop::Cinnamon, "Cinnamon"},
    {"Sway", {{"XDG_CURRENT_DESKTOP", "sway"}}, TDesktop::Wlroots, "sway or another wlroots compositor"},
    {"SwayByHand",
     {{"SWAYSOCK", "/run/user/1000/sway-ipc.sock"}},
     TDesktop::Wlroots,
     "sway or another wlroots compositor"},
    {"SessionDesktopWhenNoCurrent", {{"XDG_SESSION_DESKTOP", "mate"}}, TDesktop::Mate, "MATE"},
    {"UnknownCurrentThenSession",
     {{"XDG_CURRENT_DESKTOP", "Budgie"}, {"DESKTOP_SESSION", "xfce"}},
     TDesktop::Xfce,
     "Xfce"},
    {"PlainX11", {{"DISPLAY", ":0"}}, TDesktop::Unknown, "an X11 session"},
    {"OtherWayland",
     {{"XDG_CURRENT_DESKTOP", "Weston"}, {"WAYLAND_DISPLAY", "w"}},
     TDesktop::Unknown,
     "a Wayland session"},
    {"Nothing", {}, TDesktop::Unknown, "no graphical session"},
};

class SessionDetection : public testing::TestWithParam<TSessionCase> {};

TEST_P(SessionDetection, NamesTheDesktopFromTheSessionsEnvironment)
{
    const TSessionCase& c = GetParam();
    // Answers as getenv does, with null for an unset variable. The pointer leads into the case's
    // own map, which outlives the call.
    TSession s = DetectSession([&](const char* name) -> const char* {
        auto it = c.Env.find(name);
        return it == c.Env.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(s.Desktop, c.Desktop);
    EXPECT_EQ(DesktopName(s), c.Shown);
    EXPECT_EQ(s.Wayland, c.Env.count("WAYLAND_DISPLAY") == 1);
    EXPECT_EQ(s.X11, c.Env.count("DISPLAY") == 1);
}

INSTANTIATE_TEST_SUITE_P(Sessions, SessionDetection, testing::ValuesIn(SessionCases),
                         [](const testing::TestParamInfo<TSessionCase>& c) { return std::string(c.param.Name); });

// A process table of our own: a folder per process with its command line.
class SaverDaemons : public testing::Test {
protected:
    // The command line has to arrive with its null bytes, which end each argument in /proc.
    // Callers therefore use the s suffix, as a plain literal would be cut at the first null.
    void Process(int pid, const std::string& cmdline, uid_t owner = geteuid(), const std::string& display = ":5")
    {
        const std::string dir = Proc.Path() + "/" + std::to_string(pid);
        std::filesystem::create_directories(dir);
        std::ofstream(dir + "/cmdline", std::ios::binary) << cmdline;
        std::ofstream(dir + "/environ", std::ios::binary) << "HOME=/h" << '\0' << "DISPLAY=" << display << '\0';
        // Only the folder changes hands; the files in it stay the test user's, so the owner has to
        // be read from the folder.
        if (owner != geteuid()) {
            ASSERT_EQ(chown(dir.c_str(), owner, owner), 0);
        }
    }
    TTempFolder Proc{"lumenfold-proc"};
};

TEST_F(SaverDaemons, FindsTheUsersDaemonsByTheProgramTheyRun)
{
    using namespace std::string_literals;
    Process(10, "/usr/bin/mate-screensaver\0--no-daemon\0"s);
    Process(11, "xscreensaver\0-nosplash\0"s);
    Process(12, "xscreensaver\0"s); // a second one: named once
    // A script's command line starts with its interpreter, so the daemon's name comes second.
    // Process 20 has the same shape with vim in front and must not count.
    Process(13, "/usr/bin/python3\0/usr/bin/cinnamon-screensaver\0"s);
    // Not daemons: an editor on a file of that name, a settings tool, a
    // name that only begins like one, an empty command line (a kernel thread).
    Process(20, "vim\0xscreensaver\0"s);
    Process(21, "/usr/bin/xscreensaver-settings\0"s);
    Process(22, "xscreensaver.bak\0"s);
    Process(23, ""s);
    // A process that ends while its command line is read: a failed read.
    std::filesystem::create_directories(Proc.Path() + "/24/cmdline");
    std::filesystem::create_directories(Proc.Path() + "/self");
    // The comparison minds the order: Xscreensaver comes first although process 10 is
    // mate-screensaver, so the list does not follow process numbers.
    EXPECT_EQ(RunningSaverDaemons(Proc.Path(), ":5"),
              (std::vector<TSaverDaemon>{TSaverDaemon::Xscreensaver, TSaverDaemon::MateScreensaver,
                                         TSaverDaemon::CinnamonScreensaver}));
    EXPECT_TRUE(RunningSaverDaemons(Proc.Path() + "/missing", ":5").empty());
}

// A daemon saves the display it runs on: another session's (or another
// test's X server) is not ours, and without a display no daemon saves ours.
TEST_F(SaverDaemons, CountOnlyThoseOnThisSessionsDisplay)
{
    using namespace std::string_literals;
    Process(40, "xscreensaver\0"s, geteuid(), ":7");
    // ":5.0" is screen 0 of display ":5", so the two must match; the ":7.0" query below checks the
    // same the other way round.
    Process(41, "mate-screensaver\0"s, geteuid(), ":5.0");
    Process(42, "xfce4-screensaver\0"s, geteuid(), "");
    EXPECT_EQ(RunningSaverDaemons(Proc.Path(), ":5"), std::vector<TSaverDaemon>{TSaverDaemon::MateScreensaver});
    EXPECT_EQ(RunningSaverDaemons(Proc.Path(), ":7.0"), std::vector<TSaverDaemon>{TSaverDaemon::Xscreensaver});
    EXPECT_TRUE(RunningSaverDaemons(Proc.Path(), "").empty());
}

// Another user's daemon saves another session's screen.
TEST_F(SaverDaemons, LeavesOtherUsersDaemonsOut)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a process folder to another user";
    using namespace std::string_literals;
    Process(30, "xscreensaver\0"s, 65534);
    // The user's own daemon, so that a lookup finding nothing at all cannot pass.
    Process(31, "xfce4-screensaver\0"s);
    EXPECT_EQ(RunningSaverDaemons(Proc.Path(), ":5"), std::vector<TSaverDaemon>{TSaverDaemon::XfceScreensaver});
}

} // namespace
