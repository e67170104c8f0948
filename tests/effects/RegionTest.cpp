// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"

#include "effects/EffectNumbers.h"
#include "effects/RegionBuilders.h"
#include "platform/core/IntMath.h"
#include "platform/core/Random.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace lf;
using namespace lf::test;

namespace {

TRegionRef Frame(int effect, int32_t w, int32_t h, uint8_t p, TRegionMethod method = TRegionMethod::Fast)
{
    return BuildFrameRegion(effect, FrameMetrics(w, h, p, 4), method);
}

bool RowA(int32_t v) { return v % StripPitch < StripDepth; }

} // namespace

TEST(StripRegion, CombHorizontalExample)
{
    TRegionRef r = Frame(12, 1024, 768, 37);
    ASSERT_TRUE(r);
    EXPECT_TRUE(RegionIs(*r, 1024, 768, [](int32_t x, int32_t y) { return RowA(y) ? x >= 645 : x <= 378; }));
    // No snap even one step from the end: P = 96 leaves rows short.
    r = Frame(12, 1024, 768, 96);
    EXPECT_FALSE(r->Contains(0, 0));
    EXPECT_TRUE(r->Contains(41, 0));
}

TEST(StripRegion, GridBlindsSnapAndSecondPass)
{
    // P = 47: X = 962, rows A from x = 62; the columns start at y = 46.
    TRegionRef r = Frame(18, 1024, 768, 47);
    for (int32_t x = 0; x < 1024; ++x)
        ASSERT_EQ(r->Contains(x, 0), x >= 62) << x;
    // P = 48: X = 984 and 984 + 46 > 1024: rows A snap to full length.
    r = Frame(18, 1024, 768, 48);
    for (int32_t x = 0; x < 1024; ++x)
        ASSERT_TRUE(r->Contains(x, 3)) << x;
    // P = 51: X = 1044: rows A full, rows B from x = 1004; the columns are
    // in their second pass too (Y = 784): columns A full, columns B from
    // y = 752.
    r = Frame(18, 1024, 768, 51);
    EXPECT_TRUE(
        RegionIs(*r, 1024, 768, [](int32_t x, int32_t y) { return RowA(y) || x >= 1004 || RowA(x) || y >= 752; }));
}

TEST(StripRegion, NearTheEndBothExtentsSnapToTheWholeTarget)
{
    TFrameMetrics m = FrameMetrics(1024, 768, 96, 4);
    EXPECT_EQ(std::tie(m.RW, m.RH, m.S), std::make_tuple(983, 737, 46));
    TRegionRef r = Frame(23, 1024, 768, 96);
    TRegion target = TRegion::FromRect(0, 0, 1024, 768);
    r->Intersect(target); // the strips reach past the far edges
    EXPECT_EQ(*r, target);
}

TEST(StripRegion, KindZeroAddsNothing)
{
    // Effect 15 (rows of kind 0, columns of kind 3) on 200 x 100 at P = 40:
    // Y = 40, columns A from the bottom, columns B from the top, no rows.
    TRegionRef columns = Frame(15, 200, 100, 40);
    ASSERT_TRUE(columns);
    EXPECT_TRUE(RegionIs(*columns, 200, 100, [](int32_t x, int32_t y) { return RowA(x) ? y >= 60 : y < 40; }));
    auto out = MakeRegionBuilder(TRegionMethod::Fast);
    BuildStripRegion(*out, 50, 50, 200, 100, 0, TStripKind::None, TStripKind::None);
    EXPECT_FALSE(out->Result().has_value()) << "no piece: no region";
}

TEST(RaggedRegion, RowsFollowTheReplayedDraws)
{
    // Effect 13 at 1024 x 768, P = 37: J = 146, four draws per strip.
    const int32_t W = 1024, H = 768, X = 379, J = 146;
    TFixedSeed seed{12345};
    uint64_t draws = RandomDrawCount();
    TRegionRef r = Frame(13, W, H, 37);
    EXPECT_EQ(RandomDrawCount() - draws, 4u * 154u); // strips at off = 0, 5, ..., 765

    TRandomReplay g{12345};
    std::vector<TRect> want;
    for (int32_t off = 0; off < H; off += 5) {
        int32_t bottom = off + 5 + H % 5;
        int32_t r1 = g.Next(J), r2 = g.Next(J), r3 = g.Next(J), r4 = g.Next(J);
        want.push_back({(W - X + r1 - r2) / 2, off, W / 2, bottom});
        want.push_back({W / 2, off, (W + X + r3 - r4) / 2, bottom});
    }
    EXPECT_EQ(*r, TRegion::FromRects(want));
    EXPECT_EQ(RandSeed(), g.Seed);
}

