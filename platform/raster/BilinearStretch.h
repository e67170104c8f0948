// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A smooth enlargement for backgrounds: a small bitmap stretched over a
// large area with bilinear filtering, written only where it is wanted.
#include "platform/core/Rect.h"

#include <cstdint>
#include <span>

namespace lf {

class TBitmap;

// Draws Source stretched to cover Area of Target (pixel centres map to pixel
// centres; beyond Source's outer pixel centres the edge pixels carry on),
// writing only the parts of Parts that lie inside both Area and Target.
// Takes no canvas lock: the caller owns Target.
void StretchBilinear(TBitmap& target, const TRect& area, const TBitmap& source, std::span<const TRect> parts);

} // namespace lf
