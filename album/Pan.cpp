// SPDX-License-Identifier: GPL-3.0-or-later
#include "album/Pan.h"

#include <algorithm>
#include <cstdlib>

namespace lf {

namespace {

// One axis: the view of View pixels over a slide of Slide, the interest at
// pixel At; the run the offset takes, from its first value to its last.
void PlanAxis(int32_t slide, int32_t view, int32_t at, int32_t& from, int32_t& to)
{
    const int32_t excess = std::max(slide - view, 0);
    const int32_t keep = view / 10; // the interest stays this far inside
    // Never low > high: the two bounds are 2 keep < view apart before the
    // clamp, which keeps their order.
    const int32_t low = std::clamp(at + keep - view, 0, excess), high = std::clamp(at - keep, 0, excess);
    to = std::clamp(at - view / 2, low, high);
    from = to - low >= high - to ? low : high;
}

} // namespace

TPanPoint MotionSlideSize(int32_t width, int32_t height)
{
    return {width + width * MotionMarginPercent / 100, height + height * MotionMarginPercent / 100};
}

TPan PlanPan(int32_t slideWidth, int32_t slideHeight, int32_t viewWidth, int32_t viewHeight, const TRect& photoRect,
             TInterest interest)
{
    const int32_t x = photoRect.Left + int32_t(int64_t(photoRect.Width()) * interest.X / 65535);
    const int32_t y = photoRect.Top + int32_t(int64_t(photoRect.Height()) * interest.Y / 65535);
    TPan pan;
    PlanAxis(slideWidth, viewWidth, x, pan.From.X, pan.To.X);
    PlanAxis(slideHeight, viewHeight, y, pan.From.Y, pan.To.Y);
    return pan;
}

TPanPoint PanOffset(const TPan& pan, int32_t restMs)
{
    const int32_t dx = pan.To.X - pan.From.X, dy = pan.To.Y - pan.From.Y;
    const int32_t run = std::max(std::abs(dx), std::abs(dy));
    if (run == 0)
        return pan.From;
    const int32_t moved = std::clamp(restMs / MotionMsPerPixel, 0, run);
    return {pan.From.X + dx * moved / run, pan.From.Y + dy * moved / run};
}

} // namespace lf
