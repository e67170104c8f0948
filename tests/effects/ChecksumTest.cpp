// SPDX-License-Identifier: GPL-3.0-or-later
// A checksum of every effect's frame at a few progress values, on a small
// landscape and a small portrait target with fixed seeds, so that any change
// of pixels shows here and is re-baselined on purpose. To re-baseline, after
// checking the new frames (lumenfold-frames gallery):
//
//   LUMENFOLD_WRITE_CHECKSUMS=$PWD/tests/effects/FrameChecksums.h
//     build/release/tests/effects/effects_tests --gtest_filter='FrameChecksumsTable.Write'
//
// (one command line).
#include "TestSupport.h"

#include "effects/Effect.h"
#include "effects/EffectNumbers.h"
#include "platform/core/Random.h"
#include "tests/support/FrameChecksum.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <tuple>

using namespace lf;
using namespace lf::test;

namespace {

struct TChecksumEntry {
    int Effect, Progress, Width, Height;
    uint64_t Sum;
};

#include "FrameChecksums.h"

const int Progresses[] = {0, 8, 37, 64, 96};
const std::pair<int32_t, int32_t> Sizes[] = {{53, 36}, {30, 47}};

// The checksum of Effect's frame at progress P on a W x H target.
uint64_t FrameSum(int effect, int p, int32_t w, int32_t h)
{
    TBitmap picture(w, h), target(w, h);
    Paint(picture, 21);
    TFixedSeed seed{uint32_t(effect * 7919 + p)};
    TEffect player(target.Canvas(), w, h);
    player.FManual = true;
    player.FEffectType = uint8_t(effect);
    player.SetPicture(&picture);
    player.SetProgress(uint8_t(p));
    return FrameChecksum(target);
}

} // namespace

class FrameChecksums : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(FrameChecksums, Unchanged)
{
    auto [effect, p] = GetParam();
    for (auto [w, h] : Sizes) {
        const TChecksumEntry* found = nullptr;
        for (const auto& e : ExpectedFrameChecksums)
            if (e.Effect == effect && e.Progress == p && e.Width == w && e.Height == h)
                found = &e;
        ASSERT_NE(found, nullptr) << "no baseline for " << w << "x" << h << "; see the top of this file";
        EXPECT_EQ(FrameSum(effect, p, w, h), found->Sum)
            << "effect " << effect << " at " << p << " on " << w << "x" << h << " changed";
    }
}

INSTANTIATE_TEST_SUITE_P(Effects, FrameChecksums,
                         ::testing::Combine(::testing::Range(1, EffectCount + 1), ::testing::ValuesIn(Progresses)));

TEST(FrameChecksumsTable, Write)
{
    const char* path = std::getenv("LUMENFOLD_WRITE_CHECKSUMS");
    if (!path)
        GTEST_SKIP() << "set LUMENFOLD_WRITE_CHECKSUMS to a file to re-baseline";
    FILE* f = std::fopen(path, "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f,
                 "// SPDX-License-Identifier: GPL-3.0-or-later\n"
                 "// Written by ChecksumTest.cpp (see there); do not edit by hand.\n"
                 "const TChecksumEntry ExpectedFrameChecksums[] = {\n");
    for (int effect = 1; effect <= EffectCount; ++effect)
        for (int p : Progresses)
            for (auto [w, h] : Sizes)
                std::fprintf(f, "    {%d, %d, %d, %d, 0x%016llxull},\n", effect, p, w, h,
                             static_cast<unsigned long long>(FrameSum(effect, p, w, h)));
    std::fprintf(f, "};\n");
    std::fclose(f);
}
