// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Slides: what one step of the photo order puts on the screen. Where an
// album pairs photos (TPresentation::PairedWithNext) and the view is
// landscape, a marked photo and the next one make one slide, side by side;
// every other photo is a slide alone. The photo order then steps from slide
// to slide.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lf {

// Photos are indices in directory order: one photo alone, or two side by
// side (First on the left, Second on the right).
struct TSlide {
    int32_t First = -1;  // -1: none (an album without photos)
    int32_t Second = -1; // -1: First alone
    bool Paired() const { return Second >= 0; }
    bool operator==(const TSlide&) const = default;
};

// The first photo of every slide of Count photos paired by Marks (shorter:
// the rest are 0). A photo taken as the second of a pair starts none of
// its own, whatever its mark says.
std::vector<int32_t> SlideStarts(const std::vector<uint8_t>& marks, int32_t count);

} // namespace lf
