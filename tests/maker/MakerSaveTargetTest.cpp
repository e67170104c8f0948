// SPDX-License-Identifier: GPL-3.0-or-later
// The maker saves through the album kit as lumenfold-pack writes: never
// over a device, a pipe or a read-only file (for root too), through a link
// to the file it names, and with the old file's mode kept.
#include "maker/document/AlbumDocument.h"
#include "tests/maker/MakerFixture.h"
#include "tests/support/ScopedEnv.h"
#include "albumkit/Photo.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <filesystem>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace lf;
using namespace lf::maker;
using namespace lf::test;

namespace {

namespace fs = std::filesystem;

class MakerSaveTarget : public ::testing::Test {
protected:
    static void SetUpTestSuite() { pack::StartImageLibrary("maker_tests"); }
    void SetUp() override
    {
        ASSERT_TRUE(WriteJpeg(Folder.File("a.jpg"), 48, 32));
        Document.Photos().AddPaths({QString::fromStdString(Folder.File("a.jpg"))}, false);
    }
    // The error the save ended with; "did not end" when it never did.
    QString Save(const std::string& path)
    {
        QSignalSpy finished(&Document, &TAlbumDocument::SaveFinished);
        if (!Document.SaveTo(QString::fromStdString(path)) || !finished.wait(60000))
            return "did not end";
        return finished.front().at(2).toString();
    }

    TTempFolder Folder{"lumenfold-maker-target"};
    TScopedEnv Cache{"XDG_CACHE_HOME", Folder.File("cache")};
    TScopedEnv Player{"LUMENFOLD_PLAYER", std::string(BUILT_PLAYER)};
    TAlbumDocument Document;
};

TEST_F(MakerSaveTarget, RefusesWhatIsNotAFileThatMayBeWritten)
{
    const std::string pipe = Folder.File("pipe"), link = Folder.File("link-to-pipe"), null = Folder.File("null");
    const std::string readOnly = Folder.File("read-only.scr");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    fs::create_symlink(pipe, link);
    WriteBytes(readOnly, {'o', 'l', 'd'});
    ::chmod(readOnly.c_str(), 0444);
    std::vector<std::pair<std::string, std::string>> refusals = {
        {pipe, "a pipe, not a regular file"}, {link, "a pipe, not a regular file"}, {readOnly, "read-only"}};
    // A device node of our own, where we may make one (root may).
    if (::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        refusals.push_back({null, "a character device, not a regular file"});
    for (const auto& [target, why] : refusals) {
        EXPECT_EQ(Save(target).toStdString(), "Cannot create file " + target + ": " + why);
        EXPECT_TRUE(Document.Modified()) << target << ": not saved";
    }
    struct stat st {};
    EXPECT_TRUE(::lstat(pipe.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
    EXPECT_TRUE(::lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode));
    EXPECT_TRUE(::lstat(readOnly.c_str(), &st) == 0 && st.st_size == 3);
    if (refusals.size() == 4) {
        EXPECT_TRUE(::lstat(null.c_str(), &st) == 0 && S_ISCHR(st.st_mode));
    }
}

TEST_F(MakerSaveTarget, WritesThroughALinkAndKeepsTheMode)
{
    const std::string real = Folder.File("real.scr"), link = Folder.File("link.scr");
    WriteBytes(real, {'o', 'l', 'd'});
    ::chmod(real.c_str(), 0700);
    fs::create_symlink(real, link);
    ASSERT_EQ(Save(link), QString());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_GT(fs::file_size(real), 3u);
    EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_all);
}

} // namespace
