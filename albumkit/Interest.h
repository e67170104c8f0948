// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A photo's centre of interest, for the show's slow pan: the point it
// keeps in view so that faces are not cut. libvips' attention measure
// (the one its "interesting" crop uses: skin tones, saturated colour and
// edges) finds it on the stored photo, decoded at up to an eighth of its
// size.
#include "album/Presentation.h"
#include "albumkit/JpegMeta.h"

namespace lf::pack {

// The centre of interest of a stored photo (a JPEG); the centre when it
// cannot be found (a photo too small, one without anything the measure
// finds, or one libvips cannot read).
TInterest FindInterest(const TBytes& jpeg);

} // namespace lf::pack
