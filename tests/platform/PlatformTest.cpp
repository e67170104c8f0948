// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/IntMath.h"
#include "platform/core/Random.h"
#include "platform/core/Streams.h"
#include "platform/core/SysUtils.h"
#include "platform/core/Ticks.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

using namespace lf;
using namespace lf::test;

// Checks the platform's integer arithmetic, random generator, integer parsing, file streams and
// path helpers against fixed results. Several tests loop over a table of inputs and wanted
// results, so a new case is a new row. The generator's seed is shared state, so tests that predict
// draws hold a TFixedSeed and check both the value drawn and the seed left behind. The file tests
// share a fixture that gives each test its own scratch folder, and errors are checked by their
// text as well as their type.
TEST(MulDiv, RoundsHalvesAwayFromZeroWith64BitProduct)
{
    struct Case {
        int32_t x, y, z, want;
    };
    // The quotient goes to the nearest integer, halves away from zero: 5 * 1 / -2 is -2.5 and
    // gives -3. The product needs 64 bits, since 100000 * 100000 is already past 32. A zero
    // divisor and a quotient that does not fit both give -1.
    const Case cases[] = {
        {1024, 1200, 1600, 768},
        {1024, 700, 1500, 478}, // 477.87
        {1024, 813, 1025, 812}, // 812.2
        {768, 1024, 812, 969},  // 968.5+
        {3, 1, 2, 2},           // 1.5 -> 2
        {-3, 1, 2, -2},         // -1.5 -> -2
        {3, -1, 2, -2},
        {-3, -1, 2, 2},
        {5, 1, -2, -3},                   // -2.5 -> -3
        {7, 1, 5, 1},                     // 1.4
        {8, 1, 5, 2},                     // 1.6
        {100000, 100000, 100000, 100000}, // product overflows 32 bits
        {INT_MAX, 2, 2, INT_MAX},
        {1, 2, 0, -1},             // zero divisor
        {INT_MAX, INT_MAX, 1, -1}, // result outside 32 bits
    };
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.x, c.y, c.z), c.want) << c.x << "*" << c.y << "/" << c.z;
}

TEST(IntegerArithmetic, Wraps)
{
    EXPECT_EQ(WrapSub(INT_MIN, 1), INT_MAX);
    // 2^16 * 2^16 is 2^32, whose low 32 bits are all 0.
    EXPECT_EQ(WrapMul(0x10000, 0x10000), 0);
    // The span runs from the first argument to the second across the wrap: 16 ticks up to 2^32 and
    // 16 after it make 0x20.
    EXPECT_EQ(TickSpan(0xFFFFFFF0u, 0x10u), 0x20u);
}

TEST(Random, FollowsTheRecurrence)
{
    TFixedSeed fixed(0);
    // seed 0 -> 1: upper bits of 1*n are 0
    EXPECT_EQ(Random(100), 0);
    EXPECT_EQ(RandSeed(), 1u);
    // seed 1 -> 134775814; 134775814 * 1000 >> 32 = 31
    EXPECT_EQ(Random(1000), int32_t((uint64_t(134775814u) * 1000) >> 32));
    uint32_t s = 134775814u;
    // Repeats the recurrence beside the generator: s wraps modulo 2^32, and the high half of s *
    // 37 scales it to 0..36. One step too many or too few in Random would put the two out of step.
    for (int i = 0; i < 1000; ++i) {
        s = s * 134775813u + 1u;
        int32_t want = int32_t((uint64_t(s) * 37u) >> 32);
        ASSERT_EQ(Random(37), want);
    }
    EXPECT_EQ(RandSeed(), s);
}

TEST(Random, ZeroYieldsZeroAndAdvances)
{
    TFixedSeed fixed(12345);
    // Only the difference is checked below, so draws made before this test do not matter.
    uint64_t draws = RandomDrawCount();
    EXPECT_EQ(Random(0), 0);
    EXPECT_EQ(RandSeed(), 12345u * 134775813u + 1u);
    EXPECT_EQ(RandomDrawCount(), draws + 1);
}

TEST(Random, RandomizeUsesTimeOfDayUnlessFixed)
{
    // The seed is the milliseconds since midnight: 1:02:03.004 is 3723 s and 4 ms, so 3723004.
    EXPECT_EQ(TimeOfDaySeed(23, 59, 59, 999), 86399999u);
    EXPECT_EQ(TimeOfDaySeed(1, 2, 3, 4), 3723004u);
    {
        // Randomize must leave the seed at 42 while this object lives; the block ends its life
        // before the next call.
        TFixedSeed fixed(42);
        Randomize();
        EXPECT_EQ(RandSeed(), 42u);
    }
    Randomize();
    // The clock cannot be predicted, so only the range is checked: a day has 86400000 ms.
    EXPECT_LT(RandSeed(), 86400000u);
}

