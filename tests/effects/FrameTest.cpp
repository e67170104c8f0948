#include "TestSupport.h"

#include "effects/Effect.h"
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
    TEffect player(target.Canvas(), target.Width(), target.Height());
    player.FThreaded = false;
    player.FManual = true;
    player.FEffectType = uint8_t(effect);
    player.FStep = step;
    player.SetPicture(&picture);
    player.SetProgress(p);
}

// The scaling rule, pixel by pixel, as the test's own model of a copy of R
// of the picture onto D of the target (positive extents).
void ModelCopy(TBitmap& target, const TBitmap& picture, TRect d, TRect r)
{
    int32_t dw = d.Width(), dh = d.Height(), sw = r.Width(), sh = r.Height();
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return;
    for (int32_t y = std::max(d.Top, 0); y < std::min(d.Bottom, target.Height()); ++y)
        for (int32_t x = std::max(d.Left, 0); x < std::min(d.Right, target.Width()); ++x) {
            int32_t sx = r.Left + int32_t((2 * int64_t(x - d.Left) + 1) * sw / (2 * dw));
            int32_t sy = r.Top + int32_t((2 * int64_t(y - d.Top) + 1) * sh / (2 * dh));
            if (sx >= 0 && sy >= 0 && sx < picture.Width() && sy < picture.Height())
                target.ScanLine(y)[x] = picture.Pixel(sx, sy);
        }
}

} // namespace

TEST(FrameMetrics, WorkedNumbers)
{
    TFrameMetrics m = FrameMetrics(1024, 768, 37, 4);
    EXPECT_EQ(std::tie(m.RW, m.RH, m.S), std::make_tuple(379, 284, 46));
    m = FrameMetrics(768, 1024, 37, 4); // portrait: the height leads
    EXPECT_EQ(std::tie(m.RW, m.RH, m.S), std::make_tuple(284, 379, 46));
    m = FrameMetrics(500, 500, 37, 9); // square: landscape formulas, S from W
    EXPECT_EQ(std::tie(m.RW, m.RH, m.S), std::make_tuple(185, 185, 50));
    for (int p : {0, 100}) {
        m = FrameMetrics(1366, 768, uint8_t(p), 4);
        EXPECT_EQ(m.RW, p ? 1366 : 0);
        EXPECT_EQ(m.RH, p ? 768 : 0);
    }
}

TEST(BandFrame, WorkedRectangles)
{
    TFrameMetrics m = FrameMetrics(1024, 768, 37, 4);
    EXPECT_EQ(BandFrame(1, m).D, Rect(322, 0, 701, 768));
    EXPECT_EQ(BandFrame(5, m).D, Rect(0, 242, 1024, 526));
    EXPECT_EQ(BandFrame(8, m).D, Rect(322, 242, 701, 526));
    for (int e : {1, 5, 8})
        EXPECT_EQ(BandFrame(e, m).R, BandFrame(e, m).D);

    TBandFrame quadrants = BandFrame(11, m);
    ASSERT_EQ(quadrants.Copies.size(), 3u);
    EXPECT_EQ(quadrants.Copies[0].R, Rect(0, 0, 513, 385));
    EXPECT_EQ(quadrants.Copies[0].D, Rect(-322, 0, 190, 385)) << "truncation toward zero";

    TBandFrame unfold = BandFrame(3, m);
    ASSERT_EQ(unfold.Copies.size(), 1u);
    EXPECT_EQ(unfold.Copies[0].D, Rect(379, 0, 481, 768));
    EXPECT_EQ(unfold.Copies[0].R, Rect(481, 0, 583, 768));
    EXPECT_TRUE(unfold.Copies[0].MirrorHorizontally);
    EXPECT_EQ(unfold.D, Rect(0, 0, 379, 768));

    // The band width B of effect 3 at W = 1024.
    struct Case { uint8_t p; int32_t rw, b; };
    for (Case c : {Case{4, 41, 20}, Case{40, 410, 102}, Case{92, 942, 41}, Case{100, 1024, 0}}) {
        TFrameMetrics mm = FrameMetrics(1024, 768, c.p, 4);
        EXPECT_EQ(mm.RW, c.rw);
        TBandCopy band = BandFrame(3, mm).Copies[0];
        EXPECT_EQ(band.D, Rect(c.rw, 0, c.rw + c.b, 768)) << "P " << int(c.p);
    }
}

