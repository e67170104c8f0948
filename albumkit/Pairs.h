// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Portrait pairs, chosen when the album is made: two portraits that follow
// each other in the photo order share a landscape screen, side by side.
// From the first photo on, a photo and the next one pair when both are
// portraits (higher than wide, as stored: upright) and, where both dates
// taken are known, taken within a day of each other; where either date is
// unknown, being next in order is enough. A paired photo's partner pairs
// with no other, and a portrait without a partner is shown alone.
#include <cstdint>
#include <string>
#include <vector>

namespace lf::pack {

// What the rule reads of a photo.
struct TPairFacts {
    int32_t Width = 0, Height = 0; // as stored; 0: unknown, never a portrait
    // Taken, "YYYY:MM:DD HH:MM:SS" (EXIF's) or "YYYY-MM-DD HH:MM:SS" (a
    // stored caption's); anything else is unknown.
    std::string Date{};
    bool operator==(const TPairFacts&) const = default;
};

constexpr int64_t PairSeconds = 24 * 60 * 60; // "within a day", inclusive

// PairedWithNext for Photos in album order: 1 where a photo pairs with
// the next; empty when none does.
std::vector<uint8_t> ChoosePairs(const std::vector<TPairFacts>& photos);

// A date as seconds from 1970-01-01 00:00:00 of the same (unknown) zone,
// or -1 when it is no date.
int64_t DateSeconds(const std::string& date);

} // namespace lf::pack
