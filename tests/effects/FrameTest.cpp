// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"

#include "effects/Effect.h"
#include "effects/EffectNumbers.h"
#include "effects/FrameComposer.h"
#include "effects/RegionBuilders.h"
#include "platform/core/IntMath.h"
#include "platform/core/Random.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <tuple>
#include <vector>

using namespace lf;
using namespace lf::test;

namespace {

// Draws one frame of Effect at P onto Target (manual mode: exactly one
// frame per call).
void DrawOne(TBitmap& target, const TBitmap& picture, int effect, uint8_t p, uint16_t step = 4)
{
    // Each call builds a new player and destroys it on return, so no progress or frame history
    // passes from one call to the next. What the frame leaves uncovered is whatever the target
    // held before.
    TEffect player(target.Canvas(), target.Width(), target.Height());
    player.FThreaded = false;
    // In manual mode SetProgress draws without a Run before it, and also when the value equals the
    // current progress. P = 0 needs this, since a new player already stands at 0.
    player.FManual = true;
    player.FEffectType = uint8_t(effect);
    player.FStep = step;
    // The picture must be set before the progress: without one, SetProgress would store the value
    // and draw nothing.
    player.SetPicture(&picture);
    player.SetProgress(p);
}

// Along one axis of a band copy, by the scaling rule: the source index that
// destination pixel P takes, or -1. The destination is [Lo, Hi), widened by
// two pixels on the far side when mirrored (StretchMirrored) and then read
// from its far end; the source [SourceLo, SourceHi).
int32_t Take(int32_t p, int32_t lo, int32_t hi, bool mirrored, int32_t sourceLo, int32_t sourceHi)
{
    // The widening comes before the length is taken, so it changes the scale as well as the range:
    // [379, 481) becomes [379, 483), 104 pixels instead of 102.
    if (mirrored)
        hi += 2;
    // 64-bit lengths keep the product in the scaling formula below from overflowing 32 bits.
    const int64_t n = int64_t(hi) - lo, sn = int64_t(sourceHi) - sourceLo;
    // This also guards the division by 2 * n. A mirrored empty band such as [0, 0) has been
    // widened to two pixels by now, so it is the empty source, sn = 0, that makes it draw nothing.
    if (p < lo || p >= hi || n <= 0 || sn <= 0)
        return -1;
    // k is the distance from the pixel where the copy begins: the near end normally, the far end
    // of the widened range when mirrored.
    const int64_t k = mirrored ? hi - 1 - p : p - lo;
    // The centre of pixel k, (k + 1/2) / n of the way along, is scaled to the source and
    // truncated. With n = 104, sn = 102 and k = 103 this is 207 * 102 / 208 = 101. When n equals
    // sn it gives k itself, so an unscaled copy takes pixels one to one.
    return int32_t(sourceLo + (2 * k + 1) * sn / (2 * n));
}

// The test's own model of one band copy, pixel by pixel: R of the picture
// onto D of the target (R cut to the picture first when mirrored, as
// StretchMirrored does; otherwise pixels whose source is outside stay).
void ModelCopy(TBitmap& target, const TBitmap& picture, const TBandCopy& c)
{
    TRect r = c.R;
    // Cutting R changes the scale, because the shorter source is still spread over the whole of D.
    // An unmirrored copy keeps its full R, so its scale stays the same even where R reaches past
    // the picture.
    if (c.MirrorHorizontally || c.MirrorVertically)
        r = ClampTo(r, picture.Width(), picture.Height());
    // The loops run over the target and not over D, so the parts of D that lie outside the target,
    // as with effect 11's negative edges, drop out without a special case.
    for (int32_t y = 0; y < target.Height(); ++y)
        for (int32_t x = 0; x < target.Width(); ++x) {
            // The two axes are independent: a copy mirrored only horizontally is widened only in
            // x, and its rows follow the plain rule.
            int32_t sx = Take(x, c.D.Left, c.D.Right, c.MirrorHorizontally, r.Left, r.Right);
            int32_t sy = Take(y, c.D.Top, c.D.Bottom, c.MirrorVertically, r.Top, r.Bottom);
            // The upper bounds matter for unmirrored copies from a picture smaller than R; -1 from
            // either axis means that the copy does not reach this pixel.
            if (sx >= 0 && sy >= 0 && sx < picture.Width() && sy < picture.Height())
                target.ScanLine(y)[x] = picture.Pixel(sx, sy);
        }
}

} // namespace

