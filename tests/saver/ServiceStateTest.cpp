// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the idle service is on (the user's autostart entry, a system-wide
// one, the systemd unit) and which of them run; and the command line's
// --choose and --status as a person runs them.
#include "saver/ServiceState.h"

#include "saver/SaverHosts.h"

#include "settings/SaverChoice.h"
#include "tests/support/AlbumFile.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace lf;
using namespace lf::test;
namespace fs = std::filesystem;

namespace {

class ServiceState : public testing::Test {
protected:
    void Write(const std::string& path, const std::string& text)
    {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << text;
    }
    TTempFolder Folder{"lf-service"};
    TScopedEnv Config{"XDG_CONFIG_HOME", Folder.File("config")};
    TScopedEnv Dirs{"XDG_CONFIG_DIRS", Folder.File("xdg") + ":" + Folder.File("xdg2")};
    const std::string Entry = "[Desktop Entry]\nType=Application\nName=Lumenfold idle service\nExec=lumenfold-saver\n";
};

TEST_F(ServiceState, IsOnByTheUsersEntryASystemOneOrTheUnit)
{
    EXPECT_FALSE(ServiceTurnedOn().On);
    EXPECT_EQ(UserAutostartEntry(), Folder.File("config/autostart/lumenfold-saver.desktop"));

    // A system-wide entry counts; the first folder that has one decides.
    Write(Folder.File("xdg2/autostart/lumenfold-saver.desktop"), Entry);
    EXPECT_EQ(ServiceTurnedOn().By, Folder.File("xdg2/autostart/lumenfold-saver.desktop"));
    Write(Folder.File("xdg/autostart/lumenfold-saver.desktop"), Entry + "Hidden=true\n");
    EXPECT_FALSE(ServiceTurnedOn().On);

    // The user's own copy wins over both, hidden or not.
    Write(UserAutostartEntry(), Entry);
    EXPECT_EQ(ServiceTurnedOn().By, UserAutostartEntry());
    Write(UserAutostartEntry(), Entry + "X-GNOME-Autostart-enabled=false\n");
    EXPECT_FALSE(ServiceTurnedOn().On);
    // A Hidden key in another group is not the entry's.
    Write(UserAutostartEntry(), Entry + "[Desktop Action x]\nHidden=true\n");
    EXPECT_TRUE(ServiceTurnedOn().On);
    fs::remove(UserAutostartEntry());
    fs::remove(Folder.File("xdg/autostart/lumenfold-saver.desktop"));
    fs::remove(Folder.File("xdg2/autostart/lumenfold-saver.desktop"));

    const std::string wants = Folder.File("config/systemd/user/graphical-session.target.wants/");
    fs::create_directories(wants);
    fs::create_symlink("/usr/lib/systemd/user/lumenfold-saver.service", wants + "lumenfold-saver.service");
    EXPECT_EQ(ServiceTurnedOn().By, wants + "lumenfold-saver.service");
}

// The entry the album maker writes is the one the package installs for
// copying by hand, and it turns the service on where --status looks.
TEST_F(ServiceState, TheMakersEntryIsThePackagesAndTurnsTheServiceOn)
{
    std::ifstream installed(LUMENFOLD_SOURCE_DIR "/data/lumenfold-saver.desktop");
    ASSERT_TRUE(installed);
    std::stringstream text;
    text << installed.rdbuf();
    EXPECT_EQ(text.str(), IdleServiceEntry());
    EXPECT_EQ(IdleServiceEntryFile(), UserAutostartEntry());
    Write(IdleServiceEntryFile(), IdleServiceEntry());
    EXPECT_EQ(ServiceTurnedOn().By, UserAutostartEntry());
}

TEST_F(ServiceState, FindsTheSessionsRunningServicesOnly)
{
    using namespace std::string_literals;
    const std::string here = "XDG_RUNTIME_DIR=/run/user/1000\0DISPLAY=:0\0"s;
    auto process = [&](int pid, const std::string& cmdline, const std::string& environ) {
        Write(Folder.File("proc/" + std::to_string(pid) + "/cmdline"), cmdline);
        Write(Folder.File("proc/" + std::to_string(pid) + "/environ"), environ);
    };
    process(100, "/usr/bin/lumenfold-saver\0"s, "HOME=/home/me\0"s + here);
    process(101,
            "lumenfold-saver\0--idle-time\0"s
            "60\0"s,
            here);
    process(102, "lumenfold-saver\0--status\0"s, here);       // asking, not running
    process(103, "lumenfold-saver\0--choose=a.scr\0"s, here); // choosing
    process(104, "vim\0lumenfold-saver\0"s, here);
    process(105, "lumenfold-saver\0"s, "XDG_RUNTIME_DIR=/run/user/1000\0DISPLAY=:1\0"s); // another login
    process(106, "lumenfold-saver\0"s, "XDG_RUNTIME_DIR=/run/user/1000\0DISPLAY=:0\0WAYLAND_DISPLAY=wayland-0\0"s);
    process(getpid(), "lumenfold-saver\0"s, here); // this process
    // A read that fails, as one does when the process ends meanwhile.
    fs::create_directories(Folder.File("proc/107/environ"));
    Write(Folder.File("proc/107/cmdline"), "lumenfold-saver\0"s);
    const std::string key = ServiceSessionKey([](const char* name) -> const char* {
        return std::string(name) == "XDG_RUNTIME_DIR" ? "/run/user/1000"
               : std::string(name) == "DISPLAY"       ? ":0"
                                                      : nullptr;
    });
    EXPECT_EQ(RunningServices(key, Folder.File("proc")), (std::vector<int>{100, 101}));
}

// The program itself: what --choose writes and refuses, what --status says.
std::pair<int, std::string> Saver(const std::vector<std::string>& args)
{
    std::string command = std::string(LUMENFOLD_SAVER);
    for (const auto& a : args)
        command += " '" + a + "'";
    command += " 2>&1 </dev/null";
    FILE* pipe =
        popen(("env -u DISPLAY -u WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS=disabled: " + command).c_str(), "r");
    std::string out;
    std::array<char, 512> buffer{};
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
        out.append(buffer.data(), n);
    int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST_F(ServiceState, ChooseKeepsAnAlbumAndRefusesAnythingElse)
{
    const std::string album = Folder.File("My Album.scr");
    WriteAlbumFile(album, {'E', 'L', 'F'}, {.Photos = {{0xFF, 0xD8, 0xFF, 0xD9}}});
    Write(Folder.File("photo.jpg"), "not an album");

    auto [code, out] = Saver({"--choose", album, "--idle-time", "120"});
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("is now " + album + ", shown after 120 s idle"), std::string::npos) << out;
    EXPECT_EQ(LoadSaverChoice(), (TSaverChoice{album, 120}));

    // Refused: the choice stays as it was.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--choose", Folder.File("photo.jpg")},
                                                 {"--choose", Folder.File("gone.scr")},
                                                 {"--choose", album, "--idle-time", "3"}}) {
        auto [refused, said] = Saver(args);
        EXPECT_EQ(refused, 2) << said;
        EXPECT_EQ(LoadSaverChoice(), (TSaverChoice{album, 120})) << said;
    }
    // The delay alone is kept when only the album changes.
    ASSERT_EQ(Saver({"--choose", album}).first, 0);
    EXPECT_EQ(LoadSaverChoice().IdleSeconds, 120);

    auto [statusCode, status] = Saver({"--status"});
    EXPECT_EQ(statusCode, 0);
    const std::string lines[] = {"session:      no graphical session\n",
                                 "idle source:  none: neither WAYLAND_DISPLAY nor DISPLAY is set",
                                 "album:        " + album + " (chosen)\n",
                                 "idle time:    120 s (from ",
                                 "other savers: ",
                                 "service:      off (turned on by a copy of lumenfold-saver.desktop in "};
    for (const std::string& line : lines)
        EXPECT_NE(status.find(line), std::string::npos) << line << " in\n" << status;
}

} // namespace