TEST(StrToInt, PlatformIntegerSyntax)
{
    struct Case {
        const char* text;
        std::optional<int32_t> want;
    };
    // Blanks may lead but not trail, and the sign comes before the hex prefix. Hex digits fill all
    // 32 bits, so $FFFFFFFF is -1, while a decimal must fit the signed range: 2147483648 is
    // refused.
    const Case cases[] = {
        {"26", 26},
        {"  26", 26},
        {"+26", 26},
        {"-26", -26},
        {"$1A", 26},
        {"0x1A", 26},
        {"0X1a", 26},
        {"-$1A", -26},
        {"$FFFFFFFF", -1},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", std::nullopt},
        {"$100000000", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"abc", std::nullopt},
        {"10s", std::nullopt},
        {"26 ", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"-", std::nullopt},
        {"1A", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TryStrToInt(c.text), c.want) << '"' << c.text << '"';
    try {
        StrToInt("abc");
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
    }
    EXPECT_THROW(StrToInt(""), EConvertError);
}

class TempDir : public ::testing::Test {
protected:
    // Must stay declared before dir, which is initialised from its path.
    TTempFolder folder{"lf-test"};
    std::string dir = folder.Path();
};

using FileStream = TempDir;

TEST_F(FileStream, ReadBufferRaisesOnShortRead)
{
    std::string path = dir + "/f";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is opened for reading.
    std::ofstream(path) << "abcdef";
    TFileStream s(path, TFileMode::OpenRead);
    char buf[8] = {};
    // Read returns the count it got, 6 of the 8 asked for, where ReadBuffer raises unless it gets
    // them all.
    EXPECT_EQ(s.Read(buf, 8), 6);
    s.SetPosition(2);
    s.ReadBuffer(buf, 4);
    EXPECT_EQ(std::string(buf, 4), "cdef");
    // Two bytes are left from here, one fewer than the next call demands.
    s.SetPosition(4);
    try {
        s.ReadBuffer(buf, 3);
        FAIL() << "no error";
    } catch (const EReadError& e) {
        EXPECT_STREQ(e.what(), "Stream read error");
    }
}

TEST_F(FileStream, OpenAndCreateErrorsNameThePath)
{
    std::string missing = dir + "/missing";
    try {
        TFileStream s(missing, TFileMode::OpenRead);
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + missing);
    }
    std::string target = dir + "/target";
    std::string link = dir + "/link";
    // The link dangles, as target is never made. A create that followed it would make target,
    // which the last check would see.
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    try {
        TFileStream s(link, TFileMode::CreateExclusive);
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + link);
    }
    EXPECT_FALSE(std::filesystem::exists(target)) << "a planted link was followed";
}

// The texts stay the platform's; the system's reason rides beside them,
// and a file that merely ends early has none.
TEST_F(FileStream, ErrorsCarryTheSystemsReason)
{
    std::ofstream(dir + "/short") << "abc";
    ASSERT_EQ(symlink((dir + "/target").c_str(), (dir + "/link").c_str()), 0);
    // Error is the errno value the exception must carry, or 0 where the system reported no
    // failure. Text is the message with the reason appended after a colon.
    struct TCase {
        const char* Name;
        std::function<void()> Fail;
        int Error;
        std::string Text;
    };
    const TCase cases[] = {
        {"open a missing file", [&] { TFileStream(dir + "/missing", TFileMode::OpenRead); }, ENOENT,
         "Cannot open file " + dir + "/missing: No such file or directory"},
        {"create in a missing folder", [&] { TFileStream(dir + "/none/f", TFileMode::Create); }, ENOENT,
         "Cannot create file " + dir + "/none/f: No such file or directory"},
        {"create over a link", [&] { TFileStream(dir + "/link", TFileMode::CreateExclusive); }, EEXIST,
         "Cannot create file " + dir + "/link: File exists"},
        {"write to a file opened for reading",
         [&] {
             TFileStream s(dir + "/short", TFileMode::OpenRead);
             s.WriteBuffer("x", 1);
         },
         EBADF, "Stream write error: Bad file descriptor"},
        {"read past the end",
         [&] {
             TFileStream s(dir + "/short", TFileMode::OpenRead);
             char buffer[4];
             s.ReadBuffer(buffer, 4);
         },
         0, "Stream read error"},
        {"read at past the end",
         [&] {
             // Offset 1 in a file of three bytes leaves two, short of the four asked for.
             char buffer[4];
             TFileStream(dir + "/short", TFileMode::OpenRead).ReadBufferAt(1, buffer, 4);
         },
         0, "Stream read error"},
    };
    for (const auto& c : cases) {
        try {
            c.Fail();
            // Unlike FAIL, this does not return from the test, so the remaining cases still run.
            ADD_FAILURE() << c.Name << ": no error";
        } catch (const EStreamError& e) {
            EXPECT_EQ(e.Error(), c.Error) << c.Name;
            EXPECT_EQ(e.TextWithReason(), c.Text) << c.Name;
            // A reason must be present exactly when there is an error number.
            EXPECT_EQ(e.Reason().empty(), c.Error == 0) << c.Name;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "/target")) << "a planted link was followed";
}

TEST_F(TempDir, ExeNameAndTempDir)
{
    // Ties the test to the name of its executable: renaming the binary means changing this text.
    EXPECT_EQ(std::filesystem::path(ExeName()).filename(), "platform_tests");
    EXPECT_TRUE(PathExists(ExeName()));
    TScopedEnv tmp("TMPDIR", dir);
    EXPECT_EQ(GetTempDir(), dir + "/");
    // With the variable unset, the fallback is /tmp/, which ends in a slash like the path above.
    tmp.Set(std::nullopt);
    EXPECT_EQ(GetTempDir(), "/tmp/");
}
