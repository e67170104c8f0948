// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The frame region of the triangle tiles (effect 30): a ten by ten grid of
// cells, each with a right triangle in its top-left corner whose legs grow
// with the revealed width.
#include "effects/RegionBuilders.h"

#include <cstdint>

namespace lf {

// The tiles over a W x H target at revealed width RW: in cell (i, j), with
// x0 = j * W / 10 and y0 = i * H / 10, the polygon (x0, y0) (x0 + tw, y0)
// (x0, y0 + th), tw = RW / 5 and th = tw * H / W (rounded as MulDiv). Adds
// an empty piece when the triangles are flat.
void BuildTriangleTiles(TRegionBuilder& out, int32_t w, int32_t h, int32_t rw);

} // namespace lf
