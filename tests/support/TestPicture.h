// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The test picture that tests and benchmarks paint into a bitmap: every
// pixel differs from its neighbours and from black, and another seed gives
// other pixels everywhere, so that a pixel copied from the wrong place, or
// not copied at all, shows. (The frame checksum table is taken over seed 21
// of it: the formula changes only with that table.)
#include "platform/raster/Bitmap.h"

#include <cstdint>

namespace lf::test {

inline void Paint(TBitmap& b, uint32_t seed = 1)
{
    for (int32_t y = 0; y < b.Height(); ++y)
        for (int32_t x = 0; x < b.Width(); ++x)
            b.ScanLine(y)[x] = (((seed * 2654435761u) ^ uint32_t(y * 4099 + x * 131 + 7)) & 0xFFFFFF) | 0x010101;
}

} // namespace lf::test
