// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the maker stores besides the photos: the show's choices, the music
// and how photos are made ready. A plain record that every pane edits.
#include "album/Presentation.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lf::maker {

struct TMakerOptions {
    std::vector<uint8_t> Effects;            // in the order the show takes them
    uint8_t PhotoOrder = 1, EffectOrder = 1; // TOrder codes: 0 random, 1 forward, 2 backward
    bool Shuffle = false;                    // the random photo order as a fair shuffle
    std::string Music;                       // a sound file; empty: MusicAlbum's, else none
    std::string MusicAlbum;                  // the opened album whose music is kept
    int MaxWidth = 0, MaxHeight = 0;         // 0: keep the size
    int Quality = 90;
    bool KeepMetadata = false;
    // The captions come from each photo when saving (a stored photo keeps
    // its own); Text only comes from an opened album.
    TBackdrop Backdrop = TBackdrop::Black;
    TCaptionKind Caption = TCaptionKind::None;
    // Portrait pairs (chosen when saving), every monitor its own photo, the
    // slow pan.
    bool Pairs = false, EveryScreen = false, Motion = false;
    bool operator==(const TMakerOptions&) const = default;
};

// 1-35, forward, forward: what a new album starts with.
TMakerOptions DefaultOptions();

} // namespace lf::maker
