// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The canvas's scaled and mirrored copy (inside platform/raster only; the
// scaling rule is in Canvas.h).
#include "platform/core/Rect.h"
#include "platform/raster/Region.h"

#include <cstdint>
#include <cstdlib>

namespace lf {

class TBitmap;

namespace canvas {

// Along one axis: the pixels that an extent covers, and which source pixel
// the destination pixel P takes.
struct TAxis {
    int64_t Origin, Extent, SourceOrigin, SourceExtent;
    int64_t Low() const { return Extent > 0 ? Origin : Origin + Extent + 1; }
    int64_t High() const { return Low() + std::llabs(Extent); }
    int64_t Map(int64_t p) const
    {
        int64_t k = Extent > 0 ? p - Origin : Origin - p;
        int64_t k2 = (2 * k + 1) * std::llabs(SourceExtent) / (2 * std::llabs(Extent));
        return SourceExtent > 0 ? SourceOrigin + k2 : SourceOrigin - k2;
    }
};

// Copies onto Area of Target (cut to it already, and inside the extents of
// AX and AY), through Clip when given, the source pixel that each
// destination pixel takes; pixels whose source pixel lies outside Source
// are left as they are. Source is not Target (the canvas copies a bitmap
// scaled onto itself from a copy of it).
void StretchCopy(TBitmap& target, const TRegion* clip, const TRect& area, const TBitmap& source, const TAxis& ax,
                 const TAxis& ay);

} // namespace canvas

} // namespace lf
