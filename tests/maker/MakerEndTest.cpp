// SPDX-License-Identifier: GPL-3.0-or-later
// How the maker ends when it is told to, or loses its display: in the middle
// of a save, idle, after a sound was played (the sound library would take
// the signals for itself), it ends at once by the signal and leaves
// nothing: no partial album beside the target, no preview folder.
#include "tests/maker/MakerFixture.h"
#include "tests/support/WaitFor.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

using namespace lf;
using namespace lf::test;
using namespace std::chrono;

namespace {

// The probe (tests/maker/SignalProbe.cpp), its output read line by line.
class TProbe {
public:
    TProbe(const std::vector<std::string>& args, const std::vector<std::string>& env)
    {
        int out[2];
        if (::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> all{MAKER_SIGNAL_PROBE};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv, envp;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment = env;
        for (char** e = environ; *e; ++e)
            environment.emplace_back(*e);
        for (auto& e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        if (posix_spawn(&FPid, MAKER_SIGNAL_PROBE, &actions, nullptr, argv.data(), envp.data()) != 0)
            FPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        FOut = ::fdopen(out[0], "r");
    }
    ~TProbe()
    {
        if (FPid > 0) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
        }
        if (FOut)
            ::fclose(FOut);
    }
    // The next line, without its newline; empty at the end.
    std::string Line()
    {
        char buffer[4096];
        if (!FOut || !std::fgets(buffer, sizeof buffer, FOut))
            return {};
        std::string line = buffer;
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        return line;
    }
    pid_t Pid() const { return FPid; }
    // Waits for the end, at most Limit (then kills it: -1); its wait status.
    int Wait(milliseconds limit)
    {
        int status = 0;
        const bool ended = WaitFor([&] { return ::waitpid(FPid, &status, WNOHANG) == FPid; }, limit, 1ms);
        if (!ended)
            return -1; // the destructor kills it
        FPid = -1;
        return status;
    }

private:
    pid_t FPid = -1;
    FILE* FOut = nullptr;
};

struct TEnd {
    const char* What;
    int Signal;       // sent; 0: the display goes away instead
    bool Sound, Save; // a sound played first; a save under way
};

void PrintTo(const TEnd& end, std::ostream* out) { *out << end.What; }

class MakerEnd : public ::testing::TestWithParam<TEnd> {
protected:
    void SetUp() override
    {
        const auto photo = EncodeJpeg({.Width = 1600, .Height = 1200},
                                      [](int32_t y, uint8_t* rgb) { PhotoLikeRow(1600, 1200, y, rgb); });
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Folder.File("photos"))));
        for (int i = 0; i < 40; ++i)
            WriteBytes(Folder.File("photos/IMG_" + std::to_string(i) + ".jpg"), photo);
        WriteBytes(Folder.File("song.wav"), WavBytes(30.0));
    }
    TTempFolder Folder{"lumenfold-maker-end"};
};

TEST_P(MakerEnd, AtOnceAndLeavingNothing)
{
    const TEnd& c = GetParam();
    std::vector<std::string> args{Folder.File("photos"), Folder.File("Album.scr")};
    if (c.Sound)
        args.insert(args.end(), {"--sound", Folder.File("song.wav")});
    if (!c.Save)
        args.push_back("--idle");
    std::vector<std::string> env{"XDG_CACHE_HOME=" + Folder.File("cache"), "LUMENFOLD_PLAYER=" BUILT_PLAYER,
                                 "SDL_AUDIODRIVER=dummy"};
    std::unique_ptr<TXvfbServer> server;
    if (c.Signal == 0) {
        server = std::make_unique<TXvfbServer>();
        ASSERT_TRUE(server->Running());
        env.insert(env.end(), {"DISPLAY=" + server->Display(), "QT_QPA_PLATFORM=xcb"});
    }
    TProbe probe(args, env);
    ASSERT_GT(probe.Pid(), 0);
    std::vector<QString> scratch;
    for (std::string line = probe.Line(); line != "ready"; line = probe.Line()) {
        ASSERT_FALSE(line.empty() || line.rfind("saved", 0) == 0 || line.rfind("no sound", 0) == 0) << line;
        if (line.rfind("scratch ", 0) == 0)
            scratch.push_back(QString::fromStdString(line.substr(8)));
    }
    ASSERT_FALSE(scratch.empty());
    for (const QString& folder : scratch)
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    const QDir dir(QString::fromStdString(Folder.Path()));
    if (c.Save) {
        ASSERT_EQ(dir.entryList({".Album.scr.*.tmp"}, QDir::Files | QDir::Hidden).size(), 1) << "the save is under way";
    }

    const auto start = steady_clock::now();
    if (c.Signal)
        ::kill(probe.Pid(), c.Signal);
    else
        server->Stop();
    // A hang guard only: how long it takes is measured, not judged, here.
    const int status = probe.Wait(10s);
    ASSERT_NE(status, -1) << c.What << ": still running 10 s after";
    std::printf("%s: ended in %lld ms\n", c.What,
                (long long)duration_cast<milliseconds>(steady_clock::now() - start).count());
    if (c.Signal) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.Signal) << c.What << ": status " << status;
    } else {
        // As SIGTERM ends it, once it has cleaned up; not by a crash.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << c.What << ": status " << status;
    }
    EXPECT_EQ(dir.entryList({"*.scr*", ".*.tmp", ".lumenfold*"}, QDir::Files | QDir::Hidden), QStringList()) << c.What;
    for (const QString& folder : scratch) {
        EXPECT_FALSE(QFileInfo::exists(folder)) << c.What << ": " << folder.toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder + ".ending")) << c.What << ": " << folder.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, MakerEnd,
                         ::testing::Values(TEnd{"SIGTERM mid-save", SIGTERM, false, true},
                                           TEnd{"SIGINT mid-save after a sound", SIGINT, true, true},
                                           TEnd{"SIGHUP idle", SIGHUP, false, false},
                                           TEnd{"SIGTERM idle after a sound", SIGTERM, true, false},
                                           TEnd{"the display lost mid-save", 0, false, true},
                                           TEnd{"the display lost, idle", 0, false, false}));

} // namespace