TEST(FrameMetrics, WorkedNumbers)
{
    TFrameMetrics m = FrameMetrics(1024, 768, 37, 4);
    // RW and RH are percentages of the sides rounded to the nearest pixel: 1024 * 37 / 100 =
    // 378.88 gives 379, and 768 * 37 / 100 = 284.16 gives 284.
    EXPECT_EQ(std::tie(m.RW, m.RH, m.S), std::make_tuple(379, 284, 46));
    m = FrameMetrics(768, 1024, 37, 4); // portrait: the height leads
    EXPECT_EQ(std::tie(m.RW, m.RH, m.S), std::make_tuple(284, 379, 46));
    m = FrameMetrics(500, 500, 37, 9); // square: landscape formulas, S from W
    EXPECT_EQ(std::tie(m.RW, m.RH, m.S), std::make_tuple(185, 185, 50));
    // The ends must be exact: a rounding slip at 100 would leave an edge of the old content
    // uncovered, and one at 0 would show the picture too early.
    for (int p : {0, 100}) {
        m = FrameMetrics(1366, 768, uint8_t(p), 4);
        EXPECT_EQ(m.RW, p ? 1366 : 0);
        EXPECT_EQ(m.RH, p ? 768 : 0);
    }
}

TEST(BandFrame, WorkedRectangles)
{
    TFrameMetrics m = FrameMetrics(1024, 768, 37, 4);
    // The band is centred with truncation: (1024 - 379) / 2 = 322, and 322 + 379 = 701. Effect 5
    // does the same in height, (768 - 284) / 2 = 242, and effect 8 does both.
    EXPECT_EQ(BandFrame(1, m).D, Rect(322, 0, 701, 768));
    EXPECT_EQ(BandFrame(5, m).D, Rect(0, 242, 1024, 526));
    EXPECT_EQ(BandFrame(8, m).D, Rect(322, 242, 701, 526));
    // Source and destination coincide, so these effects uncover the picture in place, neither
    // moved nor scaled.
    for (int e : {1, 5, 8})
        EXPECT_EQ(BandFrame(e, m).R, BandFrame(e, m).D);

    TBandFrame quadrants = BandFrame(11, m);
    // This has to be an ASSERT, since the lines below index into Copies.
    ASSERT_EQ(quadrants.Copies.size(), 3u);
    // The quadrant reaches one pixel past the middle: 1024 / 2 + 1 = 513 and 768 / 2 + 1 = 385.
    // Neighbouring quadrants therefore overlap and leave no seam.
    EXPECT_EQ(quadrants.Copies[0].R, Rect(0, 0, 513, 385));
    // The edges are truncated separately: (379 - 1024) / 2 = -322 and 379 / 2 + 1 = 190. D is then
    // 512 wide for a source of 513, so this copy is very slightly scaled.
    EXPECT_EQ(quadrants.Copies[0].D, Rect(-322, 0, 190, 385)) << "truncation toward zero";

    TBandFrame unfold = BandFrame(3, m);
    ASSERT_EQ(unfold.Copies.size(), 1u);
    // The unfolding band starts where the uncovered part ends, at RW = 379, and is 1024 / 10 = 102
    // wide, the smallest of RW / 2, W / 10 and (W - RW) / 2.
    EXPECT_EQ(unfold.Copies[0].D, Rect(379, 0, 481, 768));
    // The source is the strip of equal width just beyond D; mirrored back onto D, it looks like a
    // flap folded over at x = 481.
    EXPECT_EQ(unfold.Copies[0].R, Rect(481, 0, 583, 768));
    EXPECT_TRUE(unfold.Copies[0].MirrorHorizontally);
    EXPECT_EQ(unfold.D, Rect(0, 0, 379, 768));

    // The band width B of effect 3 at W = 1024.
    struct Case {
        uint8_t p;
        int32_t rw, b;
    };
    // Each limit on B is reached once: 41 / 2 = 20 near the start, 1024 / 10 = 102 in the middle,
    // (1024 - 942) / 2 = 41 near the end, and 0 when nothing is left to unfold.
    for (Case c : {Case{4, 41, 20}, Case{40, 410, 102}, Case{92, 942, 41}, Case{100, 1024, 0}}) {
        TFrameMetrics mm = FrameMetrics(1024, 768, c.p, 4);
        EXPECT_EQ(mm.RW, c.rw);
        // The band is copied out by value because the frame is a temporary; a reference to its
        // element would dangle after this line.
        TBandCopy band = BandFrame(3, mm).Copies[0];
        EXPECT_EQ(band.D, Rect(c.rw, 0, c.rw + c.b, 768)) << "P " << int(c.p);
    }
}

