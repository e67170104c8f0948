// SPDX-License-Identifier: GPL-3.0-or-later
// The damage of a Wayland surface: the rectangles it is told as cover
// exactly the pixels added, once each, in bands.
#include "platform/wayland/Damage.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace lf;

namespace {

// Checks which rectangles a TDamage reports after a series of Add calls. ForEach hands them over
// and they are kept in that order, and both tests judge the resulting list. The first compares it
// with lists written by hand; the second counts the pixels it covers and compares them with a grid
// painted from the same random rectangles.
std::vector<TRect> RectsOf(const TDamage& damage)
{
    std::vector<TRect> rects;
    damage.ForEach([&](const TRect& r) { rects.push_back(r); });
    return rects;
}

struct TDamageCase {
    const char* Name;
    std::vector<TRect> Added, Expected;
};

} // namespace

namespace lf {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// TRect; a failed comparison then prints the edges.
static void PrintTo(const TRect& r, std::ostream* out)
{
    *out << r.Left << "," << r.Top << "-" << r.Right << "," << r.Bottom;
}
} // namespace lf

TEST(WaylandDamage, JoinsWhatTouchesAndSplitsWhatOverlapsIntoBands)
{
    // Vectors are compared, so order counts too. In "overlapping" the edges at 2 and 4 cut the
    // union into three bands: rows 0-1 span 0 to 4, rows 2-3 span 0 to 6, rows 4-5 span 2 to 6.
    const TDamageCase cases[] = {
        {"one", {{1, 2, 5, 4}}, {{1, 2, 5, 4}}},
        {"twice", {{1, 2, 5, 4}, {1, 2, 5, 4}}, {{1, 2, 5, 4}}},
        {"inside", {{0, 0, 8, 8}, {2, 2, 4, 4}}, {{0, 0, 8, 8}}},
        {"side by side", {{0, 0, 2, 2}, {2, 0, 4, 2}}, {{0, 0, 4, 2}}},
        {"one above the other", {{0, 2, 4, 5}, {0, 0, 4, 2}}, {{0, 0, 4, 5}}},
        {"apart in a band", {{5, 0, 7, 2}, {0, 0, 2, 2}}, {{0, 0, 2, 2}, {5, 0, 7, 2}}},
        {"overlapping", {{0, 0, 4, 4}, {2, 2, 6, 6}}, {{0, 0, 4, 2}, {0, 2, 6, 4}, {2, 4, 6, 6}}},
        {"a gap filled", {{0, 0, 4, 1}, {0, 3, 4, 4}, {1, 0, 2, 4}}, {{0, 0, 4, 1}, {1, 1, 2, 3}, {0, 3, 4, 4}}},
        {"empty ones", {{3, 3, 3, 9}, {0, 0, 2, 2}, {5, 5, 1, 1}}, {{0, 0, 2, 2}}},
    };
    for (const TDamageCase& c : cases) {
        TDamage damage;
        for (const TRect& r : c.Added)
            damage.Add(r);
        EXPECT_EQ(RectsOf(damage), c.Expected) << c.Name;
    }
    TDamage cleared({0, 0, 4, 4});
    cleared.Clear();
    EXPECT_TRUE(cleared.Empty());
    EXPECT_TRUE(RectsOf(cleared).empty());
}

// Against a model of the pixels: random rectangles on a small surface.
TEST(WaylandDamage, CoversExactlyThePixelsAddedOnceEach)
{
    constexpr int W = 24, H = 16;
    std::mt19937 random(20240601);
    // Both bounds are inclusive, so W and H can come out; as exclusive right and bottom edges they
    // still stay on the surface.
    std::uniform_int_distribution<int> x(0, W), y(0, H), count(1, 9);
    for (int trial = 0; trial < 300; ++trial) {
        TDamage damage;
        std::vector<int> added(W * H, 0), covered(W * H, 0);
        const int n = count(random);
        for (int i = 0; i < n; ++i) {
            int l = x(random), r = x(random), t = y(random), b = y(random);
            const TRect rect{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
            damage.Add(rect);
            // Set, not counted: a pixel added twice is expected once, while covered counts up, so
            // overlapping output shows as a 2.
            for (int py = rect.Top; py < rect.Bottom; ++py)
                for (int px = rect.Left; px < rect.Right; ++px)
                    added[py * W + px] = 1;
        }
        const std::vector<TRect> rects = RectsOf(damage);
        for (size_t i = 0; i < rects.size(); ++i) {
            const TRect& r = rects[i];
            ASSERT_FALSE(r.Empty()) << "trial " << trial;
            for (int py = r.Top; py < r.Bottom; ++py)
                for (int px = r.Left; px < r.Right; ++px)
                    ++covered[py * W + px];
            // Bands top to bottom; in a band, spans left to right, apart.
            if (i > 0) {
                const TRect& p = rects[i - 1];
                const bool sameBand = p.Top == r.Top && p.Bottom == r.Bottom;
                // Spans of one band must leave a gap, since touching ones belong joined; bands may
                // touch, hence the equality.
                EXPECT_TRUE(sameBand ? p.Right < r.Left : p.Bottom <= r.Top) << "trial " << trial << ", rect " << i;
            }
        }
        ASSERT_EQ(covered, added) << "trial " << trial;
        EXPECT_EQ(damage.Empty(), rects.empty());
    }
}
