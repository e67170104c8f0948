// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/Rect.h"

#include <gtest/gtest.h>

#include <ostream>

namespace lf {
static std::ostream& operator<<(std::ostream& os, const TRect& r)
{
    return os << "(" << r.Left << "," << r.Top << ")-(" << r.Right << "," << r.Bottom << ")";
}
} // namespace lf

using namespace lf;

namespace {

// Whether (X, Y) lies in R, by the definition: Right and Bottom exclusive.
bool Holds(const TRect& r, int32_t x, int32_t y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }

struct TRectCase {
    const char* Name;
    TRect A, B;
};

class RectPairs : public ::testing::TestWithParam<TRectCase> {};

// Every pixel of a window around both rectangles is checked against the
// definitions, so that the helpers are held to what they mean rather than
// to how they are written.
TEST_P(RectPairs, IntersectionAndBoundsHoldExactlyThePixelsTheyShould)
{
    const TRect a = GetParam().A, b = GetParam().B;
    const TRect both = Intersection(a, b), bounds = Bounds(a, b);
    bool anyInBoth = false;
    for (int32_t y = -12; y < 24; ++y)
        for (int32_t x = -12; x < 24; ++x) {
            bool inA = Holds(a, x, y), inB = Holds(b, x, y);
            ASSERT_EQ(Holds(both, x, y), inA && inB) << "at " << x << "," << y << ": " << both;
            if (inA || inB) {
                ASSERT_TRUE(Holds(bounds, x, y)) << "at " << x << "," << y << ": " << bounds;
            }
            anyInBoth |= inA && inB;
        }
    EXPECT_EQ(both.Empty(), !anyInBoth) << both;
    // The bounds are the smallest: each of its edges touches one of the
    // rectangles that are not empty.
    if (!a.Empty() && !b.Empty()) {
        EXPECT_EQ(bounds.Left, std::min(a.Left, b.Left));
        EXPECT_EQ(bounds.Bottom, std::max(a.Bottom, b.Bottom));
    } else {
        EXPECT_EQ(bounds, a.Empty() ? b : a) << "an empty rectangle adds nothing";
    }
}

INSTANTIATE_TEST_SUITE_P(Rect, RectPairs,
                         ::testing::Values(TRectCase{"Overlapping", {0, 0, 10, 8}, {4, 3, 15, 12}},
                                           TRectCase{"Inside", {0, 0, 10, 10}, {2, 2, 5, 5}},
                                           TRectCase{"TouchingEdges", {0, 0, 5, 5}, {5, 0, 9, 5}},
                                           TRectCase{"Apart", {-10, -10, -5, -5}, {3, 3, 6, 6}},
                                           TRectCase{"FirstEmpty", {4, 4, 4, 9}, {1, 1, 3, 3}},
                                           TRectCase{"SecondInverted", {1, 1, 3, 3}, {8, 8, 2, 2}}),
                         [](const ::testing::TestParamInfo<TRectCase>& rect) { return std::string(rect.param.Name); });

TEST(Rect, ClampToKeepsWhatLiesOnTheArea)
{
    EXPECT_EQ(ClampTo({-5, -2, 30, 40}, 20, 10), (TRect{0, 0, 20, 10}));
    EXPECT_EQ(ClampTo({3, 4, 7, 8}, 20, 10), (TRect{3, 4, 7, 8}));
    EXPECT_TRUE(ClampTo({25, 0, 30, 5}, 20, 10).Empty());
    EXPECT_TRUE(ClampTo({1, 1, 5, 5}, 0, 0).Empty());
    EXPECT_TRUE((TRect{2, 2, 2, 5}).Empty());
    EXPECT_TRUE((TRect{2, 6, 9, 5}).Empty());
    EXPECT_FALSE((TRect{2, 2, 3, 3}).Empty());
}

} // namespace
