// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The blurred backdrop: the bars around a fitted photo filled with a
// blurred, darkened copy of the same photo scaled to cover the whole view,
// so that a portrait photo on a landscape screen sits on its own colours.
//
// It is drawn once per slide load, into the fitted photo, so it must cost
// little beside the decoding. Nothing is read from the file again: the
// copy is taken from the fitted photo already in the bitmap. The part of it
// that covers the view is averaged down to a small image (about 96 pixels
// across, a few samples per pixel), blurred there by three box passes each
// way (close to a Gaussian), darkened, and stretched back up with bilinear
// filtering into the bars alone. At that size the blur costs next to
// nothing; the stretch writes each bar pixel once.
#include "platform/raster/Bitmap.h"
#include "platform/core/Rect.h"

#include <cstdint>
#include <vector>

namespace lf {

class TBackdropPainter {
public:
    // The small image's longer side, in pixels; the blur's radius is given
    // in its pixels, so the blur looks alike at every view size.
    static constexpr int32_t Cells = 96;
    static constexpr int32_t Radius = 2;
    // Each colour channel is scaled by Dim / 256: dark enough that the
    // photo stands out from its own copy.
    static constexpr uint32_t Dim = 120;

    // Bitmap holds a photo fitted at PhotoRect (inside it); everything
    // outside PhotoRect becomes the backdrop. PhotoRect's pixels are kept.
    void Paint(TBitmap& bitmap, const TRect& photoRect);
    // The same with View (inside Bitmap, PhotoRect inside it) standing for
    // the whole view: only View outside PhotoRect changes (one half of a
    // pair of photos shown side by side).
    void Paint(TBitmap& bitmap, const TRect& photoRect, const TRect& view);

private:
    void Sample(const TBitmap& bitmap, const TRect& photoRect, const TRect& view);
    void Blur();

    TBitmap FSmall;
    // The small image's red, green and blue planes while it is blurred.
    std::vector<int32_t> FPlanes[3], FLine;
};

} // namespace lf
