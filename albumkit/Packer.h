// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Packing: the photos made ready in parallel, then the player, the photos,
// the music and the album's tail written into a temporary file that is
// renamed into place.
#include "albumkit/PackOptions.h"

namespace lf::pack {

// Raises EPackError (or a stream error) on any refusal or failure, and
// EPackCancelled when cancelled, leaving no output behind. It prints
// nothing: what there is to say goes to the options' listener.
void Pack(TPackOptions options);

} // namespace lf::pack
