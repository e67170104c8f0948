// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small helpers shared by the effects tests.
#include "platform/raster/Bitmap.h"
#include "platform/raster/Region.h"
#include "tests/support/CanvasLockProbe.h"
#include "tests/support/RandomReplay.h"
#include "tests/support/TestPicture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>

namespace lf::test {

// Compares two bitmaps; on a mismatch names the first differing pixel.
inline ::testing::AssertionResult SamePixels(const TBitmap& got, const TBitmap& want)
{
    if (got.Width() != want.Width() || got.Height() != want.Height())
        return ::testing::AssertionFailure() << "sizes differ";
    for (int32_t y = 0; y < got.Height(); ++y)
        for (int32_t x = 0; x < got.Width(); ++x)
            if (got.Pixel(x, y) != want.Pixel(x, y))
                return ::testing::AssertionFailure() << "first difference at (" << x << ", " << y << "): got "
                                                     << std::hex << got.Pixel(x, y) << ", want " << want.Pixel(x, y);
    return ::testing::AssertionSuccess();
}

// Compares a region with a predicate over the pixels of (0, 0, W, H).
inline ::testing::AssertionResult RegionIs(const TRegion& region, int32_t w, int32_t h,
                                           const std::function<bool(int32_t, int32_t)>& inside)
{
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (region.Contains(x, y) != inside(x, y))
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << (inside(x, y) ? "missing" : "extra");
    return ::testing::AssertionSuccess();
}

} // namespace lf::test
