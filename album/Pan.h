// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The gentle motion: a slow pan across a slide fitted a little larger than
// the view, while it rests. All of it follows from the sizes, the photo's
// place in the slide, its centre of interest and the time the slide has
// rested: no clock here, so any moment of a pan can be drawn in a test.
//
//   - The slide is fitted into a view MotionMarginPercent larger each way
//     (MotionSlideSize); the view shows a part of it, its top left corner
//     at the pan's offset, whole pixels only (a plain copy, no resampling).
//   - Along each axis the offset may run from 0 to the slide's excess, but
//     only where the view keeps the centre of interest inside it, at least
//     a tenth of the view from its edges. The pan ends where the view is as
//     nearly centred on the interest as that allows, and starts at the far
//     end of the allowed run: it moves towards the interest.
//   - The offset moves one pixel along the longer run every MsPerPixel of
//     rest, the shorter run in step, and stops at the end.
#include "album/Presentation.h"
#include "platform/core/Rect.h"

#include <cstdint>

namespace lf {

constexpr int32_t MotionMarginPercent = 6;
// One pixel of the pan per this many milliseconds of rest.
constexpr int32_t MotionMsPerPixel = 200;

struct TPanPoint {
    int32_t X = 0, Y = 0;
    bool operator==(const TPanPoint&) const = default;
};

// The size a slide is fitted to for a view of Width x Height.
TPanPoint MotionSlideSize(int32_t width, int32_t height);

struct TPan {
    TPanPoint From, To;
    bool operator==(const TPan&) const = default;
};

// The pan of a view of ViewWidth x ViewHeight over a slide of SlideWidth x
// SlideHeight whose photo lies at PhotoRect (slide pixels) with its centre
// of interest at Interest.
TPan PlanPan(int32_t slideWidth, int32_t slideHeight, int32_t viewWidth, int32_t viewHeight, const TRect& photoRect,
             TInterest interest);

// Where the view's corner is after RestMs of rest.
TPanPoint PanOffset(const TPan& pan, int32_t restMs);

} // namespace lf
