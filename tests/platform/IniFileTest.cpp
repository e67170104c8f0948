#include "platform/core/IniFile.h"
#include "platform/core/SysUtils.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace lf;
using namespace lf::test;

namespace {

class IniFile : public ::testing::Test {
protected:

    void Put(const std::string& text) { std::ofstream(FPath, std::ios::binary) << text; }
    std::string Get() const
    {
        std::ifstream in(FPath, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string Read(const std::string& section, const std::string& key)
    {
        return GetPrivateProfileString(section, key, "<default>", FPath);
    }
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(FDir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TTempFolder FFolder{"lumenfold-ini"};
    std::string FDir = FFolder.Path(), FPath = FFolder.File("test.ini");
};

} // namespace

TEST_F(IniFile, ReadsKeysOfTheFirstMatchingSectionIgnoringCase)
{
    Put("; comment=1\n"
        "top=outside\n"
        "[Alpha]\n"
        "  Name =  spaced value  \n"
        "name=second\n"
        "quoted=\"in quotes\"\n"
        "single='x'\n"
        "half=\"open\n"
        "empty=\n"
        ";hidden=1\n"
        "[ beta ]\r\n"
        "Key=crlf\r\n"
        "[ALPHA]\n"
        "late=too late\n");
    struct Case { const char* section; const char* key; const char* want; };
    const Case cases[] = {
        {"alpha", "NAME", "spaced value"}, {"Alpha", "quoted", "in quotes"}, {"Alpha", "single", "x"},
        {"Alpha", "half", "\"open"}, {"Alpha", "empty", ""}, {"Alpha", "hidden", "<default>"},
        {"Beta", "key", "crlf"}, {"Alpha", "late", "<default>"}, {"Alpha", "Key", "<default>"},
        {"Gamma", "name", "<default>"}, {"", "top", "<default>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(c.section, c.key), c.want) << "[" << c.section << "] " << c.key;
}

TEST_F(IniFile, MissingOrUnreadableFileGivesTheDefault)
{
    EXPECT_EQ(Read("S", "k"), "<default>");
    EXPECT_FALSE(PathExists(FPath));
    std::filesystem::create_directory(FPath);
    EXPECT_EQ(Read("S", "k"), "<default>");
}

TEST_F(IniFile, WriteChangesOnlyItsOwnLine)
{
    struct Case { const char* before; const char* section; const char* key; const char* value; const char* after; };
    const Case cases[] = {
        // replace in place, the name keeps its spelling, the rest stays
        {"; c\n[S]\n\nKey = old ; note\nOther=1\n\n[T]\nKey=t\n", "s", "KEY", "new",
         "; c\n[S]\n\nKey=new\nOther=1\n\n[T]\nKey=t\n"},
        // a new key goes after the section's last filled line
        {"[S]\nA=1\n\n\n[T]\nB=2\n", "S", "C", "3", "[S]\nA=1\nC=3\n\n\n[T]\nB=2\n"},
        {"[S]\n[T]\n", "S", "C", "3", "[S]\nC=3\n[T]\n"},
        // at the end of a file without a final line break
        {"[S]\nA=1", "S", "C", "3", "[S]\nA=1\nC=3\n"},
        {"[S]\nA=1", "S", "A", "2", "[S]\nA=2"},
        // a lone carriage return ends no line: the new key must not join it
        // (found by fuzzing: the key was lost and each write added one more)
        {"[S]\nA=1\r", "S", "C", "3", "[S]\nA=1\r\nC=3\n"},
        // a new section is appended
        {"[S]\nA=1", "New", "k", "v", "[S]\nA=1\n[New]\nk=v\n"},
        {"", "New", "k", "v", "[New]\nk=v\n"},
        // CRLF files stay CRLF
        {"[S]\r\nA=1\r\n", "S", "B", "2", "[S]\r\nA=1\r\nB=2\r\n"},
        {"[S]\r\nA=1\r\n", "S", "a", "9", "[S]\r\nA=9\r\n"},
        // only the first of two same-named keys
        {"[S]\nA=1\nA=2\n", "S", "A", "3", "[S]\nA=3\nA=2\n"},
    };
    for (const auto& c : cases) {
        Put(c.before);
        ASSERT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, FPath)) << c.before;
        EXPECT_EQ(Get(), c.after) << c.before;
        EXPECT_EQ(Entries(), std::vector<std::string>{"test.ini"}) << "a temporary file was left behind";
    }
}

TEST_F(IniFile, WriteKeepsModeAndLinkAndCreatesMissingDirectories)
{
    Put("[S]\nA=1\n");
    ASSERT_EQ(chmod(FPath.c_str(), 0604), 0);
    ASSERT_TRUE(WritePrivateProfileString("S", "A", "2", FPath));
    struct stat st;
    ASSERT_EQ(stat(FPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);

    const std::string link = FDir + "/link.ini";
    ASSERT_EQ(symlink(FPath.c_str(), link.c_str()), 0);
    ASSERT_TRUE(WritePrivateProfileString("S", "B", "3", link));
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(Get(), "[S]\nA=2\nB=3\n");

    const std::string deep = FDir + "/a/b/c.ini";
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "v", deep));
    EXPECT_EQ(GetPrivateProfileString("s", "K", "", deep), "v");
}

TEST_F(IniFile, RefusedWriteLeavesEverythingAndRaisesWithTheFullPath)
{
    Put("not a dir");
    const std::string under = FPath + "/x.ini";
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", under));

    // A directory in the file's place is neither read nor replaced.
    const std::string dirPath = FDir + "/dir.ini";
    std::filesystem::create_directory(dirPath);
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", dirPath));
    EXPECT_TRUE(std::filesystem::is_directory(dirPath));

    // A line break would forge lines of its own.
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "1\n[Other]", FPath));
    EXPECT_EQ(Get(), "not a dir");

    // The message keeps its text; stderr gets the system's reason beside it.
    TIniFile ini(under);
    testing::internal::CaptureStderr();
    try {
        ini.WriteInteger("S", "k", 1);
        ADD_FAILURE() << "no error raised";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + under);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "lumenfold: unable to write to " + under + ": " + std::strerror(ENOTDIR) + "\n");
    testing::internal::CaptureStderr();
    EXPECT_THROW(TIniFile(dirPath).WriteInteger("S", "k", 1), Exception);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(std::strerror(EISDIR)), std::string::npos);
}

TEST_F(IniFile, IniFileObjectReadsAndWritesTypedValues)
{
    TIniFile ini(FPath);
    EXPECT_FALSE(PathExists(FPath)); // opening touches nothing
    ini.WriteInteger("S", "I", -42);
    ini.WriteBool("S", "B", true);
    ini.WriteBool("S", "F", false);
    ini.WriteString("S", "T", "text");
    EXPECT_EQ(Get(), "[S]\nI=-42\nB=1\nF=0\nT=text\n");
    EXPECT_EQ(ini.ReadInteger("S", "I", 0), -42);
    EXPECT_EQ(ini.ReadInteger("S", "T", 7), 7);
    EXPECT_EQ(ini.ReadInteger("S", "missing", 7), 7);
    EXPECT_TRUE(ini.ReadBool("S", "B", false));
    EXPECT_FALSE(ini.ReadBool("S", "F", true));
    EXPECT_TRUE(ini.ReadBool("S", "T", true));
    EXPECT_FALSE(ini.ReadBool("S", "T", false));
    EXPECT_EQ(ini.ReadString("S", "T", ""), "text");
}