TEST(StretchMirrored, UnfoldExampleMirrorsOntoTheWiderBand)
{
    // W = 1024 at P = 37: the band D = (379, 0, 481, H) gets x = 482 and
    // width -104 for a source width of 102: pixels 379 .. 482, mirrored.
    const int32_t h = 3;
    TBitmap picture(1024, h), target(1024, h);
    Paint(picture);
    StretchMirrored(target.Canvas(), {379, 0, 481, h}, picture, {481, 0, 583, h}, true, false);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < 1024; ++x) {
            uint32_t want = 0;
            if (x >= 379 && x <= 482) {
                int32_t k = 482 - x; // counted from the origin pixel
                want = picture.Pixel(481 + int32_t((2 * k + 1) * 102 / (2 * 104)), y);
            }
            ASSERT_EQ(target.Pixel(x, y), want) << x << "," << y;
        }
    EXPECT_EQ(target.Pixel(482, 0), picture.Pixel(481, 0));
    EXPECT_EQ(target.Pixel(379, 0), picture.Pixel(582, 0));

    // Vertical mirroring, and R cut to the bitmap.
    TBitmap tall(4, 20), out(4, 20);
    Paint(tall, 3);
    StretchMirrored(out.Canvas(), {0, 2, 4, 6}, tall, {0, 16, 4, 30}, false, true);
    // R becomes (0, 16, 4, 20); D (0, 7, 4, 1): rows 2 .. 7 from rows 16 .. 19.
    for (int32_t y = 0; y < 20; ++y) {
        uint32_t want = 0;
        if (y >= 2 && y <= 7)
            want = tall.Pixel(1, 16 + (2 * (7 - y) + 1) * 4 / 12);
        ASSERT_EQ(out.Pixel(1, y), want) << y;
    }
}

// Every band effect at a few progress values against the test's model of
// its rectangles, copied over a canvas that already shows something.
class BandPixels : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(BandPixels, MatchModel)
{
    auto [effect, p] = GetParam();
    const int32_t w = 97, h = 61; // odd sizes exercise the truncations
    TBitmap picture(w, h), target(w, h), want(w, h);
    Paint(picture, 5);
    target.Canvas().FillRect({0, 0, w, h}, RGB(9, 9, 9));
    want.Assign(target);
    DrawOne(target, picture, effect, uint8_t(p));

    TFrameMetrics m = FrameMetrics(w, h, uint8_t(p), 4);
    const int32_t RW = m.RW, RH = m.RH, W = w, H = h;
    auto same = [&](TRect r) { ModelCopy(want, picture, r, r); };
    auto unfold = [&](int32_t length, int32_t v) {
        return v < length / 5 ? v / 2 : (length - v < length / 5 ? (length - v) / 2 : length / 10);
    };
    TRect fd{0, 0, W, H}, fr = fd;
    switch (effect) {
    case 1: fd = fr = {(W - RW) / 2, 0, (W + RW) / 2, H}; break;
    case 2: same({0, 0, RW / 2 + 1, H}); fd = fr = {W - RW / 2 - 1, 0, W, H}; break;
    case 3: case 4: {
        int32_t b = unfold(W, RW);
        int32_t l = effect == 3 ? RW : W - RW - b; // the band on the target
        int32_t sl = effect == 3 ? RW + b : W - RW - 2 * b; // the strip beyond it
        sl = std::max(sl, 0);
        int32_t sr = std::min(effect == 3 ? RW + 2 * b : W - RW - b, W);
        // Mirrored over b + 2 pixels: l .. l + b + 1, read from the far end.
        for (int32_t x = l; x <= l + b + 1 && sr > sl; ++x) {
            if (x < 0 || x >= W)
                continue;
            int32_t k = l + b + 1 - x;
            int32_t sx = sl + (2 * k + 1) * (sr - sl) / (2 * (b + 2));
            for (int32_t y = 0; y < H; ++y)
                want.ScanLine(y)[x] = picture.Pixel(sx, y);
        }
        fd = fr = effect == 3 ? TRect{0, 0, RW, H} : TRect{W - RW, 0, W, H};
        break;
    }
    case 5: fd = fr = {0, (H - RH) / 2, W, (H + RH) / 2}; break;
    case 6: case 7: {
        int32_t b = unfold(H, RH);
        int32_t t = effect == 6 ? RH : H - RH - b;
        int32_t st = std::max(effect == 6 ? RH + b : H - RH - 2 * b, 0);
        int32_t sb = std::min(effect == 6 ? RH + 2 * b : H - RH - b, H);
        for (int32_t y = t; y <= t + b + 1 && sb > st; ++y) {
            if (y < 0 || y >= H)
                continue;
            int32_t k = t + b + 1 - y;
            int32_t sy = st + (2 * k + 1) * (sb - st) / (2 * (b + 2));
            for (int32_t x = 0; x < W; ++x)
                want.ScanLine(y)[x] = picture.Pixel(x, sy);
        }
        fd = fr = effect == 6 ? TRect{0, 0, W, RH} : TRect{0, H - RH, W, H};
        break;
    }
    case 8: fd = fr = {(W - RW) / 2, (H - RH) / 2, (W + RW) / 2, (H + RH) / 2}; break;
    case 9:
        same({0, 0, W, RH / 2});
        same({0, H - RH / 2, W, H});
        same({0, 0, RW / 2, H});
        fd = fr = {W - RW / 2, 0, W, H};
        break;
    case 10:
        same({0, 0, RW / 2 + 1, RH / 2 + 1});
        same({0, H - RH / 2 - 1, RW / 2 + 1, H});
        same({W - RW / 2 - 1, H - RH / 2 - 1, W, H});
        fd = fr = {W - RW / 2 - 1, 0, W, RH / 2 + 1};
        break;
    case 11:
        ModelCopy(want, picture, {(RW - W) / 2, 0, RW / 2 + 1, H / 2 + 1}, {0, 0, W / 2 + 1, H / 2 + 1});
        ModelCopy(want, picture, {W / 2 - 1, (RH - H) / 2, W, RH / 2 + 1}, {W / 2 - 1, 0, W, H / 2 + 1});
        ModelCopy(want, picture, {W - RW / 2, H / 2 - 1, W + (W - RW) / 2, H}, {W / 2 + 1, H / 2 - 1, W, H});
        fd = {0, H - RH / 2, W / 2 + 1, H + (H - RH) / 2};
        fr = {0, H / 2 + 1, W / 2 + 1, H};
        break;
    }
    if (p == 100)
        want.Assign(picture);
    else if (p > 0)
        ModelCopy(want, picture, fd, fr);
    EXPECT_TRUE(SamePixels(target, want));
}