TEST(RaggedRegion, ColumnsAndTheEndValue)
{
    // Effect 17 on a 103 x 61 target: columns from top and bottom.
    const int32_t W = 103, H = 61;
    TFrameMetrics m = FrameMetrics(W, H, 30, 4);
    TFixedSeed seed{99};
    TRegionRef r = Frame(17, W, H, 30);
    TRandomReplay g{99};
    std::vector<TRect> want;
    const int32_t J = H / 7, Y = m.RH;
    for (int32_t off = 0; off < W; off += 5) {
        int32_t right = off + 5 + W % 5;
        int32_t r1 = g.Next(J), r2 = g.Next(J), r3 = g.Next(J), r4 = g.Next(J);
        want.push_back({off, H - (Y + r1 - r2) / 2, right, H});
        want.push_back({off, 0, right, (Y + r3 - r4) / 2});
    }
    EXPECT_EQ(*r, TRegion::FromRects(want));

    // At the end the draws are still made (each Random(0)), edges straight.
    uint64_t draws = RandomDrawCount();
    r = Frame(13, W, H, 100);
    EXPECT_EQ(RandomDrawCount() - draws, 4u * 13u);
    EXPECT_EQ(*r, TRegion::FromRect(0, 0, W, 60 + 5 + H % 5)) << "the last strip ends below the target";
}

TEST(DissolveRegion, DrawCountsAndTiles)
{
    {
        // 1024 x 768, RW < W: e = 102, f = 5, n = 20: 384 rows of 20 draws.
        TFixedSeed seed{5};
        uint64_t draws = RandomDrawCount();
        Frame(31, 1024, 768, 37);
        EXPECT_EQ(RandomDrawCount() - draws, 384u * 20u);
        draws = RandomDrawCount();
        Frame(33, 1024, 768, 37);
        // The columns: e = 76, f = 3, n = 25, s = 0, 1, ..., 1023.
        EXPECT_EQ(RandomDrawCount() - draws, 1024u * 25u);
        draws = RandomDrawCount();
        TRegionRef full = Frame(32, 1024, 768, 100);
        EXPECT_EQ(RandomDrawCount(), draws) << "at the end: no tiles, no draws";
        EXPECT_EQ(*full, TRegion::FromRect(0, 0, 1024, 769));
    }
    // Replayed tile by tile, each tile and each step's strip a rectangle of
    // its own: all four directions, with tiles 2, 3, 5 and 9 deep.
    for (int effect : {31, 32, 33, 34})
        for (auto [W, H] : {std::pair{300, 20}, std::pair{640, 150}, std::pair{97, 1000}, std::pair{1920, 300}})
            for (int p : {10, 40, 77}) {
                const bool across = effect >= 33; // the columns: rows with x and y exchanged
                const int32_t w = across ? H : W, h = across ? W : H;
                TFrameMetrics m = FrameMetrics(W, H, uint8_t(p), 4);
                const int32_t X = across ? m.RH : m.RW;
                TFixedSeed seed{uint32_t(77 + p)};
                TRegionRef r = Frame(effect, W, H, uint8_t(p));
                TRandomReplay g{uint32_t(77 + p)};
                const int32_t e = X < w ? w / 10 : 0, f = std::max(e / 20, 2), n = e / f, q = ((3 * e) / f) / 4;
                const bool fromRight = effect == 31 || effect == 33;
                std::vector<TRect> want;
                auto add = [&](TRect t) { want.push_back(across ? TRect{t.Top, t.Left, t.Bottom, t.Right} : t); };
                for (int32_t s = 0; s < h; s += f / 2) {
                    add(fromRight ? TRect{w - X, s, w, s + f} : TRect{0, s, X, s + f});
                    for (int32_t i = n; i >= 1; --i) {
                        int32_t d = g.Next(i);
                        if (i <= q ? d <= 1 : d == 0)
                            add(fromRight ? TRect{w - X - i * f, s, w - X - i * f + f, s + f}
                                          : TRect{X + (i - 1) * f, s, X + i * f, s + f});
                    }
                }
                ASSERT_TRUE(r.has_value());
                EXPECT_EQ(*r, TRegion::FromRects(want)) << effect << " " << W << "x" << H << " at " << p;
            }
}

