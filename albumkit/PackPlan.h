// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A packing run settled before any photo is touched: the player, the
// photos in the album's order, the music, the show's choices and the sizes
// known so far. Plain data, so that a caller or a test can see what a run
// will do before it does it.
#include "album/Presentation.h"
#include "albumkit/Inputs.h"
#include "albumkit/Music.h"
#include "albumkit/PackOptions.h"
#include "albumkit/Photo.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lf::pack {

class TPackListener;

// A run whose album would pass MaxAlbumFileSize is refused with this.
inline constexpr const char* AlbumTooLarge = "the album would be too large: its offsets must stay below 2^31 (2 GiB)";

// The music block the album copies: the whole of a music file given, or
// the block an album input stores.
struct TPlannedMusic {
    std::string Path, Ext;          // Ext as stored, with its dot
    int64_t Offset = 0, Size = 0;   // Size 0: no music
    std::optional<TMusicKind> Kind; // of a file given, by its bytes; none for an album's block
};

struct TPackPlan {
    std::string Output;
    std::string Player; // the program the album is appended to
    int64_t PlayerSize = 0;
    std::vector<TPhotoSource> Photos; // in the album's order
    TPhotoOptions PhotoOptions;
    uint8_t PhotoOrder{}, EffectOrder{}; // order codes (TOrder), or any byte given
    std::vector<uint8_t> Effects;
    // With a caption per photo made; the places, pairs and centres of
    // interest come as the photos are made ready (albumkit/PhotoFacts).
    TPresentation Presentation;
    bool Pairs = false; // portrait pairs are to be chosen
    TPlannedMusic Music;
    uint16_t HeaderValue = 0;
    std::string GeneratorName, GeneratorMaker;
};

// Finds the player, collects the photos and the album inputs, settles what
// Options leave open (the first album input's choices, else
// DefaultAlbumChoices()), makes the captions and checks the music. Reads the
// inputs and writes nothing. Listener hears of the files left out and of
// the captions cut. Raises EPackError on a refusal, AlbumTooLarge among
// them when the sizes known already (the player, the photos of album
// inputs, the music) pass the album's limit: refused before anything is
// written.
TPackPlan PlanPack(TPackOptions options, TPackListener& listener);

} // namespace lf::pack
