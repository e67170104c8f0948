// SPDX-License-Identifier: GPL-3.0-or-later
#include "album/Slides.h"

namespace lf {

// Walks the indices once, stepping over each marked photo's partner: marks 1, 1, 0 over three
// photos give starts 0 and 2.
std::vector<int32_t> SlideStarts(const std::vector<uint8_t>& marks, int32_t count)
{
    std::vector<int32_t> starts;
    for (int32_t i = 0; i < count; ++i) {
        starts.push_back(i);
        if (i + 1 < count && size_t(i) < marks.size() && marks[size_t(i)] != 0)
            ++i;
    }
    return starts;
}

} // namespace lf