TEST(TileRegion, OneDrawPerGridPoint)
{
    TFixedSeed seed{3};
    uint64_t draws = RandomDrawCount();
    Frame(35, 1024, 768, 37); // d = 18: 57 x 43 points
    EXPECT_EQ(RandomDrawCount() - draws, 57u * 43u);
    draws = RandomDrawCount();
    EXPECT_FALSE(Frame(35, 1024, 768, 0).has_value()) << "nothing chosen: no region";
    EXPECT_EQ(RandomDrawCount() - draws, uint64_t(((1024 + 14) / 15) * ((768 + 14) / 15)));

    // Replayed on a small target: x outer, y inner.
    const int32_t W = 70, H = 45;
    const uint8_t P = 55;
    SetRandSeed(31);
    TRegionRef r = Frame(35, W, H, P);
    TRandomReplay g{31};
    const int32_t d = std::max(std::min(W, H) / 50 + P / 10, 1);
    std::vector<TRect> want;
    for (int32_t x = 0; x < W; x += d)
        for (int32_t y = 0; y < H; y += d)
            if (g.Next(100) < P)
                want.push_back({x - d, y - d, x + d, y + d});
    EXPECT_EQ(*r, TRegion::FromRects(want));
}

TEST(TriangleRegions, PinwheelCoversAllAtTheEnd)
{
    TRegionRef r = Frame(29, 1024, 768, 100);
    EXPECT_EQ(*r, TRegion::FromRect(0, 0, 1024, 768));
    r = Frame(29, 1024, 768, 0);
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(r->Empty()) << "four flat triangles: a region, but empty";
}

TEST(TriangleRegions, TilesAtHalfwayCoverTheTopLeftHalfOfEachCell)
{
    const int32_t W = 1000, H = 500;
    TFrameMetrics m = FrameMetrics(W, H, 50, 4);
    ASSERT_EQ(m.RW, W / 2);
    TRegionRef r = Frame(30, W, H, 50);
    const int32_t tw = m.RW / 5, th = MulDiv(tw, H, W); // 100 x 50: the whole cell
    EXPECT_TRUE(RegionIs(*r, W, H, [&](int32_t x, int32_t y) {
        int32_t cx = x % 100, cy = y % 50;
        // Centre strictly left of the diagonal from (tw, 0) to (0, th).
        return (2 * cx + 1) * th + (2 * cy + 1) * tw < 2 * tw * th;
    }));
}

// The tiles are built from one triangle's spans, moved and joined along
// each row of cells: the pixels must be those of the hundred triangles
// filled one by one, whether the triangles overlap their neighbours or not.
TEST(TriangleRegions, TilesAreTheHundredTrianglesFilledOneByOne)
{
    for (auto [w, h] : {std::pair{1000, 500}, std::pair{203, 97}, std::pair{90, 160}})
        for (int p : {0, 3, 37, 52, 77, 96}) {
            TFrameMetrics m = FrameMetrics(w, h, uint8_t(p), 4);
            const int32_t tw = m.RW / 5, th = MulDiv(tw, h, w);
            TRegion want;
            for (int32_t i = 0; i <= 9; ++i)
                for (int32_t j = 0; j <= 9; ++j) {
                    int32_t x0 = (j * w) / 10, y0 = (i * h) / 10;
                    const TPoint t[] = {{x0, y0}, {x0 + tw, y0}, {x0, y0 + th}, {x0, y0}};
                    want.Union(TRegion::FromPolygon(t, 4));
                }
            TRegionRef got = Frame(30, w, h, uint8_t(p));
            ASSERT_TRUE(got.has_value()) << "a region even when every triangle is flat";
            EXPECT_EQ(*got, want) << w << "x" << h << " at " << p;
        }
}

