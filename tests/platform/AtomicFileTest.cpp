// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/AtomicFile.h"
#include "platform/core/FileDescriptor.h"
#include "tests/support/ScopedFileSizeLimit.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lf;
using namespace lf::test;
namespace fs = std::filesystem;

namespace {

// F_GETFD only asks for the descriptor's flags, so it fails on a closed number and changes nothing
// on an open one. The answer is about the number alone: if another open took the number after a
// close, it would read as open again.
bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

// Gives each test a temporary folder and a descriptor of it to pass to ReplaceFileAt. The helpers
// go by path instead, so results are checked without using that descriptor.
class AtomicFile : public testing::Test {
protected:
    void SetUp() override
    {
        FDir = TFileDescriptor(open(FFolder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(FDir.Valid());
    }

    std::string Path(const std::string& name) const { return FFolder.File(name); }
    // A file that cannot be opened reads as an empty string, the same as an empty file; the tests
    // use Entries to tell the two apart.
    std::string Get(const std::string& name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void Put(const std::string& name, const std::string& text) const
    {
        std::ofstream(Path(name), std::ios::binary) << text;
    }
    // Names starting with a dot are listed too, so a temporary file left behind shows up here.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(FFolder.Path()))
            names.push_back(e.path().filename().string());
        // Directory order is unspecified. Sorted by bytes, ".f.new" comes before "f", the order
        // the expected lists are written in.
        std::sort(names.begin(), names.end());
        return names;
    }
    mode_t Mode(const std::string& name) const
    {
        struct stat st {};
        EXPECT_EQ(lstat(Path(name).c_str(), &st), 0);
        // Drops the file type bits: a regular file's 0100644 becomes 0644.
        return st.st_mode & 07777;
    }

    // Declared before FDir, so destroyed after it: the descriptor is closed before the folder
    // object goes.
    TTempFolder FFolder{"lf-atomic"};
    TFileDescriptor FDir;
};

} // namespace

TEST(FileDescriptor, ClosesOnceWhateverHoldsIt)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    {
        TFileDescriptor a(fds[0]);
        TFileDescriptor b(std::move(a));
        EXPECT_FALSE(a.Valid());
        EXPECT_EQ(b.Get(), fds[0]);
        {
            // Only c is destroyed at the end of this block. The emptied a and b outlive it and
            // must not close the number a second time.
            TFileDescriptor c;
            c = std::move(b);
            EXPECT_TRUE(IsOpen(fds[0])) << "a move closes nothing";
        }
        EXPECT_FALSE(IsOpen(fds[0])) << "closed with its last holder";
    }

    TFileDescriptor w(fds[1]);
    TFileDescriptor other(dup(fds[1]));
    // Kept as a plain number because other no longer holds it after the move.
    int second = other.Get();
    w = std::move(other); // the old descriptor goes, the new one stays
    EXPECT_FALSE(IsOpen(fds[1]));
    EXPECT_TRUE(IsOpen(second));
    EXPECT_EQ(w.Release(), second);
    EXPECT_FALSE(w.Valid());
    EXPECT_TRUE(IsOpen(second)) << "released, so the caller's to close";
    EXPECT_EQ(TFileDescriptor(second).Close(), 0);
    EXPECT_FALSE(IsOpen(second));
    EXPECT_FALSE(TFileDescriptor(-5).Valid());
    EXPECT_EQ(TFileDescriptor().Close(), 0);
}

TEST_F(AtomicFile, ReplacesWholeAndLeavesOnlyTheFile)
{
    struct TCase {
        TSync Sync;
        TTempName Temp;
    };
    const TCase cases[] = {{TSync::None, TTempName::Unique},
                           {TSync::Durable, TTempName::Unique},
                           {TSync::None, TTempName::Fixed},
                           {TSync::Durable, TTempName::Fixed}};
    // Fixes the process-wide mask so that the expected mode is known: 0666 less 022 is 0644.
    mode_t oldMask = umask(022);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "sync " << int(c.Sync) << ", temp " << int(c.Temp));
        // The pass before leaves an empty "f"; without it the first replace creates a file, which
        // the umask check needs.
        fs::remove(Path("f"));
        TReplaceOptions options{.Mode = 0666, .Sync = c.Sync, .TempName = c.Temp};
        ASSERT_EQ(ReplaceFileAt(FDir.Get(), "f", "first", options), 0);
        EXPECT_EQ(Get("f"), "first");
        EXPECT_EQ(Mode("f"), 0644u) << "a new file's mode is less the umask";

