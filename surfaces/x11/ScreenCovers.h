// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The show on a desktop of several monitors: the show window fills the
// primary monitor, and black covers hide every other one for as long as the
// show runs. Monitors may overlap (a mirrored monitor shows the same area as
// the primary), and a cover must never hide the show, so each cover is the
// part of a monitor outside the primary one.
#include "platform/core/Rect.h"

#include <cstddef>
#include <vector>

namespace lf {

// The covers for Screens (in desktop coordinates) when Screens[Primary]
// shows the show: every other screen less the primary's area, as
// rectangles, none inside another; none when Primary is not a screen.
std::vector<TRect> ScreenCovers(const std::vector<TRect>& screens, size_t primary);

} // namespace lf