TEST(StretchMirrored, UnfoldExampleMirrorsOntoTheWiderBand)
{
    // W = 1024 at P = 37: the band D = (379, 0, 481, H) gets x = 482 and
    // width -104 for a source width of 102: pixels 379 .. 482, mirrored.
    const int32_t h = 3;
    // The target is left unpainted: its pixels start at 0, which is the value expected below
    // wherever the copy must not write.
    TBitmap picture(1024, h), target(1024, h);
    Paint(picture);
    StretchMirrored(target.Canvas(), {379, 0, 481, h}, picture, {481, 0, 583, h}, true, false);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < 1024; ++x) {
            uint32_t want = 0;
            if (x >= 379 && x <= 482) {
                int32_t k = 482 - x; // counted from the origin pixel
                // The factor 102 is the source width and 104 the widened destination width, so two
                // source columns are each taken twice across the band.
                want = picture.Pixel(481 + int32_t((2 * k + 1) * 102 / (2 * 104)), y);
            }
            ASSERT_EQ(target.Pixel(x, y), want) << x << "," << y;
        }
    // Both ends written out: k = 0 takes the first source column, 481, and k = 103 takes 481 + 101
    // = 582, the last one inside R.
    EXPECT_EQ(target.Pixel(482, 0), picture.Pixel(481, 0));
    EXPECT_EQ(target.Pixel(379, 0), picture.Pixel(582, 0));

    // Vertical mirroring, and R cut to the bitmap.
    TBitmap tall(4, 20), out(4, 20);
    Paint(tall, 3);
    // R asks for rows up to 30 of a bitmap 20 high, so the cut leaves 4 source rows, while the 4
    // destination rows widen to 6.
    StretchMirrored(out.Canvas(), {0, 2, 4, 6}, tall, {0, 16, 4, 30}, false, true);
    // R becomes (0, 16, 4, 20); D (0, 7, 4, 1): rows 2 .. 7 from rows 16 .. 19.
    for (int32_t y = 0; y < 20; ++y) {
        uint32_t want = 0;
        // Row 7 is the origin and takes row 16; row 2 has k = 5 and takes 16 + 11 * 4 / 12 = 19.
        // The x axis is neither mirrored nor scaled, so checking column 1 against column 1 is
        // enough.
        if (y >= 2 && y <= 7)
            want = tall.Pixel(1, 16 + (2 * (7 - y) + 1) * 4 / 12);
        ASSERT_EQ(out.Pixel(1, y), want) << y;
    }
}

// Band frames worked out on a 97 x 61 target (odd sizes exercise the
// truncations), where FrameMetrics gives RW, RH = 0, 0 at P 0; 13, 8 at
// 13; 49, 31 at 50; and 89, 56 at 92. The unfold band B of effects 3 and 4
// is 6 at 13 (RW / 2), 9 at 50 (W / 10) and 4 at 92 ((W - RW) / 2); of 6
// and 7, 4, 6 and 2.
struct TWorkedFrame {
    // Copies holds the intermediate copies in drawing order. D and R are the closing copy, which
    // is drawn after them and left out at progress 0.
    int Effect, Progress;
    std::vector<TBandCopy> Copies;
    TRect D, R;
};
// GoogleTest finds this overload by argument-dependent lookup. Without it a failure would show the
// raw bytes of the struct, including the vector's pointers.
void PrintTo(const TWorkedFrame& f, std::ostream* os) { *os << "effect " << f.Effect << " at " << f.Progress; }

