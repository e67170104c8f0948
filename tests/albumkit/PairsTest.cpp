// SPDX-License-Identifier: GPL-3.0-or-later
// The portrait pairs rule, case by case: neighbours in the photo order,
// both portraits, within a day when both dates are known.
#include "albumkit/Pairs.h"

#include <gtest/gtest.h>

using namespace lf::pack;

namespace {

// Runs ChoosePairs over a table of photo lists and DateSeconds over fixed date strings. Every
// table row reaches FollowTheRule as its parameter, and the whole returned vector must equal Want.
// A 1 in Want stands at the first photo of a pair and a 0 at the others; when nothing pairs, Want
// is empty rather than a row of zeros.
const TPairFacts P{3, 4}, L{4, 3}, Square{4, 4};
TPairFacts Taken(TPairFacts p, const char* date)
{
    p.Date = date;
    return p;
}

struct TCase {
    const char* Name;
    std::vector<TPairFacts> Photos;
    std::vector<uint8_t> Want;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of TCase;
// without it a failure would show the parameter as raw bytes.
void PrintTo(const TCase& c, std::ostream* os) { *os << c.Name; }

class PortraitPairs : public testing::TestWithParam<TCase> {};

TEST_P(PortraitPairs, FollowTheRule) { EXPECT_EQ(ChoosePairs(GetParam().Photos), GetParam().Want); }

// The limit is inclusive: 86400 seconds apart still pairs, 86401 does not. From 23:00:00 on 29
// February to 22:59:59 on 1 March is 86399.
INSTANTIATE_TEST_SUITE_P(
    Table, PortraitPairs,
    testing::Values(
        TCase{"two portraits, no dates", {P, P}, {1, 0}},
        TCase{"three portraits: the third alone", {P, P, P}, {1, 0, 0}},
        TCase{"four portraits: two pairs", {P, P, P, P}, {1, 0, 1, 0}}, TCase{"a landscape between", {P, L, P}, {}},
        TCase{"a landscape first", {L, P, P, L, P}, {0, 1, 0, 0, 0}},
        TCase{"square is no portrait", {Square, P, P}, {0, 1, 0}},
        TCase{"unknown size is no portrait", {TPairFacts{}, P}, {}}, TCase{"a lone portrait", {P}, {}},
        TCase{"no photos", {}, {}},
        TCase{"within a day", {Taken(P, "2024:05:06 07:08:09"), Taken(P, "2024:05:07 07:08:09")}, {1, 0}},
        TCase{"a second over a day", {Taken(P, "2024:05:06 07:08:09"), Taken(P, "2024:05:07 07:08:10")}, {}},
        TCase{"over a day, in either order", {Taken(P, "2024:05:08 00:00:00"), Taken(P, "2024:05:06 00:00:00")}, {}},
        TCase{"across a leap day's month end",
              {Taken(P, "2024:02:29 23:00:00"), Taken(P, "2024:03:01 22:59:59")},
              {1, 0}},
        TCase{"a stored caption's dashes", {Taken(P, "2023-12-31 23:00:00"), Taken(P, "2024:01:01 01:00:00")}, {1, 0}},
        TCase{"one date unknown: next in order", {Taken(P, "2024:05:06 07:08:09"), P}, {1, 0}},
        TCase{
            "a clock never set is no date", {Taken(P, "0000:00:00 00:00:00"), Taken(P, "2024:05:06 07:08:09")}, {1, 0}},
        TCase{"over a day, then the next pairs",
              {Taken(P, "2024:01:01 00:00:00"), Taken(P, "2024:06:01 00:00:00"), Taken(P, "2024:06:01 12:00:00")},
              {0, 1, 0}}));

TEST(PairDates, CountSecondsOfTheCivilCalendar)
{
    EXPECT_EQ(DateSeconds("1970:01:01 00:00:00"), 0);
    // 10957 days up to 2000, then 31 and 29, make 11017 days; times 86400, plus one second, gives
    // 951868801.
    EXPECT_EQ(DateSeconds("2000-03-01 00:00:01"), 951868801);
    EXPECT_EQ(DateSeconds("2024:13:01 00:00:00"), -1);
    EXPECT_EQ(DateSeconds("2024:05:06"), -1);
    // Dashes or colons may separate the date, but not one of each.
    EXPECT_EQ(DateSeconds("2024:05-06 07:08:09"), -1);
}

} // namespace