        struct stat before;
        ASSERT_EQ(stat(Path("f").c_str(), &before), 0);
        options.Mode = 0604;
        options.ExactMode = true;
        ASSERT_EQ(ReplaceFileAt(FDir.Get(), "f", std::string(100000, 'x'), options), 0);
        EXPECT_EQ(Get("f"), std::string(100000, 'x'));
        EXPECT_EQ(Mode("f"), 0604u) << "an exact mode ignores the umask";
        struct stat after;
        ASSERT_EQ(stat(Path("f").c_str(), &after), 0);
        // Rewriting in place would keep the inode number.
        EXPECT_NE(before.st_ino, after.st_ino) << "a new file, not the old one rewritten";

        ASSERT_EQ(ReplaceFileAt(FDir.Get(), "f", "", options), 0);
        EXPECT_EQ(Get("f"), "");
        EXPECT_EQ(Entries(), std::vector<std::string>{"f"});
    }
    umask(oldMask);
}

// A killed writer's leftover under the fixed name is no reason to fail; a
// unique name never touches another writer's file.
TEST_F(AtomicFile, FixedTempNameReplacesALeftoverUniqueOnesAvoidOthers)
{
    // The name the fixed scheme uses for "f": a dot, the name, then ".new".
    Put(".f.new", "leftover");
    ASSERT_EQ(ReplaceFileAt(FDir.Get(), "f", "new", {.TempName = TTempName::Fixed}), 0);
    EXPECT_EQ(Get("f"), "new");
    EXPECT_EQ(Entries(), std::vector<std::string>{"f"});

    Put(".f.new", "someone else's");
    ASSERT_EQ(ReplaceFileAt(FDir.Get(), "f", "newer", {.TempName = TTempName::Unique}), 0);
    EXPECT_EQ(Get("f"), "newer");
    EXPECT_EQ(Get(".f.new"), "someone else's");
    EXPECT_EQ(Entries(), (std::vector<std::string>{".f.new", "f"}));
}

TEST_F(AtomicFile, AFailureLeavesTheOldFileAndNothingElse)
{
    struct TCase {
        const char* What;
        std::string Name, Bytes;
        int Error;
    };
    fs::create_directory(Path("dir"));
    Put("f", "old");
    // NAME_MAX characters are still a legal name. The temporary name is what exceeds the limit:
    // with NAME_MAX at 255, the fixed form needs 260.
    const TCase cases[] = {
        {"a directory in the way", "dir", "new", EISDIR},
        {"more than the file size limit", "f", std::string(5000, 'x'), EFBIG},
        {"a name too long", std::string(NAME_MAX, 'n'), "new", ENAMETOOLONG},
    };
    // Set after "f" is written and kept for all cases. The 5000 bytes exceed it, while the 3 bytes
    // of "new" fit, so the other two cases fail for their own reasons.
    TScopedFileSizeLimit limit(4096);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        for (TTempName temp : {TTempName::Unique, TTempName::Fixed})
            EXPECT_EQ(ReplaceFileAt(FDir.Get(), c.Name, c.Bytes, {.TempName = temp}), c.Error);
        EXPECT_EQ(Get("f"), "old");
        EXPECT_TRUE(fs::is_directory(Path("dir")));
        // Also shows that the write stopped by the size limit left no partial temporary file.
        EXPECT_EQ(Entries(), (std::vector<std::string>{"dir", "f"}));
    }
}
