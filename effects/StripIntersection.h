// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The intersection of two strip regions made directly as one list of
// rectangles, for the woven strips (effect 26): drawing through the two
// lists intersected would work through every band of both on every row.
#include "platform/core/Rect.h"

#include <cstddef>
#include <vector>

namespace lf {

// The intersection of strip region A and strip region B, each given as the
// strips of its rows and of its columns (the columns seen across the
// diagonal, as rows of the transposed target), into Out. False, with Out
// left part made, when the strips are not bands of StripDepth rows laid
// out as the strip builder lays them, or once Out would hold more than
// Limit rectangles.
bool IntersectStripLists(std::vector<TRect>& out, size_t limit, const std::vector<TRect>& rowsA,
                         const std::vector<TRect>& columnsA, const std::vector<TRect>& rowsB,
                         const std::vector<TRect>& columnsB);

} // namespace lf
