// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A region's pixman form, for the raster layer's own drawing code: not for
// use outside platform/raster, whose public headers keep pixman out.
#include "platform/raster/Region.h"

#include <pixman.h>

namespace lf {

// The region's bands (built first when it is deferred). The pointer lives
// as long as the region and is not changed by it until it is next changed.
pixman_region32_t* NativeRegion(const TRegion& region);

} // namespace lf
