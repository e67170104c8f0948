// SPDX-License-Identifier: GPL-3.0-or-later
// The player as real launchers and hostile surroundings start it: closed
// standard streams, a stderr nobody reads, tight limits, a display that
// goes away. Each case ends in a normal run or a plain message and an exit
// code, never in a silent exit, a hang or a crash.
#include "E2eSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/resource.h>

using namespace lf;
using namespace lf::test;
using namespace std::chrono_literals;

namespace {

class HostileStart : public TE2eTest {
protected:
    HostileStart() : TE2eTest(640, 480) {}
};

// Closes the descriptors in the child; Qt warns on stderr at start-up.
std::function<void()> Closing(std::vector<int> fds)
{
    return [fds] {
        unsetenv("XDG_RUNTIME_DIR");
        for (int fd : fds)
            close(fd);
    };
}

// As xautolock leaves them (1 and 2), and all three.
const std::vector<int> XautolockClosed = {1, 2}, AllClosed = {0, 1, 2};

} // namespace

TEST_F(HostileStart, ShowWithClosedStandardStreamsRunsUntilAKey)
{
    std::string album = PackAlbum(Dir, {TestPhoto(0, 1000, 700), TestPhoto(1, 600, 900)}, {});
    TBitmap photo0, photo1;
    FittedPhoto(album, W, H, 0, photo0);
    FittedPhoto(album, W, H, 1, photo1);
    WriteSettings(Dir, 1, 2);
    for (const auto& closed : {XautolockClosed, AllClosed}) {
        TPlayer player(album, {"/s"}, Server.Display(), Dir, {}, Closing(closed));
        ASSERT_TRUE(WaitFor(photo0, 5s)) << closed.size() << " closed: exit " << player.WaitExit(0ms).value_or(-1);
        EXPECT_TRUE(WaitFor(photo1, 5s)) << "the slides go on";
        ASSERT_TRUE(player.Running()) << closed.size() << " closed";
        Xdotool(Server.Display(), "key a");
        EXPECT_EQ(player.WaitExit(5s), 0);
    }
}

TEST_F(HostileStart, DialogWithClosedStandardStreamsKeepsItsErrorBox)
{
    // The settings cannot be written: their folder would be below a file.
    std::ofstream(Dir + "/file") << "x";
    TPlayer player(PlayerPath(), {"/c"}, Server.Display(), Dir + "/file/cfg", {{"LUMENFOLD_UNATTENDED", "0"}},
                   Closing(XautolockClosed));
    ASSERT_TRUE(WindowShows(Server.Display(), "^Screen Saver$", 20)) << "no dialog";
    Xdotool(Server.Display(), "search --onlyvisible --name '^Screen Saver$' windowfocus --sync");
    Xdotool(Server.Display(), "key Return");
    ASSERT_TRUE(BoxHasFocus(Server.Display(), 20s)) << "no error box; exit " << player.WaitExit(0ms).value_or(-1);
    EXPECT_FALSE(player.WaitExit(500ms)) << "the box and the dialog went away by themselves";
    Xdotool(Server.Display(), "key Return");
    ASSERT_TRUE(WindowShows(Server.Display(), "^Screen Saver$", 20)) << "the dialog went with the box";
    Xdotool(Server.Display(), "search --onlyvisible --name '^Screen Saver$' windowfocus --sync");
    Xdotool(Server.Display(), "key Escape");
    EXPECT_EQ(player.WaitExit(5s), 0);
}

// A stderr that is a pipe nobody reads any longer: the first message (the
// music file cannot be written) costs the message, not the show.
TEST_F(HostileStart, StderrPipeWithoutReaderKeepsTheShow)
{
    std::string album = PackAlbum(Dir, {TestPhoto(0, 1000, 700), TestPhoto(1, 600, 900)}, {}, {'M', 'T', 'h', 'd'});
    TBitmap photo1;
    FittedPhoto(album, W, H, 1, photo1);
    WriteSettings(Dir, 1, 2);
    TPlayer player(album, {"/s"}, Server.Display(), Dir, {{"TMPDIR", Dir + "/missing/"}}, [] {
        int fds[2];
        if (pipe(fds) != 0)
            _exit(126);
        close(fds[0]);
        dup2(fds[1], 2);
        close(fds[1]);
    });
    EXPECT_TRUE(WaitFor(photo1, 8s)) << "exit " << player.WaitExit(0ms).value_or(-1);
    ASSERT_TRUE(player.Running());
    Xdotool(Server.Display(), "key a");
    EXPECT_EQ(player.WaitExit(5s), 0);
}