// The fast builder and the joining one give the same pixels and make the
// same draws, for every region effect.
class FastRegion : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(FastRegion, MatchesJoiningOneByOne)
{
    auto [effect, p] = GetParam();
    for (auto [w, h] : {std::pair{160, 120}, std::pair{97, 203}}) {
        SetRandSeed(uint32_t(effect * 1000 + p));
        TRegionRef fast = Frame(effect, w, h, uint8_t(p), TRegionMethod::Fast);
        uint32_t fastSeed = RandSeed();
        SetRandSeed(uint32_t(effect * 1000 + p));
        TRegionRef slow = Frame(effect, w, h, uint8_t(p), TRegionMethod::Joining);
        EXPECT_EQ(RandSeed(), fastSeed) << "the same draws";
        ASSERT_EQ(fast.has_value(), slow.has_value());
        if (fast) {
            EXPECT_EQ(*fast, *slow) << w << "x" << h;
        }
    }
}

// Two strip regions intersected as one list of rectangles, against the
// two joined one by one and intersected: every pair of kinds at every few
// steps of progress, and effect 26's pair at every progress, at sizes where
// the strips end on a band, part way through one and past the picture, and
// with the snap that makes a strip jump to the whole side.
TEST(StripIntersection, IsTheIntersectionOfTheTwoStripRegions)
{
    auto check = [](int32_t w, int32_t h, uint16_t step, int p, const TStripKind(&kinds)[4]) {
        TFrameMetrics m = FrameMetrics(w, h, uint8_t(p), step);
        const int32_t x = 2 * m.RW, y = 2 * m.RH;
        auto fast = MakeRegionBuilder(TRegionMethod::Fast);
        if (!BuildStripIntersection(*fast, x, y, w, h, m.S, kinds[0], kinds[1], kinds[2], kinds[3]))
            return testing::AssertionFailure() << "strips not in bands";
        TRegionRef got = fast->Result();
        auto a = MakeRegionBuilder(TRegionMethod::Joining), b = MakeRegionBuilder(TRegionMethod::Joining);
        BuildStripRegion(*a, x, y, w, h, m.S, kinds[0], kinds[1]);
        BuildStripRegion(*b, x, y, w, h, m.S, kinds[2], kinds[3]);
        TRegion want = a->Result().value_or(TRegion());
        want.Intersect(b->Result().value_or(TRegion()));
        if (!got || got->Layers().size() > 1 || !(*got == want))
            return testing::AssertionFailure() << w << "x" << h << " step " << step << " at " << p << " kinds "
                                               << int(kinds[0]) << int(kinds[1]) << int(kinds[2]) << int(kinds[3]);
        return testing::AssertionSuccess();
    };
    for (auto [w, h] : {std::pair{160, 120}, std::pair{97, 203}, std::pair{203, 97}, std::pair{64, 64}, std::pair{1, 7},
                        std::pair{31, 13}})
        for (uint16_t step : {uint16_t(0), uint16_t(4), uint16_t(17)})
            for (int p = 0; p <= 100; ++p)
                ASSERT_TRUE(
                    check(w, h, step, p,
                          {TStripKind::FromRight, TStripKind::FromRight, TStripKind::FromLeft, TStripKind::FromLeft}));
    for (int k = 0; k < 6 * 6 * 6 * 6; ++k) {
        const TStripKind kinds[4] = {TStripKind(k % 6), TStripKind(k / 6 % 6), TStripKind(k / 36 % 6),
                                     TStripKind(k / 216)};
        for (auto [w, h] : {std::pair{47, 31}, std::pair{30, 52}})
            for (int p : {0, 23, 50, 77, 100})
                ASSERT_TRUE(check(w, h, 4, p, kinds));
    }
}

// Effect 26 draws the same pixels whichever way its region is made.
TEST(WeaveRegion, MatchesJoiningAtScreenSizes)
{
    for (auto [w, h] : {std::pair{640, 360}, std::pair{360, 640}})
        for (int p = 0; p <= 100; p += 4) {
            TFrameMetrics m = FrameMetrics(w, h, uint8_t(p), 4);
            TRegionRef fast = BuildFrameRegion(26, m, TRegionMethod::Fast);
            TRegionRef slow = BuildFrameRegion(26, m, TRegionMethod::Joining);
            ASSERT_TRUE(fast && slow);
            EXPECT_EQ(*fast, *slow) << w << "x" << h << " at " << p;
        }
}

INSTANTIATE_TEST_SUITE_P(Effects, FastRegion,
                         ::testing::Combine(::testing::Range(FirstRegionEffect, LastRegionEffect + 1),
                                            ::testing::Values(0, 4, 37, 52, 96, 100)));