INSTANTIATE_TEST_SUITE_P(Effects, BandPixels,
                         ::testing::Combine(::testing::Range(1, 12), ::testing::Values(0, 4, 13, 37, 50, 63, 92, 96, 100)));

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
    TBitmap picture(pictureFits ? W : 90, pictureFits ? H : 70), target(W, H), want(W, H);
    Paint(picture, 21);
    Paint(target, 22);
    want.Assign(target);
    const std::vector<TRect> clip = {{0, 0, W, 4},     {3, 4, 40, 30},  {45, 10, 46, 61}, {47, 10, 48, 61},
                                     {60, 20, 96, 25}, {60, 33, 96, 60}, {2, 35, 30, 58}};
    for (TBitmap* b : {&target, &want})
        if (clipKind == TClipKind::Banded)
            b->Canvas().IntersectClip(TRegion::FromRects(clip));
        else if (clipKind == TClipKind::Deferred)
            b->Canvas().IntersectClip(TRegion::Deferred(clip));

    const TFrameMetrics m = FrameMetrics(W, H, uint8_t(p), 4);
    const TBandFrame frame = BandFrame(effect, m);
    for (const TBandCopy& c : frame.Copies)
        if (c.MirrorHorizontally || c.MirrorVertically)
            StretchMirrored(want.Canvas(), c.D, picture, c.R, c.MirrorHorizontally, c.MirrorVertically);
        else
            want.Canvas().CopyRect(c.D, picture.Canvas(), c.R);
    if (p == 100)
        want.Canvas().Draw(0, 0, picture);
    else if (p > 0)
        want.Canvas().CopyRect(frame.D, picture.Canvas(), frame.R);

    DrawOne(target, picture, effect, uint8_t(p));
    EXPECT_EQ(target.Canvas().ClipRegion().has_value(), clipKind != TClipKind::None) << "a band frame keeps the clip";
    target.Canvas().RemoveClip();
    EXPECT_TRUE(SamePixels(target, want));
}

INSTANTIATE_TEST_SUITE_P(Effects, BandCopies,
                         ::testing::Combine(::testing::Range(1, 12), ::testing::Values(0, 4, 37, 50, 96, 100),
                                            ::testing::Values(TClipKind::None, TClipKind::Banded,
                                                              TClipKind::Deferred),
                                            ::testing::Bool()));

