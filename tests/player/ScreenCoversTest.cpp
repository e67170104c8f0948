// SPDX-License-Identifier: GPL-3.0-or-later
#include "surfaces/x11/ScreenCovers.h"

#include <gtest/gtest.h>

using namespace lf;

// The show fills the primary monitor; every other monitor's area outside it
// is covered, once, and nothing of the primary.
TEST(ScreenCovers, EveryOtherMonitorLessThePrimary)
{
    struct Case {
        const char* Name;
        // Each rectangle is left, top, right, bottom on the shared desktop, with right and bottom
        // just outside it: neighbours meet at 1920 without overlapping, and a monitor left of or
        // above the origin has negative edges.
        std::vector<TRect> Screens;
        // An index into Screens. One past the end, such as 2 with two screens, means no primary,
        // and then no covers are expected.
        size_t Primary;
        // Order counts, as do the cuts: 1920x1080 around a 1280x720 primary gives the full-width
        // strip below first, then the 640x720 piece on its right.
        std::vector<TRect> Want;
    };
    const TRect hd{0, 0, 1920, 1080};
    const Case cases[] = {
        {"one monitor", {hd}, 0, {}},
        {"side by side", {hd, {1920, 0, 3840, 1080}}, 0, {{1920, 0, 3840, 1080}}},
        {"primary on the right", {{0, 0, 1280, 1024}, {1280, 0, 3200, 1080}}, 1, {{0, 0, 1280, 1024}}},
        {"stacked, primary below", {{0, -900, 1600, 0}, hd}, 1, {{0, -900, 1600, 0}}},
        {"three in a row",
         {{-1920, 0, 0, 1080}, hd, {1920, 0, 3840, 1080}},
         1,
         {{-1920, 0, 0, 1080}, {1920, 0, 3840, 1080}}},
        {"mirrored", {hd, hd}, 0, {}},
        {"two clones of a second monitor",
         {hd, {1920, 0, 3840, 1080}, {1920, 0, 3840, 1080}},
         0,
         {{1920, 0, 3840, 1080}}},
        {"a bigger monitor around the primary",
         {{0, 0, 1280, 720}, {0, 0, 1920, 1080}},
         0,
         {{0, 720, 1920, 1080}, {1280, 0, 1920, 720}}},
        {"overlapping by 100 columns", {hd, {1820, 0, 3740, 1080}}, 0, {{1920, 0, 3740, 1080}}},
        {"a smaller monitor inside another",
         {hd, {1920, 0, 3840, 1080}, {2000, 100, 2640, 580}},
         0,
         {{1920, 0, 3840, 1080}}},
        {"an empty screen is ignored", {hd, {1920, 0, 1920, 1080}}, 0, {}},
        {"no primary", {hd, {1920, 0, 3840, 1080}}, 2, {}},
        {"no screens", {}, 0, {}},
    };
    for (const auto& c : cases) {
        std::vector<TRect> got = ScreenCovers(c.Screens, c.Primary);
        // A wrong count ends the whole test, later cases included, so the loop below never indexes
        // past Want.
        ASSERT_EQ(got.size(), c.Want.size()) << c.Name;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i], c.Want[i]) << c.Name << " cover " << i;
    }
}
