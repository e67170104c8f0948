// SPDX-License-Identifier: GPL-3.0-or-later
// lumenfold-frames effect --seed: every 32-bit value, written signed or
// unsigned, and nothing beyond.
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

// Runs the LUMENFOLD_FRAMES program as a child process and judges its seed option by exit code and
// output file. RunFrames starts one run and waits for it; Bytes then loads the picture for
// comparison. Two spellings of one value must give identical files, a different seed a different
// file, and a malformed or out of range seed a failure.
extern char** environ;

namespace fs = std::filesystem;

namespace {

int RunFrames(const std::string& seed, const std::string& out)
{
    std::vector<std::string> args = {LUMENFOLD_FRAMES, "effect", "--effect", "33", "--progress", "40",
                                     "--size",         "64x48",  "--seed",   seed, "--out",      out};
    // Holds pointers into the strings of args, which must stay alive and unchanged until the
    // spawn.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 0x1 /* O_WRONLY */, 0);
    pid_t pid;
    // Kept when the spawn fails; on Linux it does not read as a normal exit, so the caller gets
    // -1.
    int status = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
        waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(FramesSeed, TakesTheWhole32BitRangeSignedOrUnsigned)
{
    lf::test::TTempFolder folder("lf-seed");
    fs::path dir = folder.Path();
    // Effect 33 dissolves at random: the seed decides the frame.
    struct TSame {
        const char *A, *B;
    };
    for (auto [a, b] : {TSame{"-1", "4294967295"}, TSame{"-2147483648", "2147483648"}, TSame{"0xFFFFFFFF", "-1"},
                        TSame{"$80000000", "2147483648"}}) {
        SCOPED_TRACE(std::string(a) + " and " + b);
        ASSERT_EQ(RunFrames(a, (dir / "a.png").string()), 0);
        ASSERT_EQ(RunFrames(b, (dir / "b.png").string()), 0);
        EXPECT_EQ(Bytes((dir / "a.png").string()), Bytes((dir / "b.png").string()));
    }
    // By now a.png holds the last pair's frame, seed 0x80000000.
    ASSERT_EQ(RunFrames("7", (dir / "c.png").string()), 0);
    EXPECT_NE(Bytes((dir / "a.png").string()), Bytes((dir / "c.png").string())) << "the seed matters";
    // The first two lie one step outside the range: 2^32 and -2^31 - 1.
    for (const char* bad : {"4294967296", "-2147483649", "0x100000000", "", "-", "7x", "1e3"})
        EXPECT_NE(RunFrames(bad, (dir / "bad.png").string()), 0) << bad;
}