TEST(DrawFrame, AtZeroBandEffectsDrawOnlyTheirIntermediateCopies)
{
    const int32_t W = 20, H = 12;
    TBitmap picture(W, H);
    Paint(picture, 9);
    const uint32_t sentinel = RGB(1, 2, 3);
    for (int effect = 1; effect <= 11; ++effect) {
        SCOPED_TRACE(effect);
        TBitmap target(W, H);
        target.Canvas().FillRect({0, 0, W, H}, sentinel);
        DrawOne(target, picture, effect, 0);
        std::set<std::pair<int, int>> changed;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                if (target.Pixel(x, y) != sentinel)
                    changed.insert({x, y});
        std::set<std::pair<int, int>> want;
        if (effect == 2)
            for (int32_t y = 0; y < H; ++y)
                want.insert({0, y});
        if (effect == 10)
            want = {{0, 0}, {0, H - 1}, {W - 1, H - 1}};
        if (effect == 11) {
            for (int32_t y = 0; y <= H / 2; ++y) {
                want.insert({0, y});
                EXPECT_EQ(target.Pixel(0, y), picture.Pixel(W / 2, y));
            }
            for (int32_t x = W / 2 - 1; x < W; ++x) {
                want.insert({x, 0});
                EXPECT_EQ(target.Pixel(x, 0), picture.Pixel(x, H / 2));
            }
        }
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
    Paint(target, 12);
    TFixedSeed seed{7};
    DrawOne(target, picture, GetParam(), 100);
    EXPECT_TRUE(SamePixels(target, picture));
}

INSTANTIATE_TEST_SUITE_P(Effects, FinalFrame, ::testing::Range(1, 36));

TEST(DrawFrame, NumbersOutsideTheEffectsDrawNothing)
{
    const int32_t W = 16, H = 9;
    TBitmap picture(W, H), target(W, H), before(W, H);
    Paint(picture);
    Paint(target, 2);
    before.Assign(target);
    for (int effect : {0, 36, 51, 255})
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
    for (int effect = 12; effect <= 35; ++effect)
        for (int p : {0, 8, 37, 61, 96}) {
            SCOPED_TRACE(testing::Message() << effect << " at " << p);
            TBitmap target(W, H), want(W, H);
            target.Canvas().FillRect({0, 0, W, H}, RGB(5, 5, 5));
            want.Assign(target);
            TRegionRef region;
            {
                TFixedSeed seed{uint32_t(effect * 100 + p)};
                region = BuildFrameRegion(effect, FrameMetrics(W, H, uint8_t(p), 4), TRegionMethod::Joining);
            }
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
    target.Canvas().IntersectClip(TRegion::FromRect(0, 0, 10, 30));
    DrawOne(target, picture, 12, 50);
    EXPECT_FALSE(target.Canvas().ClipRegion().has_value());
    // The frame itself was cut to the old clip: nothing right of x = 10.
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 10; x < W; ++x)
            ASSERT_EQ(target.Pixel(x, y), 0u);
    EXPECT_EQ(target.Pixel(0, 5), picture.Pixel(0, 5)) << "rows B come from the left";
    EXPECT_EQ(target.Pixel(0, 0), 0u) << "rows A come from the right";
}

TEST(DrawFrame, EveryFrameRegionIsReleased)
{
    const int32_t W = 50, H = 40;
    TBitmap picture(W, H), target(W, H);
    Paint(picture);
    long before = TRegion::LiveCount();
    for (int effect = 12; effect <= 35; ++effect)
        for (int p : {0, 20, 100})
            DrawOne(target, picture, effect, uint8_t(p));
    EXPECT_EQ(TRegion::LiveCount(), before);
}

TEST(DrawFrame, AFailureReleasesLockClipAndRegion)
{
    const int32_t W = 50, H = 40;
    TBitmap picture(W, H), target(W, H);
    Paint(picture);
    long before = TRegion::LiveCount();
    target.Canvas().OnChanged = [](const TRect&) { throw std::runtime_error("no"); };
    for (int effect : {2, 12, 35}) {
        EXPECT_THROW(DrawOne(target, picture, effect, 60), std::runtime_error);
        EXPECT_FALSE(target.Canvas().ClipRegion().has_value());
        EXPECT_TRUE(OtherThreadCanLock(target.Canvas())) << effect;
    }
    EXPECT_EQ(TRegion::LiveCount(), before);
}