// The half bands of effects 2, 10 and 11 carry an extra pixel, RW / 2 + 1: at 13 that is 7, and at
// 0 it is still 1, so they draw something even there. Effect 9 has no extra pixel: its side band
// is 13 / 2 = 6 at 13 and empty at 0.
const TWorkedFrame WorkedFrames[] = {
    {1, 0, {}, {48, 0, 48, 61}, {48, 0, 48, 61}},
    {1, 13, {}, {42, 0, 55, 61}, {42, 0, 55, 61}},
    {1, 50, {}, {24, 0, 73, 61}, {24, 0, 73, 61}},
    {1, 92, {}, {4, 0, 93, 61}, {4, 0, 93, 61}},
    {2, 0, {{{0, 0, 1, 61}, {0, 0, 1, 61}, false, false}}, {96, 0, 97, 61}, {96, 0, 97, 61}},
    {2, 13, {{{0, 0, 7, 61}, {0, 0, 7, 61}, false, false}}, {90, 0, 97, 61}, {90, 0, 97, 61}},
    {2, 50, {{{0, 0, 25, 61}, {0, 0, 25, 61}, false, false}}, {72, 0, 97, 61}, {72, 0, 97, 61}},
    {2, 92, {{{0, 0, 45, 61}, {0, 0, 45, 61}, false, false}}, {52, 0, 97, 61}, {52, 0, 97, 61}},
    {3, 0, {{{0, 0, 0, 61}, {0, 0, 0, 61}, true, false}}, {0, 0, 0, 61}, {0, 0, 0, 61}},
    {3, 13, {{{13, 0, 19, 61}, {19, 0, 25, 61}, true, false}}, {0, 0, 13, 61}, {0, 0, 13, 61}},
    {3, 50, {{{49, 0, 58, 61}, {58, 0, 67, 61}, true, false}}, {0, 0, 49, 61}, {0, 0, 49, 61}},
    {3, 92, {{{89, 0, 93, 61}, {93, 0, 97, 61}, true, false}}, {0, 0, 89, 61}, {0, 0, 89, 61}},
    {4, 0, {{{97, 0, 97, 61}, {97, 0, 97, 61}, true, false}}, {97, 0, 97, 61}, {97, 0, 97, 61}},
    {4, 13, {{{78, 0, 84, 61}, {72, 0, 78, 61}, true, false}}, {84, 0, 97, 61}, {84, 0, 97, 61}},
    {4, 50, {{{39, 0, 48, 61}, {30, 0, 39, 61}, true, false}}, {48, 0, 97, 61}, {48, 0, 97, 61}},
    {4, 92, {{{4, 0, 8, 61}, {0, 0, 4, 61}, true, false}}, {8, 0, 97, 61}, {8, 0, 97, 61}},
    {5, 0, {}, {0, 30, 97, 30}, {0, 30, 97, 30}},
    {5, 13, {}, {0, 26, 97, 34}, {0, 26, 97, 34}},
    {5, 50, {}, {0, 15, 97, 46}, {0, 15, 97, 46}},
    {5, 92, {}, {0, 2, 97, 58}, {0, 2, 97, 58}},
    {6, 0, {{{0, 0, 97, 0}, {0, 0, 97, 0}, false, true}}, {0, 0, 97, 0}, {0, 0, 97, 0}},
    {6, 13, {{{0, 8, 97, 12}, {0, 12, 97, 16}, false, true}}, {0, 0, 97, 8}, {0, 0, 97, 8}},
    {6, 50, {{{0, 31, 97, 37}, {0, 37, 97, 43}, false, true}}, {0, 0, 97, 31}, {0, 0, 97, 31}},
    {6, 92, {{{0, 56, 97, 58}, {0, 58, 97, 60}, false, true}}, {0, 0, 97, 56}, {0, 0, 97, 56}},
    {7, 0, {{{0, 61, 97, 61}, {0, 61, 97, 61}, false, true}}, {0, 61, 97, 61}, {0, 61, 97, 61}},
    {7, 13, {{{0, 49, 97, 53}, {0, 45, 97, 49}, false, true}}, {0, 53, 97, 61}, {0, 53, 97, 61}},
    {7, 50, {{{0, 24, 97, 30}, {0, 18, 97, 24}, false, true}}, {0, 30, 97, 61}, {0, 30, 97, 61}},
    {7, 92, {{{0, 3, 97, 5}, {0, 1, 97, 3}, false, true}}, {0, 5, 97, 61}, {0, 5, 97, 61}},
    {8, 0, {}, {48, 30, 48, 30}, {48, 30, 48, 30}},
    {8, 13, {}, {42, 26, 55, 34}, {42, 26, 55, 34}},
    {8, 50, {}, {24, 15, 73, 46}, {24, 15, 73, 46}},
    {8, 92, {}, {4, 2, 93, 58}, {4, 2, 93, 58}},
    {9,
     0,
     {{{0, 0, 97, 0}, {0, 0, 97, 0}, false, false},
      {{0, 61, 97, 61}, {0, 61, 97, 61}, false, false},
      {{0, 0, 0, 61}, {0, 0, 0, 61}, false, false}},
     {97, 0, 97, 61},
     {97, 0, 97, 61}},
    {9,
     13,
     {{{0, 0, 97, 4}, {0, 0, 97, 4}, false, false},
      {{0, 57, 97, 61}, {0, 57, 97, 61}, false, false},
      {{0, 0, 6, 61}, {0, 0, 6, 61}, false, false}},
     {91, 0, 97, 61},
     {91, 0, 97, 61}},
    {9,
     50,
     {{{0, 0, 97, 15}, {0, 0, 97, 15}, false, false},
      {{0, 46, 97, 61}, {0, 46, 97, 61}, false, false},
      {{0, 0, 24, 61}, {0, 0, 24, 61}, false, false}},
     {73, 0, 97, 61},
     {73, 0, 97, 61}},
    {9,
     92,
     {{{0, 0, 97, 28}, {0, 0, 97, 28}, false, false},
      {{0, 33, 97, 61}, {0, 33, 97, 61}, false, false},
      {{0, 0, 44, 61}, {0, 0, 44, 61}, false, false}},
     {53, 0, 97, 61},
     {53, 0, 97, 61}},
    {10,
     0,
     {{{0, 0, 1, 1}, {0, 0, 1, 1}, false, false},
      {{0, 60, 1, 61}, {0, 60, 1, 61}, false, false},
      {{96, 60, 97, 61}, {96, 60, 97, 61}, false, false}},
     {96, 0, 97, 1},
     {96, 0, 97, 1}},
    {10,
     13,
     {{{0, 0, 7, 5}, {0, 0, 7, 5}, false, false},
      {{0, 56, 7, 61}, {0, 56, 7, 61}, false, false},
      {{90, 56, 97, 61}, {90, 56, 97, 61}, false, false}},
     {90, 0, 97, 5},
     {90, 0, 97, 5}},
    {10,
     50,
     {{{0, 0, 25, 16}, {0, 0, 25, 16}, false, false},
      {{0, 45, 25, 61}, {0, 45, 25, 61}, false, false},
      {{72, 45, 97, 61}, {72, 45, 97, 61}, false, false}},
     {72, 0, 97, 16},
     {72, 0, 97, 16}},
    {10,
     92,
     {{{0, 0, 45, 29}, {0, 0, 45, 29}, false, false},
      {{0, 32, 45, 61}, {0, 32, 45, 61}, false, false},
      {{52, 32, 97, 61}, {52, 32, 97, 61}, false, false}},
     {52, 0, 97, 29},
     {52, 0, 97, 29}},
    {11,
     0,
     {{{-48, 0, 1, 31}, {0, 0, 49, 31}, false, false},
      {{47, -30, 97, 1}, {47, 0, 97, 31}, false, false},
      {{97, 29, 145, 61}, {49, 29, 97, 61}, false, false}},
     {0, 61, 49, 91},
     {0, 31, 49, 61}},
    {11,
     13,
     {{{-42, 0, 7, 31}, {0, 0, 49, 31}, false, false},
      {{47, -26, 97, 5}, {47, 0, 97, 31}, false, false},
      {{91, 29, 139, 61}, {49, 29, 97, 61}, false, false}},
     {0, 57, 49, 87},
     {0, 31, 49, 61}},
    {11,
     50,
     {{{-24, 0, 25, 31}, {0, 0, 49, 31}, false, false},
      {{47, -15, 97, 16}, {47, 0, 97, 31}, false, false},
      {{73, 29, 121, 61}, {49, 29, 97, 61}, false, false}},
     {0, 46, 49, 76},
     {0, 31, 49, 61}},
    {11,
     92,
     {{{-4, 0, 45, 31}, {0, 0, 49, 31}, false, false},
      {{47, -2, 97, 29}, {47, 0, 97, 31}, false, false},
      {{53, 29, 101, 61}, {49, 29, 97, 61}, false, false}},
     {0, 33, 49, 63},
     {0, 31, 49, 61}},
};