// Too few free descriptors: a message and exit code 1, not an abort inside
// the toolkit's event loop. A soft limit below a roomy hard one is raised
// and the show runs.
TEST_F(HostileStart, LowDescriptorLimitIsAMessageOrRaised)
{
    std::string album = PackAlbum(Dir, {TestPhoto(0, 1000, 700)}, {});
    TBitmap photo0;
    FittedPhoto(album, W, H, 0, photo0);
    WriteSettings(Dir, 100, 2);
    struct Case {
        rlim_t Soft, Hard;
        bool Runs;
    };
    for (const Case c : {Case{20, 20, false}, Case{20, 4096, true}}) {
        TPlayer player(album, {"/s"}, Server.Display(), Dir, {}, [c] {
            rlimit limit{c.Soft, c.Hard};
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
                _exit(126);
        });
        if (c.Runs) {
            EXPECT_TRUE(WaitFor(photo0, 5s)) << player.Stderr();
            Xdotool(Server.Display(), "key a");
            EXPECT_EQ(player.WaitExit(5s), 0) << player.Stderr();
        } else {
            EXPECT_EQ(player.WaitExit(10s), 1) << player.Stderr();
            EXPECT_NE(player.Stderr().find("lumenfold: too few free file descriptors"), std::string::npos)
                << player.Stderr();
        }
    }
}

namespace {

// The peak address space of a running process, in bytes (0 if unknown).
size_t PeakAddressSpace(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmPeak:", 0) == 0)
            return size_t(std::stoull(line.substr(7))) * 1024;
    return 0;
}

} // namespace

// Memory that runs out at a slide change: the show ends with a message and
// a non-zero exit code instead of standing still on its first photo. The
// second photo's block carries 160 MB after its image, which the slide
// change reads whole; the limit leaves the show what it used at start-up
// and 48 MB more.
TEST_F(HostileStart, MemoryThatRunsOutEndsTheShow)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer reserves address space far beyond any limit";
#endif
    std::vector<uint8_t> big = TestPhoto(1, 600, 900);
    big.resize(big.size() + (160u << 20), 0);
    std::string album = PackAlbum(Dir, {TestPhoto(0, 1000, 700), big}, {});
    big = {};
    TBitmap photo0;
    FittedPhoto(album, W, H, 0, photo0);

    // What the show takes until its first photo shows.
    WriteSettings(Dir, 100, 2);
    size_t peak = 0;
    {
        TPlayer probe(album, {"/s"}, Server.Display(), Dir);
        ASSERT_TRUE(WaitFor(photo0, 5s)) << probe.Stderr();
        peak = PeakAddressSpace(probe.Pid());
        Xdotool(Server.Display(), "key a");
        ASSERT_EQ(probe.WaitExit(5s), 0) << probe.Stderr();
    }
    ASSERT_GT(peak, 0u);

    WriteSettings(Dir, 1, 2);
    TPlayer player(album, {"/s"}, Server.Display(), Dir, {}, [peak] {
        rlim_t bytes = peak + (48u << 20);
        rlimit limit{bytes, bytes};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(126);
    });
    ASSERT_TRUE(WaitFor(photo0, 5s)) << "no start under the limit\n" << player.Stderr();
    auto code = player.WaitExit(10s);
    ASSERT_TRUE(code.has_value()) << "still up after memory ran out\n" << player.Stderr();
    EXPECT_EQ(*code, 1) << player.Stderr();
    EXPECT_NE(player.Stderr().find("the show cannot go on"), std::string::npos) << player.Stderr();
}

