// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tests' checksum of a frame: the blue, green and red bytes of every
// pixel, row by row, each xored into a 64-bit sum that is then multiplied
// by 1099511628211. The multiplier is FNV's 64-bit prime, but the sum
// starts from 1469598103934665603, not from FNV-1a's offset basis
// (14695981039346656037, one digit longer): this is not FNV-1a, and its
// values match no FNV-1a implementation's. The frame checksum table
// (tests/effects/FrameChecksums.h) holds these values, so neither number
// changes but with that table.
#include "platform/raster/Bitmap.h"

#include <cstdint>

namespace lf::test {

inline uint64_t FrameChecksum(const TBitmap& frame)
{
    uint64_t sum = 1469598103934665603ull;
    for (int32_t y = 0; y < frame.Height(); ++y)
        for (int32_t x = 0; x < frame.Width(); ++x)
            for (int shift : {0, 8, 16}) {
                sum ^= (frame.Pixel(x, y) >> shift) & 0xFF;
                sum *= 1099511628211ull;
            }
    return sum;
}

} // namespace lf::test
