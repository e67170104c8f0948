#pragma once
// Packing: the photos made ready in parallel, then the player, the photos,
// the music and the album's tail written into a temporary file that is
// renamed into place.
#include "tools/pack/PackArgs.h"

namespace lf::pack {

// Raises EPackError (or a stream error) on any refusal or failure, leaving
// no output behind.
void Pack(TPackOptions options);

} // namespace lf::pack
