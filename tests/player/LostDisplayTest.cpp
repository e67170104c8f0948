// SPDX-License-Identifier: GPL-3.0-or-later
// The X server going away while the music plays: Qt reports the broken
// connection and ends the program with exit code 1, and the sound output must
// not run on into the program's torn-down state and crash it instead.
#include "E2eSupport.h"

#include <gtest/gtest.h>

using namespace lf;
using namespace lf::test;
using namespace std::chrono_literals;

namespace {

// A Standard MIDI File of Count repeated piano notes, a quarter note each at
// 120 bpm, so that the music sounds for as long as the test runs.
std::vector<uint8_t> Tune(int count)
{
    std::vector<uint8_t> track = {0x00, 0xC0, 0x00};
    for (int i = 0; i < count; ++i) {
        const uint8_t key = static_cast<uint8_t>(60 + i % 12);
        track.insert(track.end(), {0x00, 0x90, key, 100, 0x83, 0x60, 0x80, key, 0}); // 480 ticks
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
    for (int shift : {24, 16, 8, 0})
        file.push_back(static_cast<uint8_t>(track.size() >> shift));
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

// The music output runs once the player has an SDL audio thread.
bool AudioThreadRuns(pid_t pid)
{
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name.rfind("SDLAudio", 0) == 0)
            return true;
    }
    return false;
}

// Our X server: the child process of this test that runs Xvfb (one at a
// time here).
pid_t ServerPid()
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line) || line.find("(Xvfb)") == std::string::npos)
            continue;
        std::istringstream rest(line.substr(line.rfind(')') + 2));
        std::string state;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == getpid())
            return static_cast<pid_t>(std::stol(entry.path().filename().string()));
    }
    return 0;
}

} // namespace

// The crash came in more than half of the runs, so one run proves little.
TEST(LostDisplay, WhileMusicPlaysEndsWithExitCodeOne)
{
    TTempFolder folder("lumenfold-lost-display");
    const std::string& dir = folder.Path();
    const std::string album = PackAlbum(dir, {TestPhoto(0, 400, 300), TestPhoto(1, 300, 400)}, {}, Tune(64));
    std::ofstream(dir + "/Lumenfold ScreenSaver.INI") << "[ScreenSaver]\nPhotoDelay=2\nEffectDelay=2\nPlay Sound=1\n";
    for (int round = 0; round < 8; ++round) {
        TXvfbServer server("640x480x24");
        ASSERT_TRUE(server.Running());
        TPlayer player(album, {"/s"}, server.Display(), dir, {{"TMPDIR", dir}, {"XDG_RUNTIME_DIR", ""}});
        auto deadline = Clock::now() + 30s;
        while (!AudioThreadRuns(player.Pid()) && player.Running() && Clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        ASSERT_TRUE(AudioThreadRuns(player.Pid())) << "round " << round << ": the music never played\n"
                                                   << player.Stderr();
        const pid_t xserver = ServerPid();
        ASSERT_GT(xserver, 0);
        ASSERT_EQ(kill(xserver, SIGKILL), 0);
        const auto code = player.WaitExit(30s);
        ASSERT_TRUE(code.has_value()) << "round " << round << ": still running";
        EXPECT_EQ(*code, 1) << "round " << round << " (above 128: killed by signal " << *code - 128 << ")\n"
                            << player.Stderr();
        EXPECT_NE(player.Stderr().find("X11 connection broke"), std::string::npos) << player.Stderr();
    }
}