// Each frame has exactly the worked rectangles, and draws, over a canvas
// that already shows something, the pixels of the test's model of them.
class BandPixels : public ::testing::TestWithParam<TWorkedFrame> {};

TEST_P(BandPixels, FollowTheWorkedRectangles)
{
    const TWorkedFrame& want = GetParam();
    const int32_t W = 97, H = 61;
    const TBandFrame got = BandFrame(want.Effect, FrameMetrics(W, H, uint8_t(want.Progress), 4));
    // The loop below indexes both lists by the same i, so a differing count must end the test
    // here.
    ASSERT_EQ(got.Copies.size(), want.Copies.size());
    for (size_t i = 0; i < got.Copies.size(); ++i) {
        const TBandCopy &a = got.Copies[i], &b = want.Copies[i];
        EXPECT_EQ(std::tie(a.D, a.R, a.MirrorHorizontally, a.MirrorVertically),
                  std::tie(b.D, b.R, b.MirrorHorizontally, b.MirrorVertically))
            << "copy " << i;
    }
    EXPECT_EQ(got.D, want.D);
    EXPECT_EQ(got.R, want.R);

    TBitmap picture(W, H), target(W, H), model(W, H);
    Paint(picture, 5);
    // An even colour other than 0 shows both a pixel that was wrongly left alone and one that was
    // wrongly cleared.
    target.Canvas().FillRect({0, 0, W, H}, RGB(9, 9, 9));
    // The model starts as an exact copy of the target, so pixels outside every copy are compared
    // too.
    model.Assign(target);
    DrawOne(target, picture, want.Effect, uint8_t(want.Progress));
    // The model is fed the table's rectangles and not those of BandFrame, so an error there cannot
    // cancel itself out. The order matters, because later copies overwrite earlier ones where
    // bands overlap.
    for (const TBandCopy& c : want.Copies)
        ModelCopy(model, picture, c);
    // At 0 the closing copy must be skipped even when its rectangle is not empty: effect 10 lists
    // (96, 0, 97, 1) there, and that corner has to stay as it was.
    if (want.Progress > 0)
        ModelCopy(model, picture, {want.D, want.R});
    EXPECT_TRUE(SamePixels(target, model));
}

