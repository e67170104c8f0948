// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The options of a packing run: what the command line and the maker ask of Pack.
#include "album/Presentation.h"
#include "albumkit/Inputs.h"
#include "albumkit/Photo.h"
#include "platform/core/Order.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lf::pack {

class TPackListener;

// The show's choices an album gets where neither its caller nor an album
// input gives them.
struct TAlbumChoices {
    uint8_t PhotoOrder = OrderCode(TOrder::Forward), EffectOrder = OrderCode(TOrder::Forward);
    std::vector<uint8_t> Effects; // every transition, 1 to 35, in turn
    TPresentation Presentation{}; // black around the photo, no caption
};
TAlbumChoices DefaultAlbumChoices();

struct TPackOptions {
    std::string Output, Music, MusicExt;
    // The player's path when the first one is a program (ELF) file that
    // carries no album, then photos, folders and albums.
    std::vector<std::string> Inputs;
    // Not given: the first album input's, else DefaultAlbumChoices().
    std::optional<uint8_t> PhotoOrder, EffectOrder;
    // With PhotoOrder: the random order is a fair shuffle (the
    // presentation's Shuffle). Without: the first album input's.
    bool Shuffle = false;
    std::optional<std::vector<uint8_t>> Effects;
    bool AllowBlankEffects = false;
    uint16_t HeaderValue = 0;
    std::string GeneratorName = "lumenfold-pack", GeneratorMaker = "Lumenfold";
    TInputOptions InputOptions;
    TPhotoOptions Photo;
    // Backdrop, caption kind, every screen and motion; the captions, the
    // places, the pairs and the centres of interest are made when packing
    // (what it holds of them is not used). Not given: the first album
    // input's, else DefaultAlbumChoices().
    std::optional<TPresentation> Presentation;
    // With Presentation: portrait neighbours are chosen as pairs. Without:
    // as the first album input had pairs.
    bool Pairs = false;
    std::string CaptionsFile; // with the Text caption kind only
    // When set, the photos exactly as listed (files and album blocks);
    // Inputs then give only the player, if any. The maker's way in.
    std::optional<std::vector<TPhotoSource>> Photos;
    // Without Music: the album file whose music is copied.
    std::string MusicAlbum;
    // Hears the progress, the notes and the summary; none: a silent run.
    TPackListener* Listener = nullptr;
    // Set from any thread to stop the run; it then raises EPackCancelled
    // and leaves nothing behind.
    const std::atomic<bool>* Cancel = nullptr;
};

} // namespace lf::pack
