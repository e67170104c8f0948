// SPDX-License-Identifier: GPL-3.0-or-later
#include "albumkit/Pairs.h"

#include <cstdlib>

namespace lf::pack {

namespace {

// Pairs neighbours in one greedy pass: ChoosePairs tests both shapes, then compares the times
// DateSeconds parses from their dates, counting days with DaysFromCivil.
bool Portrait(const TPairFacts& p) { return p.Width > 0 && p.Height > p.Width; }

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // Years start in March, putting the leap day last: February 2024 counts in 2023.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Days since 1 March: 1 April gives (153 + 2) / 5 = 31.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

} // namespace

int64_t DateSeconds(const std::string& date)
{
    // The fixed length keeps every index below in range.
    if (date.size() != 19)
        return -1;
    auto number = [&](size_t at, size_t digits) -> int64_t {
        int64_t v = 0;
        for (size_t i = at; i < at + digits; ++i) {
            if (date[i] < '0' || date[i] > '9')
                return -1;
            v = v * 10 + (date[i] - '0');
        }
        return v;
    };
    const char sep = date[4];
    if ((sep != ':' && sep != '-') || date[7] != sep || date[10] != ' ' || date[13] != ':' || date[16] != ':')
        return -1;
    const int64_t y = number(0, 4), mo = number(5, 2), d = number(8, 2), h = number(11, 2), mi = number(14, 2),
                  s = number(17, 2);
    // A non-digit made number return -1, which fails these lower bounds; second 60 admits a leap
    // second.
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 60)
        return -1;
    return ((DaysFromCivil(y, mo, d) * 24 + h) * 60 + mi) * 60 + s;
}

std::vector<uint8_t> ChoosePairs(const std::vector<TPairFacts>& photos)
{
    std::vector<uint8_t> pairs(photos.size(), 0);
    bool any = false;
    for (size_t i = 0; i + 1 < photos.size(); ++i) {
        const TPairFacts &a = photos[i], &b = photos[i + 1];
        if (!Portrait(a) || !Portrait(b))
            continue;
        const int64_t ta = DateSeconds(a.Date), tb = DateSeconds(b.Date);
        if (ta >= 0 && tb >= 0 && std::llabs(ta - tb) > PairSeconds)
            continue;
        pairs[i] = 1;
        any = true;
        // With the loop's own step, three portraits of unknown date give 1, 0, 0.
        ++i; // the partner is taken
    }
    // SettleChoices takes a non-empty PairedWithNext as pairs wanted, so all zeros would mislead
    // it.
    if (!any)
        pairs.clear();
    return pairs;
}

} // namespace lf::pack