INSTANTIATE_TEST_SUITE_P(Effects, BandPixels, ::testing::ValuesIn(WorkedFrames));

// A band frame gives the pixels of its copies drawn one by one in order
// (the whole picture at 100), over a canvas that already shows something,
// with or without a clip set before the frame, also when the picture is not
// of the target's size.
enum class TClipKind { None, Banded, Deferred };
void PrintTo(TClipKind kind, std::ostream* os)
{
    *os << (kind == TClipKind::None ? "no clip" : kind == TClipKind::Banded ? "banded clip" : "deferred clip");
}
class BandCopies : public ::testing::TestWithParam<std::tuple<int, int, TClipKind, bool>> {};

TEST_P(BandCopies, EqualTheCopiesDrawnOneByOne)
{
    auto [effect, p, clipKind, pictureFits] = GetParam();
    const int32_t W = 97, H = 61;
    // The other picture is narrower and taller than the target, so some source rectangles reach
    // past its right edge while its lowest rows go unused.
    TBitmap picture(pictureFits ? W : 90, pictureFits ? H : 70), target(W, H), want(W, H);
    Paint(picture, 21);
    Paint(target, 22);
    want.Assign(target);
    // The rectangles do not overlap. Two of them are a single column wide, at x = 45 and 47 with a
    // gap between, which would reveal a clip that is off by one pixel.
    const std::vector<TRect> clip = {{0, 0, W, 4},     {3, 4, 40, 30},   {45, 10, 46, 61}, {47, 10, 48, 61},
                                     {60, 20, 96, 25}, {60, 33, 96, 60}, {2, 35, 30, 58}};
    // Both canvases get the same clip, built from the same list, so the two clip kinds must give
    // the same pixels.
    for (TBitmap* b : {&target, &want})
        if (clipKind == TClipKind::Banded)
            b->Canvas().IntersectClip(TRegion::FromRects(clip));
        else if (clipKind == TClipKind::Deferred)
            b->Canvas().IntersectClip(TRegion::Deferred(clip));

    const TFrameMetrics m = FrameMetrics(W, H, uint8_t(p), 4);
    const TBandFrame frame = BandFrame(effect, m);
    // The expected image takes its rectangles from BandFrame itself; whether they are right is
    // checked by BandPixels, and here only the way they are drawn is compared.
    for (const TBandCopy& c : frame.Copies)
        if (c.MirrorHorizontally || c.MirrorVertically)
            StretchMirrored(want.Canvas(), c.D, picture, c.R, c.MirrorHorizontally, c.MirrorVertically);
        else
            want.Canvas().CopyRect(c.D, picture.Canvas(), c.R);
    // The closing step has three cases: the whole picture at the origin at 100, the D and R copy
    // in between, and nothing at 0.
    if (p == 100)
        want.Canvas().Draw(0, 0, picture);
    else if (p > 0)
        want.Canvas().CopyRect(frame.D, picture.Canvas(), frame.R);

    DrawOne(target, picture, effect, uint8_t(p));
    EXPECT_EQ(target.Canvas().ClipRegion().has_value(), clipKind != TClipKind::None) << "a band frame keeps the clip";
    target.Canvas().RemoveClip();
    EXPECT_TRUE(SamePixels(target, want));
}

