// SPDX-License-Identifier: GPL-3.0-or-later
// The shared test support itself: a helper that silently did nothing would
// make every test that leans on it pass for the wrong reason.
#include "platform/core/Random.h"
#include "tests/support/RandomReplay.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedFileSizeLimit.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

using namespace lf;
using namespace lf::test;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Keeps an unset variable (nullopt) apart from one set to an empty string; the ScopedEnv test
// checks both.
std::optional<std::string> Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
}

} // namespace

TEST(TempFolder, IsFreshPrivateAndGoesWithAllItHolds)
{
    // Declared outside the inner scope, so it outlives the folder that links to it and can be
    // examined after that folder is gone.
    TTempFolder outside("lf-support-outside");
    std::string path;
    {
        TTempFolder a("lf-support"), b("lf-support");
        path = a.Path();
        EXPECT_NE(a.Path(), b.Path());
        EXPECT_TRUE(fs::is_directory(path));
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_all);
        EXPECT_EQ(a.File("x"), path + "/x");
        // A read-only folder inside, and a link to a folder elsewhere that
        // must neither be followed nor be opened up.
        fs::create_directories(a.File("deep/er"));
        std::ofstream(a.File("deep/er/file")) << "x";
        // Without write permission on "deep", an ordinary user cannot remove "er" from it until
        // the destructor has added the owner's permissions.
        fs::permissions(a.File("deep"), fs::perms::owner_read | fs::perms::owner_exec);
        // The reduced mode is the probe: a destructor that went through the link and opened up its
        // target would change it, and the mode check after the scope would fail.
        fs::permissions(outside.Path(), fs::perms::owner_read | fs::perms::owner_exec);
        fs::create_directory_symlink(outside.Path(), a.File("link"));
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::is_directory(outside.Path()));
    EXPECT_EQ(fs::status(outside.Path()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_exec);
    fs::permissions(outside.Path(), fs::perms::owner_all);
}

TEST(ScopedEnv, RestoresTheValueOrTheAbsence)
{
    const char* name = "LUMENFOLD_SUPPORT_TEST_VARIABLE";
    unsetenv(name);
    {
        TScopedEnv v(name, "one");
        EXPECT_EQ(Env(name), "one");
        v.Set(std::nullopt);
        EXPECT_EQ(Env(name), std::nullopt);
        // An empty string is still a value, so Put calls setenv with it; only nullopt unsets the
        // variable.
        v.Set("");
        EXPECT_EQ(Env(name), "");
    }
    EXPECT_EQ(Env(name), std::nullopt) << "unset again";
    setenv(name, "before", 1);
    {
        TScopedEnv v(name, std::nullopt);
        EXPECT_EQ(Env(name), std::nullopt);
        v.Set("two");
        {
            // The inner object saves "two", the value at its own construction, so nested scopes
            // unwind one level at a time.
            TScopedEnv inner(name, "three");
            EXPECT_EQ(Env(name), "three");
        }
        EXPECT_EQ(Env(name), "two");
    }
    EXPECT_EQ(Env(name), "before") << "the value before the first change";
    unsetenv(name);
}

namespace {

rlim_t FileSizeLimit()
{
    struct rlimit limit {};
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    return limit.rlim_cur;
}

// A null new action makes sigaction report the current handling without changing it.
sighandler_t FileSizeSignal()
{
    struct sigaction now {};
    EXPECT_EQ(sigaction(SIGXFSZ, nullptr, &now), 0);
    return now.sa_handler;
}

// Does nothing; its address is the marker. Being neither SIG_DFL nor SIG_IGN, it shows that the
// very handler installed before the scope came back.
void NoteFileSizeSignal(int) {}

} // namespace

TEST(ScopedFileSizeLimit, AWritePastItFailsAndBothComeBack)
{
    TTempFolder folder("lf-support");
    const rlim_t before = FileSizeLimit();
    auto oldHandler = std::signal(SIGXFSZ, NoteFileSizeSignal);
    {
        TScopedFileSizeLimit limit(100);
        EXPECT_EQ(FileSizeLimit(), 100u);
        EXPECT_EQ(FileSizeSignal(), SIG_IGN);
        int fd = open(folder.File("f").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_NE(fd, -1);
        const std::string bytes(150, 'x');
        // The file is empty, so 100 of the 150 bytes fit and the write comes back short. The next
        // write starts at offset 100, where no byte fits, and fails outright.
        EXPECT_EQ(write(fd, bytes.data(), bytes.size()), 100) << "written up to the limit";
        errno = 0;
        EXPECT_EQ(write(fd, bytes.data(), bytes.size()), -1);
        EXPECT_EQ(errno, EFBIG) << "refused, and the program is still here";
        close(fd);
    }
    EXPECT_EQ(FileSizeLimit(), before);
    EXPECT_EQ(FileSizeSignal(), &NoteFileSizeSignal) << "the handler from before";
    std::signal(SIGXFSZ, oldHandler);
}

TEST(WaitFor, HoldsWhenTheEventComesAndGivesUpAtTheDeadline)
{
    std::atomic<bool> flag{false};
    // The flag may be set before or after the first poll; either order must give true, and the 30
    // seconds are just an upper bound.
    std::thread setter([&] { flag = true; });
    EXPECT_TRUE(WaitFor([&] { return flag.load(); }, 30s));
    setter.join();

    int asked = 0;
    // The comma expression counts the call and then yields false, so the wait can end only through
    // its deadline.
    EXPECT_FALSE(WaitFor([&] { return ++asked, false; }, 0ms));
    EXPECT_EQ(asked, 1) << "a zero timeout asks once";

    asked = 0;
    auto begun = std::chrono::steady_clock::now();
    EXPECT_FALSE(WaitFor([&] { return ++asked, false; }, 30ms, 1ms));
    // The start is read before WaitFor computes its deadline, so a full wait can never measure
    // less than 30 ms here.
    EXPECT_GE(std::chrono::steady_clock::now() - begun, 30ms) << "gave up before the deadline";
    EXPECT_GE(asked, 2) << "asked again at the deadline";
}

// The replay and the program's generator agree; the values themselves are
// the recurrence worked out by hand from seed 0.
TEST(RandomReplay, FollowsTheRecurrence)
{
    TRandomReplay zero{0};
    EXPECT_EQ(zero.Next(0), 0);
    EXPECT_EQ(zero.Seed, 1u);
    // 134775814000 / 2^32 is about 31.4, and the shift drops the fraction.
    EXPECT_EQ(zero.Next(1000), 31); // seed 134775814: 134775814 * 1000 >> 32
    EXPECT_EQ(zero.Seed, 134775814u);
    // The largest seed makes the multiplication wrap: 0xFFFFFFFF steps to 4160191484 modulo 2^32.
    for (uint32_t seed : {0u, 1u, 12345u, 0xFFFFFFFFu}) {
        TFixedSeed fixed(seed);
        TRandomReplay replay{seed};
        for (int32_t n : {1, 3, 7, 256, 65536, 0x7FFFFFFF})
            EXPECT_EQ(replay.Next(n), Random(n)) << "seed " << seed << ", n " << n;
        // Equal draws alone prove little for a small n (n = 1 gives 0 for every seed), so the
        // state after all six draws is compared too.
        EXPECT_EQ(replay.Seed, RandSeed());
    }
    // Two replays from one seed: b's single draws form the expected list, which a's one call to
    // Draws must match in order.
    TRandomReplay a{99}, b{99};
    std::vector<int32_t> want;
    for (int i = 0; i < 4; ++i)
        want.push_back(b.Next(3));
    EXPECT_EQ(a.Draws(3, 4), want);
}
