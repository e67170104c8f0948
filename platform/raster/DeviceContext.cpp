// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/raster/DeviceContext.h"

#include "platform/raster/Canvas.h"

namespace lf {

// Counts the call first, then has the bitmap's own canvas draw Source there.
void TMemoryDC::CopyBitmap(int32_t x, int32_t y, const TBitmap& source)
{
    ++FCopyCount;
    FBitmap.Canvas().Draw(x, y, source);
}

} // namespace lf