// Range leaves out its end, hence the + 1. Each effect runs 6 * 3 * 2 = 36 times, with 4 and 96
// probing thin bands near both ends.
INSTANTIATE_TEST_SUITE_P(Effects, BandCopies,
                         ::testing::Combine(::testing::Range(FirstBandEffect, LastBandEffect + 1),
                                            ::testing::Values(0, 4, 37, 50, 96, 100),
                                            ::testing::Values(TClipKind::None, TClipKind::Banded, TClipKind::Deferred),
                                            ::testing::Bool()));

TEST(DrawFrame, AtZeroBandEffectsDrawOnlyTheirIntermediateCopies)
{
    const int32_t W = 20, H = 12;
    TBitmap picture(W, H);
    Paint(picture, 9);
    // Changed pixels are recognised by differing from this colour, so the painted picture must not
    // contain it where a copy draws.
    const uint32_t sentinel = RGB(1, 2, 3);
    for (int effect = FirstBandEffect; effect <= LastBandEffect; ++effect) {
        SCOPED_TRACE(effect);
        TBitmap target(W, H);
        target.Canvas().FillRect({0, 0, W, H}, sentinel);
        DrawOne(target, picture, effect, 0);
        std::set<std::pair<int, int>> changed;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                if (target.Pixel(x, y) != sentinel)
                    changed.insert({x, y});
        // The set stays empty for the effects without a case below: their bands have no width or
        // no height at 0.
        std::set<std::pair<int, int>> want;
        // The left half band is 0 / 2 + 1 = 1 pixel wide, which is column 0. Its counterpart on
        // the right is the closing copy, so it is missing here.
        if (effect == 2)
            for (int32_t y = 0; y < H; ++y)
                want.insert({0, y});
        // Three one-pixel corners are intermediate copies; the fourth, at the top right, is the
        // closing one.
        if (effect == 10)
            want = {{0, 0}, {0, H - 1}, {W - 1, H - 1}};
        if (effect == 11) {
            // The first quadrant lies at (-10, 0, 1, 7), so only its last column is on the target.
            // That column comes from source column 10, which is W / 2, for rows 0 to 6.
            for (int32_t y = 0; y <= H / 2; ++y) {
                want.insert({0, y});
                EXPECT_EQ(target.Pixel(0, y), picture.Pixel(W / 2, y));
            }
            // The second quadrant has only its bottom row on the target, taken from source row H /
            // 2 and starting one pixel left of the middle. The third starts at x = W and is wholly
            // outside.
            for (int32_t x = W / 2 - 1; x < W; ++x) {
                want.insert({x, 0});
                EXPECT_EQ(target.Pixel(x, 0), picture.Pixel(x, H / 2));
            }
        }
        // Comparing whole sets catches both a pixel drawn too many and one left out.
        EXPECT_EQ(changed, want);
    }
}

// P = 100 ends every effect on the exact picture, whatever was there.
class FinalFrame : public ::testing::TestWithParam<int> {};

TEST_P(FinalFrame, EqualsThePicture)
{
    const int32_t W = 64, H = 48;
    TBitmap picture(W, H), target(W, H);
    Paint(picture, 11);
    // The target holds a different painting, so any pixel the last frame misses shows up as a
    // difference.
    Paint(target, 12);
    // The seed must be in force before the frame is drawn; it makes effects that draw random
    // numbers behave alike in every run.
    TFixedSeed seed{7};
    DrawOne(target, picture, GetParam(), 100);
    EXPECT_TRUE(SamePixels(target, picture));
}

INSTANTIATE_TEST_SUITE_P(Effects, FinalFrame, ::testing::Range(1, EffectCount + 1));

TEST(DrawFrame, NumbersOutsideTheEffectsDrawNothing)
{
    const int32_t W = 16, H = 9;
    TBitmap picture(W, H), target(W, H), before(W, H);
    Paint(picture);
    Paint(target, 2);
    before.Assign(target);
    // The numbers lie just outside the range on both sides and at 255, the largest value that
    // survives the cast to uint8_t in DrawOne.
    for (int effect : {NoEffect, EffectCount + 1, 51, 255})
        for (int p : {0, 50, 100}) {
            DrawOne(target, picture, effect, uint8_t(p));
            ASSERT_TRUE(SamePixels(target, before)) << effect << " at " << p;
        }
}