namespace {

// A display that dies right after the player checked it: a private display
// number whose first connection is relayed to a real server and whose later
// connections are closed at once.
class TDyingDisplay {
public:
    explicit TDyingDisplay(const std::string& real) : FReal("/tmp/.X11-unix/X" + real.substr(1))
    {
        for (int n = 700 + getpid() % 200; n < 1000 && FListen < 0; ++n) {
            std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
            if (fs::exists(path))
                continue;
            int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un addr = Address(path);
            if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(fd, 8) == 0) {
                FListen = fd;
                FPath = path;
                FDisplay = ":" + std::to_string(n);
            } else {
                close(fd);
            }
        }
        if (FListen >= 0)
            FThread = std::thread([this] { Serve(); });
    }
    ~TDyingDisplay()
    {
        FStop = true;
        if (FThread.joinable())
            FThread.join();
        if (FListen >= 0) {
            close(FListen);
            unlink(FPath.c_str());
        }
    }
    const std::string& Display() const { return FDisplay; }
    int Connections() const { return FConnections; }

private:
    static sockaddr_un Address(const std::string& path)
    {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        return addr;
    }
    void Serve()
    {
        int client = -1, server = -1;
        while (!FStop) {
            pollfd fds[3] = {{FListen, POLLIN, 0}, {client, POLLIN, 0}, {server, POLLIN, 0}};
            if (poll(fds, 3, 20) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                int fd = accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0 && ++FConnections == 1) {
                    client = fd;
                    server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                    sockaddr_un addr = Address(FReal);
                    connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
                } else if (fd >= 0) {
                    close(fd); // the display is gone
                }
            }
            for (auto [from, to] : {std::pair{1, server}, std::pair{2, client}}) {
                if (!(fds[from].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                char buf[4096];
                ssize_t n = read(fds[from].fd, buf, sizeof buf);
                if (n <= 0 || write(to, buf, size_t(n)) != n) {
                    close(client);
                    close(server);
                    client = server = -1;
                    break;
                }
            }
        }
        if (client >= 0)
            close(client);
        if (server >= 0)
            close(server);
    }

    std::string FReal, FPath, FDisplay;
    int FListen = -1;
    std::atomic<int> FConnections{0};
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

} // namespace

// The display answers the player's own check and is gone when the toolkit
// connects: the same plain message as an unreachable display, and exit
// code 1, in every mode that opens a window.
TEST_F(HostileStart, DisplayThatDiesAtStartIsAClearError)
{
    std::string album = PackAlbum(Dir, {TestPhoto(0, 1000, 700)}, {});
    for (const char* mode : {"/s", "/c"}) {
        TDyingDisplay display(Server.Display());
        ASSERT_FALSE(display.Display().empty()) << "no free display number";
        TPlayer player(album, {mode}, display.Display(), Dir, {{"QT_QPA_PLATFORM", "xcb"}});
        EXPECT_EQ(player.WaitExit(10s), 1) << mode << "\n" << player.Stderr();
        EXPECT_NE(player.Stderr().find("lumenfold: cannot open display '" + display.Display() + "'"), std::string::npos)
            << player.Stderr();
        EXPECT_EQ(player.Stderr().find("Reinstalling"), std::string::npos) << player.Stderr();
        EXPECT_GE(display.Connections(), 2) << "the player's own check and the toolkit's connection";
    }
}

// An address space too small to start in (ulimit -v 100000): every mode
// ends with one plain "not enough memory" line and exit code 1, not an
// abort from a thread that could not start, a toolkit that blames its
// installation, or a show that stands still.
TEST_F(HostileStart, MemoryTooTightToStartIsAClearError)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer reserves address space far beyond any limit";
#endif
    std::string album = PackAlbum(Dir, {TestPhoto(0, 1000, 700)}, {});
    const std::string window = std::to_string(Screen->MakeWindow(152, 112));
    const std::vector<std::vector<std::string>> modes = {
        {"/s"}, {"/c"}, {"/p", window}, {"--root"}, {"--window-id", window}};
    for (const auto& mode : modes) {
        TPlayer player(album, mode, Server.Display(), Dir, {{"QT_QPA_PLATFORM", "xcb"}}, [] {
            rlimit limit{100000 * 1024, 100000 * 1024};
            if (setrlimit(RLIMIT_AS, &limit) != 0)
                _exit(126);
        });
        auto code = player.WaitExit(20s);
        ASSERT_TRUE(code.has_value()) << mode[0] << ": still up\n" << player.Stderr();
        EXPECT_EQ(*code, 1) << mode[0] << "\n" << player.Stderr();
        EXPECT_NE(player.Stderr().find("lumenfold: not enough memory"), std::string::npos) << mode[0] << "\n"
                                                                                           << player.Stderr();
        EXPECT_EQ(player.Stderr().find("Reinstalling"), std::string::npos) << player.Stderr();
    }
}
