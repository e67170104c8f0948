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

// What the earlier frames of a transition left on the target. Revealed: the
// pixels known to hold the picture's own pixel at the same place (drawn in
// place by an earlier frame, and not drawn over by a moved copy since).
// Drawn: what the last frame drew, the area a surface has to show anew.
struct TFrameHistory {
    TRegion Revealed;
    TRegion Drawn;
    // Revealed is held across the diagonal (x for y), for the effects whose
    // regions are columns.
    bool Across = false;
    void Clear() { *this = {}; }
};

// The same frame as above, pixel for pixel, drawn over the frames History
// remembers: an in-place copy or a region draws only the part of it that
// Revealed lacks, so a transition writes each pixel about once. History
// must tell the truth about the target: cleared when the picture changes or
// anything else drew there. A clip set before the frame gives the frame
// above, and History is cleared (Drawn: the whole target).
void DrawFrame(TCanvas& canvas, TBitmap& picture, int effect, const TFrameMetrics& m, TFrameHistory& history);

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
