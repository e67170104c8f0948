// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/IniFile.h"
#include "platform/core/SysUtils.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace lf;
using namespace lf::test;

namespace {

// For a forked child: the process is killed (SIGSYS) when it makes any of
// Calls, as a crash at exactly that point would end it.
void DieAtSyscalls(const std::vector<long>& calls)
{
    std::vector<sock_filter> program{BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
    for (long nr : calls) {
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __u32(nr), 0, 1));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0)
        _exit(3);
}

const std::vector<long> RenameCalls = {
#ifdef SYS_rename
    SYS_rename,
#endif
    SYS_renameat, SYS_renameat2};
const std::vector<long> LinkCalls = {
#ifdef SYS_link
    SYS_link,
#endif
    SYS_linkat};

// Runs Body in a child process and returns its wait status.
int InChild(const std::function<void()>& body)
{
    pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    return status;
}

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
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(FDir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The message TIniFile raises when writing to Path, or "" when none.
    static std::string WriteError(const std::string& path)
    {
        try {
            TIniFile(path).WriteInteger("S", "k", 1);
        } catch (const Exception& e) {
            return e.what();
        }
        return "";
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
    struct Case {
        const char* section;
        const char* key;
        const char* want;
    };
    const Case cases[] = {
        {"alpha", "NAME", "spaced value"}, {"Alpha", "quoted", "in quotes"}, {"Alpha", "single", "x"},
        {"Alpha", "half", "\"open"},       {"Alpha", "empty", ""},           {"Alpha", "hidden", "<default>"},
        {"Beta", "key", "crlf"},           {"Alpha", "late", "<default>"},   {"Alpha", "Key", "<default>"},
        {"Gamma", "name", "<default>"},    {"", "top", "<default>"},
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
    struct Case {
        const char* before;
        const char* section;
        const char* key;
        const char* value;
        const char* after;
    };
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
        EXPECT_EQ(Entries(), (std::vector<std::string>{"test.ini", "test.ini.lock"}))
            << "a temporary file was left behind";
    }
}

namespace {

// The private-profile reader this format comes from, as its rules go: lines
// end at line feeds and are trimmed of white space (carriage returns too);
// "[" ... "]" is a section; "name=value" a key of the section above; names
// without regard to case, the first match winning. An independent reading:
// what we write must mean the same to it.
std::optional<std::string> ProfileRead(const std::string& text, const std::string& section, const std::string& key)
{
    auto trim = [](std::string t) {
        const char* space = " \t\r\v\f";
        size_t a = t.find_first_not_of(space);
        return a == std::string::npos ? std::string() : t.substr(a, t.find_last_not_of(space) - a + 1);
    };
    auto same = [](std::string a, std::string b) {
        for (auto* t : {&a, &b})
            for (char& c : *t)
                c = char(std::tolower(static_cast<unsigned char>(c)));
        return a == b;
    };
    std::istringstream lines(text);
    std::string line, current;
    bool inSection = false, seen = false;
    while (std::getline(lines, line)) {
        line = trim(line);
        if (!line.empty() && line.front() == '[' && line.find(']') != std::string::npos) {
            current = trim(line.substr(1, line.rfind(']') - 1));
            inSection = !seen && same(current, section);
            seen = seen || inSection;
            continue;
        }
        size_t eq = line.find('=');
        if (inSection && eq != std::string::npos && same(trim(line.substr(0, eq)), key))
            return trim(line.substr(eq + 1));
    }
    return std::nullopt;
}

} // namespace

// Files with carriage returns where no editor of ours would put them (the
// first found by fuzzing: "a\r\n[ScreenSaver\r"): the five settings written
// read back as written, by this reader and by the private-profile reader's
// rules alike; a header without its bracket is no section to either.
TEST_F(IniFile, StrayCarriageReturnsNeverHideAWrittenKey)
{
    const std::vector<TIniEntry> settings = {{"ScreenSaver", "Effect Seq", "0"},
                                             {"ScreenSaver", "Photo Seq", "1"},
                                             {"ScreenSaver", "PhotoDelay", "10"},
                                             {"ScreenSaver", "EffectDelay", "8"},
                                             {"ScreenSaver", "Play Sound", "0"}};
    const char* const damaged[] = {
        "a\r\n[ScreenSaver\r",
        "[ScreenSaver]\r",
        "[ScreenSaver]\r\nPhotoDelay=3\r",
        "x=1\r\n[ScreenSaver]\r\r\nPhotoDelay=3\r\r\n",
        "[ScreenSaver\nPhotoDelay=7\n",
        "[ScreenSaver]\n\r\n\r",
    };
    for (const char* before : damaged) {
        Put(before);
        ASSERT_NO_THROW(TIniFile(FPath).WriteEntries(settings)) << before;
        std::string after = Get();
        for (const auto& e : settings) {
            EXPECT_EQ(Read(e.Section, e.Key), e.Value) << e.Key << " in " << ::testing::PrintToString(after);
            EXPECT_EQ(ProfileRead(after, e.Section, e.Key), e.Value)
                << e.Key << " in " << ::testing::PrintToString(after);
        }
        auto doubled = [](const std::string& t) {
            size_t n = 0;
            for (size_t at = t.find("\r\r"); at != std::string::npos; at = t.find("\r\r", at + 1))
                ++n;
            return n;
        };
        EXPECT_LE(doubled(after), doubled(before)) << "a CR added to a CR: " << ::testing::PrintToString(after);
    }
    // Values read as that reader reads them: a CR is white space.
    Put("[ScreenSaver]\r\r\nPhotoDelay=9\r\r\n[Other]\r\nPhotoDelay=1\r\n");
    EXPECT_EQ(TIniFile(FPath).ReadInteger("ScreenSaver", "PhotoDelay", 3), 9);
    Put("[ScreenSaver\nPhotoDelay=9\n");
    EXPECT_EQ(TIniFile(FPath).ReadInteger("ScreenSaver", "PhotoDelay", 3), 3) << "no section without its bracket";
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

    // The message gives the system's reason after the path.
    EXPECT_EQ(WriteError(under), "Unable to write to " + under + ": " + std::strerror(ENOTDIR));
    EXPECT_EQ(WriteError(dirPath), "Unable to write to " + dirPath + ": " + std::strerror(EISDIR));
}

// The reason is that of the call that really failed: a folder that could not
// be made is not reported as a file that does not exist. (The tests run as
// root, whom mode bits do not stop; sysfs refuses a new folder to root too.)
TEST_F(IniFile, RefusedFolderGivesTheReasonOfItsMkdir)
{
    const std::string blocked = "/sys/lumenfold-test/cfg/x.ini";
    errno = 0;
    if (mkdir("/sys/lumenfold-test", 0700) == 0) {
        rmdir("/sys/lumenfold-test");
        GTEST_SKIP() << "/sys accepts new folders here";
    }
    const int error = errno;
    ASSERT_NE(error, ENOENT) << "the case would not tell the reasons apart";
    EXPECT_EQ(WriteError(blocked), "Unable to write to " + blocked + ": " + std::strerror(error));
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", blocked));
    EXPECT_EQ(errno, error);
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

TEST_F(IniFile, WritesThroughLinksAndTheLinkStays)
{
    struct TCase {
        const char* What;
        std::string Link;   // what the link at FPath points to
        std::string Target; // the file that must hold the key
    };
    std::filesystem::create_directory(FDir + "/real");
    const TCase cases[] = {
        {"an existing file", FDir + "/real/a.ini", FDir + "/real/a.ini"},
        {"a dangling link", FDir + "/real/new.ini", FDir + "/real/new.ini"},
        {"a relative dangling link", "real/rel.ini", FDir + "/real/rel.ini"},
        {"a chain of links", "hop.ini", FDir + "/real/end.ini"},
    };
    std::ofstream(FDir + "/real/a.ini") << "[S]\nold=1\n";
    std::filesystem::create_symlink("real/end.ini", FDir + "/hop.ini");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        std::filesystem::remove(FPath);
        std::filesystem::create_symlink(c.Link, FPath);
        const std::string before = ReadFile(c.Target);
        ASSERT_TRUE(WritePrivateProfileString("S", "k", "v", FPath)) << std::strerror(errno);
        EXPECT_TRUE(std::filesystem::is_symlink(FPath));
        EXPECT_EQ(std::filesystem::read_symlink(FPath), c.Link);
        EXPECT_EQ(ReadFile(c.Target), before + (before.empty() ? "[S]\nk=v\n" : "k=v\n"));
        EXPECT_EQ(Read("S", "k"), "v");
    }

    // A link into a folder that is not there: refused, and no folder made.
    std::filesystem::remove(FPath);
    std::filesystem::create_symlink(FDir + "/gone/x.ini", FPath);
    EXPECT_EQ(WriteError(FPath), "Unable to write to " + FPath + ": " + std::strerror(ENOENT));
    EXPECT_FALSE(PathExists(FDir + "/gone"));
    EXPECT_TRUE(std::filesystem::is_symlink(FPath));
}

// The owner's "read-only" stands (the tests run as root, whom mode bits
// alone would not stop).
TEST_F(IniFile, ReadOnlyFileIsRefusedAndKept)
{
    for (mode_t mode : {0444, 0400, 0555, 0000}) {
        SCOPED_TRACE(testing::Message() << std::oct << mode);
        Put("[S]\nk=old\n");
        ASSERT_EQ(chmod(FPath.c_str(), mode), 0);
        EXPECT_EQ(WriteError(FPath), "Unable to write to " + FPath + ": read-only");
        EXPECT_FALSE(WritePrivateProfileString("S", "k", "new", FPath));
        EXPECT_EQ(errno, EACCES);
        EXPECT_EQ(Get(), "[S]\nk=old\n");
        struct stat st;
        ASSERT_EQ(stat(FPath.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        ASSERT_EQ(chmod(FPath.c_str(), 0644), 0);
    }
    // One write bit is enough: the owner allowed writing.
    Put("[S]\nk=old\n");
    ASSERT_EQ(chmod(FPath.c_str(), 0464), 0);
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "new", FPath));
}

TEST_F(IniFile, EntriesAreWrittenAllOrNone)
{
    Put("; keep\n[S]\nA=1\n");
    TIniFile ini(FPath);
    ini.WriteEntries({{"S", "A", "2"}, {"S", "B", "3"}, {"T", "C", "4"}, {"s", "b", "5"}});
    EXPECT_EQ(Get(), "; keep\n[S]\nA=2\nB=5\n[T]\nC=4\n");

    // One bad entry: none is written.
    EXPECT_THROW(ini.WriteEntries({{"S", "A", "9"}, {"S", "B", "1\n[X]"}}), Exception);
    EXPECT_EQ(WritePrivateProfileStrings({{"S", "A", "9"}, {"S", "", "1"}}, FPath), std::strerror(EINVAL));
    EXPECT_EQ(Get(), "; keep\n[S]\nA=2\nB=5\n[T]\nC=4\n");
}

// Each writer adds keys of its own, one write at a time; none may be lost
// to the other's rewrite of the same old text.
TEST_F(IniFile, ConcurrentWritersLoseNoKey)
{
    constexpr int Keys = 60;
    auto writer = [&](char name) {
        for (int i = 0; i < Keys; ++i) {
            if (!WritePrivateProfileString("S", name + std::to_string(i), "1", FPath))
                return false;
        }
        return true;
    };
    pid_t a = fork();
    if (a == 0)
        _exit(writer('A') ? 0 : 2);
    EXPECT_TRUE(writer('B'));
    int status = 0;
    ASSERT_EQ(waitpid(a, &status, 0), a);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::vector<std::string> lost;
    for (char name : {'A', 'B'}) {
        for (int i = 0; i < Keys; ++i) {
            if (Read("S", name + std::to_string(i)) != "1")
                lost.push_back(name + std::to_string(i));
        }
    }
    EXPECT_TRUE(lost.empty()) << lost.size() << " keys lost, the first " << lost.front();
    EXPECT_EQ(Entries(), (std::vector<std::string>{"test.ini", "test.ini.lock"}));
}

// A writer that dies before its rename leaves the old file whole. Killed
// while the new text is written or before it is given a name, it leaves
// nothing; killed at the rename itself, after the name was given, it
// leaves the fixed name, which the next writer replaces.
TEST_F(IniFile, WriterKilledMidWayLeavesTheOldFileWhole)
{
    struct TCase {
        const char* What;
        std::function<void()> Arm;
        int Signal;
        std::vector<std::string> Left;
    };
    const std::vector<std::string> clean{"test.ini", "test.ini.lock"};
    std::vector<long> linkOrRename = LinkCalls;
    linkOrRename.insert(linkOrRename.end(), RenameCalls.begin(), RenameCalls.end());
    const TCase cases[] = {
        {"while writing",
         [] {
             struct rlimit small {
                 64, 64
             };
             std::signal(SIGXFSZ, SIG_DFL);
             setrlimit(RLIMIT_FSIZE, &small);
         },
         SIGXFSZ, clean},
        {"after writing, before the rename", [&] { DieAtSyscalls(linkOrRename); }, SIGSYS, clean},
        {"at the rename", [] { DieAtSyscalls(RenameCalls); }, SIGSYS, {".test.ini.new", "test.ini", "test.ini.lock"}},
    };
    const std::string old = "[S]\nk=old\n; " + std::string(40, '-') + "\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Put(old);
        int status = InChild([&] {
            c.Arm();
            TIniFile(FPath).WriteEntries({{"S", "k", "new"}, {"S", "other", std::string(100, 'x')}});
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child was to die mid-way, status " << status;
        EXPECT_EQ(WTERMSIG(status), c.Signal);
        EXPECT_EQ(Get(), old);
        EXPECT_EQ(Entries(), c.Left);

        ASSERT_TRUE(WritePrivateProfileString("S", "k", "next", FPath));
        EXPECT_EQ(Read("S", "k"), "next");
        EXPECT_EQ(Entries(), clean);
    }
}
