// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The frame composer: draws the frame of one progress of a transition
// (DrawFrame), and lays open for the tools and the tests what it draws: the
// rectangles of a band effect's frame, and the mirrored copy of the unfold
// effects.
#include "effects/RegionBuilders.h"
#include "platform/raster/Bitmap.h"
#include "platform/raster/Canvas.h"
#include "platform/core/Rect.h"

#include <vector>

namespace lf {

// Draws the frame of Effect at the progress and sizes of M, from Picture
// onto Canvas, under the canvas's lock (EffectNumbers.h says which numbers
// draw what; others draw nothing).
void DrawFrame(TCanvas& canvas, TBitmap& picture, int effect, const TFrameMetrics& m);

// The effect's name (1 to EffectCount), or nullptr.
const char* EffectName(int effect);

// One rectangle copy, picture R onto target D.
struct TBandCopy {
    TRect D, R;
    bool MirrorHorizontally = false, MirrorVertically = false;
};

// A band effect's frame: the intermediate copies in order, then the final
// D <- R. (For other than band effects: no copies, D = R = the whole target.)
struct TBandFrame {
    std::vector<TBandCopy> Copies;
    TRect D, R;
};
TBandFrame BandFrame(int effect, const TFrameMetrics& m);

// Copies R of Bitmap (cut to the bitmap) onto D of Canvas, mirrored along
// the axes whose flag is set: the mirrored side of D becomes
// (old far edge + 1, old near edge - 1), a negative extent.
void StretchMirrored(TCanvas& canvas, TRect d, TBitmap& bitmap, TRect r, bool mirrorHorizontally,
                     bool mirrorVertically);

} // namespace lf
