// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/PrivateDir.h"
#include "platform/core/SysUtils.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace lf;
using namespace lf::test;
namespace fs = std::filesystem;

namespace {

// A scratch directory as $TMPDIR, with $XDG_RUNTIME_DIR unset; both restored.
class PrivateDir : public testing::Test {
protected:
    // Runs after the members are built, so TMPDIR already names this folder; it must exist before
    // a test calls Open.
    void SetUp() override { fs::create_directory(FDir + "/tmp"); }

    // Opens the runtime directory "show"; Path is "" when refused.
    TFileDescriptor Open(std::string& path, std::string& reason)
    {
        // Tests reuse the same two strings from call to call, so old text is cleared lest it pass
        // for the new result.
        path.clear();
        reason.clear();
        return OpenRuntimeDirectory("show", path, reason);
    }

    // The order of these members matters: each path is built from the one above. Destruction runs
    // in reverse, so the environment is restored before the scratch folder goes.
    TTempFolder FFolder{"lf-private"};
    std::string FDir = FFolder.Path();
    // The fallback directory carries the effective user id in its name and ends in a slash, as the
    // returned path does.
    std::string FShared = FDir + "/tmp/show-" + std::to_string(geteuid()) + "/";
    TScopedEnv FTmp{"TMPDIR", FDir + "/tmp"};
    TScopedEnv FRuntime{"XDG_RUNTIME_DIR", std::nullopt};
};

} // namespace

TEST_F(PrivateDir, MakesAndTightensOnlyADirectoryOfOurs)
{
    std::string path, reason;
    // Missing: made private.
    TFileDescriptor dir = Open(path, reason);
    ASSERT_TRUE(dir.Valid()) << reason;
    EXPECT_EQ(path, FShared);
    EXPECT_EQ(fs::status(FShared).permissions(), fs::perms::owner_all) << "nobody else may enter";
    struct stat byFd, byPath;
    // Compares inodes by descriptor and by name, so a descriptor opened on some other directory
    // would show.
    ASSERT_EQ(fstat(dir.Get(), &byFd), 0);
    ASSERT_EQ(stat(FShared.c_str(), &byPath), 0);
    EXPECT_EQ(byFd.st_ino, byPath.st_ino) << "the descriptor is the directory named";

    // Ours with a loose mode: tightened, then used.
    fs::permissions(FShared, fs::perms::all);
    EXPECT_TRUE(Open(path, reason).Valid()) << reason;
    EXPECT_EQ(fs::status(FShared).permissions(), fs::perms::owner_all);
}

TEST_F(PrivateDir, RefusesALinkOrAnotherUsersDirectory)
{
    std::string path, reason;
    // Without the trailing slash the name means the link itself; with it, the path would resolve
    // to the directory behind.
    const std::string link = FShared.substr(0, FShared.size() - 1);
    fs::create_directory(FDir + "/elsewhere");
    // The link's target is ours and private, so the link is the only ground left for refusal.
    fs::permissions(FDir + "/elsewhere", fs::perms::owner_all);
    fs::create_directory_symlink(FDir + "/elsewhere", link);
    EXPECT_FALSE(Open(path, reason).Valid());
    EXPECT_EQ(reason, link + ": not a directory");
    EXPECT_TRUE(fs::is_empty(FDir + "/elsewhere"));
    // Removes the link, not its target, and frees the name for the next case.
    fs::remove(link);

    // A plain file in its place.
    std::FILE* f = std::fopen(link.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_FALSE(Open(path, reason).Valid());
    EXPECT_EQ(reason, link + ": not a directory");
    fs::remove(link);

    // Giving a directory to another user takes root, so this part is skipped for ordinary users.
    // The mode is made private first, which leaves the owner as the only fault.
    if (geteuid() == 0) {
        fs::create_directory(FShared);
        fs::permissions(FShared, fs::perms::owner_all);
        ASSERT_EQ(chown(FShared.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(Open(path, reason).Valid());
        EXPECT_EQ(reason, link + " belongs to another user");
    }
}

TEST_F(PrivateDir, UsesTheRuntimeDirectoryOnlyWhenItIsPrivateAndOurs)
{
    std::string path, reason;
    std::string runtime = FDir + "/run";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    // Value goes into XDG_RUNTIME_DIR, Mode onto the runtime folder, and Want is the directory
    // that must be chosen. An unfit runtime directory is no error: Open falls back to the one
    // under TMPDIR.
    struct TCase {
        const char* What;
        std::string Value;
        fs::perms Mode;
        std::string Want;
    };
    const TCase cases[] = {
        {"private and ours", runtime, fs::perms::owner_all, runtime + "/show/"},
        {"with a trailing slash", runtime + "/", fs::perms::owner_all, runtime + "/show/"},
        {"open to others", runtime, fs::perms::all, FShared},
        {"a relative path", "run", fs::perms::owner_all, FShared},
        {"missing", FDir + "/none", fs::perms::owner_all, FShared},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Set anew each time, because the cases share one folder and the loose mode of one would
        // spoil the next.
        fs::permissions(runtime, c.Mode);
        FRuntime.Set(c.Value);
        EXPECT_TRUE(Open(path, reason).Valid()) << reason;
        EXPECT_EQ(path, c.Want);
        EXPECT_EQ(fs::status(c.Want).permissions(), fs::perms::owner_all);
    }
}