TEST(DrawFrame, RegionFramesDrawThePictureThroughTheirRegion)
{
    const int32_t W = 90, H = 70;
    TBitmap picture(W, H);
    Paint(picture, 4);
    for (int effect = FirstRegionEffect; effect <= LastRegionEffect; ++effect)
        for (int p : {0, 8, 37, 61, 96}) {
            SCOPED_TRACE(testing::Message() << effect << " at " << p);
            TBitmap target(W, H), want(W, H);
            target.Canvas().FillRect({0, 0, W, H}, RGB(5, 5, 5));
            want.Assign(target);
            TRegionRef region;
            {
                // The inner block ends this seed before the second one starts. Both use the same
                // value, so the region built here and the one built by the player come from the
                // same random numbers.
                TFixedSeed seed{uint32_t(effect * 100 + p)};
                region = BuildFrameRegion(effect, FrameMetrics(W, H, uint8_t(p), 4), TRegionMethod::Joining);
            }
            // The builder may return no region; then, and at progress 0, the expected image stays
            // the plain background.
            if (region && p > 0)
                for (int32_t y = 0; y < H; ++y)
                    for (int32_t x = 0; x < W; ++x)
                        if (region->Contains(x, y))
                            want.ScanLine(y)[x] = picture.Pixel(x, y);
            TFixedSeed seed{uint32_t(effect * 100 + p)};
            DrawOne(target, picture, effect, uint8_t(p));
            ASSERT_TRUE(SamePixels(target, want));
        }
}

TEST(DrawFrame, RegionFrameRemovesAClipSetBeforeIt)
{
    const int32_t W = 40, H = 30;
    TBitmap picture(W, H), target(W, H);
    Paint(picture);
    // The clip leaves only the ten leftmost columns open for the frame.
    target.Canvas().IntersectClip(TRegion::FromRect(0, 0, 10, 30));
    DrawOne(target, picture, 12, 50);
    // Region frames differ here from band frames, which keep the caller's clip.
    EXPECT_FALSE(target.Canvas().ClipRegion().has_value());
    // The frame itself was cut to the old clip: nothing right of x = 10.
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 10; x < W; ++x)
            ASSERT_EQ(target.Pixel(x, y), 0u);
    // Both points lie inside the old clip, so what separates them is the frame's own region: at
    // half way the rows from the left already cover column 0, and those from the right have not
    // reached it.
    EXPECT_EQ(target.Pixel(0, 5), picture.Pixel(0, 5)) << "rows B come from the left";
    EXPECT_EQ(target.Pixel(0, 0), 0u) << "rows A come from the right";
}

TEST(DrawFrame, EveryFrameRegionIsReleased)
{
    const int32_t W = 50, H = 40;
    TBitmap picture(W, H), target(W, H);
    Paint(picture);
    // The count is taken before the first frame and compared with a later value, so regions alive
    // elsewhere do not disturb the result.
    long before = TRegion::LiveCount();
    for (int effect = FirstRegionEffect; effect <= LastRegionEffect; ++effect)
        for (int p : {0, 20, 100})
            DrawOne(target, picture, effect, uint8_t(p));
    // The players inside DrawOne are gone by now, so regions they kept between frames must be
    // released as well as those of the drawing itself.
    EXPECT_EQ(TRegion::LiveCount(), before);
}

TEST(DrawFrame, AFailureReleasesLockClipAndRegion)
{
    const int32_t W = 50, H = 40;
    TBitmap picture(W, H), target(W, H);
    Paint(picture);
    long before = TRegion::LiveCount();
    // The callback throws from the middle of a drawing, while the frame still holds its lock and
    // possibly its clip and region.
    target.Canvas().OnChanged = [](const TRect&) { throw std::runtime_error("no"); };
    // Number 2 is a band effect and 12 a region effect, so the failure passes through both ways of
    // drawing; at 60 each has something to draw.
    for (int effect : {2, 12, 35}) {
        EXPECT_THROW(DrawOne(target, picture, effect, 60), std::runtime_error);
        EXPECT_FALSE(target.Canvas().ClipRegion().has_value());
        // The lock is tried from another thread, because the thread that left it held might be let
        // in again and hide the leak.
        EXPECT_TRUE(OtherThreadCanLock(target.Canvas())) << effect;
    }
    EXPECT_EQ(TRegion::LiveCount(), before);
}
