// SPDX-License-Identifier: GPL-3.0-or-later
// Frames drawn over their history: a whole transition drawn frame by frame
// with a TFrameHistory must give, after every frame, the very pixels of the
// same transition drawn whole at every frame; every pixel that changed must
// lie in what the frame says it drew; and a region effect must write each
// pixel at most once over the transition.
#include "TestSupport.h"

#include "effects/Effect.h"
#include "effects/EffectNumbers.h"
#include "effects/FrameComposer.h"
#include "platform/core/Random.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

using namespace lf;
using namespace lf::test;

namespace {

struct TSizes {
    int32_t W, H;   // target
    int32_t PW, PH; // picture
};
const TSizes Cases[] = {{53, 36, 53, 36}, {30, 47, 30, 47}, {61, 40, 45, 33}};

// The target's pixels before the transition: another picture.
void OldPicture(TBitmap& target) { Paint(target, 77); }

// Pixels that differ between Before and After and lie outside Area.
int64_t ChangedOutside(const TBitmap& before, const TBitmap& after, const TRegion& area)
{
    int64_t n = 0;
    for (int32_t y = 0; y < after.Height(); ++y)
        for (int32_t x = 0; x < after.Width(); ++x)
            if (before.Pixel(x, y) != after.Pixel(x, y) && !area.Contains(x, y))
                ++n;
    return n;
}

} // namespace

class FrameHistory : public ::testing::TestWithParam<std::tuple<int, int, bool>> {};

TEST_P(FrameHistory, DrawsTheWholeFramesPixelsAndOnlyWhatIsNew)
{
    const auto [effect, sizeCase, reverse] = GetParam();
    const TSizes& s = Cases[sizeCase];
    TBitmap picture(s.PW, s.PH), whole(s.W, s.H), drawn(s.W, s.H), before(s.W, s.H);
    Paint(picture, 21);
    OldPicture(whole);
    OldPicture(drawn);
    std::vector<int> progress;
    for (int p = 0; p <= 100; p += 4)
        progress.push_back(reverse ? 100 - p : p);
    // The random draws of both runs alike: each frame under its own seed.
    TFrameHistory history;
    int64_t written = 0;
    for (int p : progress) {
        const TFrameMetrics m = FrameMetrics(s.W, s.H, uint8_t(p), 4);
        {
            TFixedSeed seed{uint32_t(effect * 131 + p)};
            DrawFrame(whole.Canvas(), picture, effect, m);
        }
        before.Assign(drawn);
        {
            TFixedSeed seed{uint32_t(effect * 131 + p)};
            DrawFrame(drawn.Canvas(), picture, effect, m, history);
        }
        ASSERT_TRUE(SamePixels(drawn, whole)) << "effect " << effect << " at " << p;
        ASSERT_EQ(ChangedOutside(before, drawn, history.Drawn), 0) << "effect " << effect << " at " << p;
        written += history.Drawn.Area();
        // A region effect writes each pixel once between two clears.
        if (IsRegionEffect(effect)) {
            ASSERT_LE(written, int64_t(s.W) * s.H) << "effect " << effect << " at " << p;
        }
        if (p == 48) {
            // Someone else draws between frames (a repaint): the history
            // no longer holds, and the caller clears it.
            for (TBitmap* b : {&whole, &drawn})
                b->Canvas().FillRect({2, 3, 20, 17}, 0x102030);
            history.Clear();
            written = 0;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Effects, FrameHistory,
                         ::testing::Combine(::testing::Range(1, EffectCount + 1), ::testing::Range(0, 3),
                                            ::testing::Bool()));

// The player keeps the history itself, and forgets it when anyone else drew.
TEST(FrameHistoryPlayer, ForgetsWhatAnotherDrawingChanged)
{
    for (int effect : {3, 11, 18, 31, 35}) {
        TBitmap picture(53, 36), played(53, 36), whole(53, 36);
        Paint(picture, 5);
        OldPicture(played);
        OldPicture(whole);
        TEffect player(played.Canvas(), 53, 36);
        player.FManual = true;
        player.FEffectType = uint8_t(effect);
        player.SetPicture(&picture);
        for (int p = 4; p <= 100; p += 4) {
            {
                TFixedSeed seed{uint32_t(p)};
                DrawFrame(whole.Canvas(), picture, effect, FrameMetrics(53, 36, uint8_t(p), 4));
            }
            {
                TFixedSeed seed{uint32_t(p)};
                player.SetProgress(uint8_t(p));
            }
            ASSERT_TRUE(SamePixels(played, whole)) << "effect " << effect << " at " << p;
            if (p == 40)
                for (TBitmap* b : {&played, &whole})
                    b->Canvas().FillRect({0, 0, 53, 36}, 0);
        }
    }
}
