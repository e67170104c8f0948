// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How an album asks its photos to be presented beyond the fitted photo on
// black: chosen when the album is made, stored in the album's extension
// block, honoured by every way of showing it. An album without the block
// presents as the default value does.
#include <cstdint>
#include <string>
#include <vector>

namespace lf {

// What fills the view around a photo whose proportions differ from it.
enum class TBackdrop : uint8_t {
    Black = 0,
    Blur = 1, // a blurred, darkened copy of the photo, filling the view
};

// What the small text in a corner of each photo says.
enum class TCaptionKind : uint8_t {
    None = 0,
    Date = 1, // the date taken; Captions hold "YYYY-MM-DD HH:MM:SS" or ""
    Name = 2, // the source file's name without its extension
    Text = 3, // a text per photo from a caption file
    // The place the photo was taken, from Places (Captions are empty).
    Place = 4,
    // The date taken (Captions, as for Date) and the place (Places), side by side.
    DatePlace = 5,
};

// The point of a photo its framing keeps in view (its centre of interest),
// in 1/65535 of its width and height from its top left corner, of the
// photo as stored (upright). A pan keeps it in view.
struct TInterest {
    uint16_t X = 32768, Y = 32768;
    bool operator==(const TInterest&) const = default;
};

struct TPresentation {
    TBackdrop Backdrop = TBackdrop::Black;
    TCaptionKind Caption = TCaptionKind::None;
    // One per photo in directory order (shorter: the rest have none); a
    // photo with an empty caption shows none.
    std::vector<std::string> Captions{};
    // Place names per photo in directory order ("Lisbon, Portugal"), made
    // when the album was packed from each photo's GPS position and an
    // offline list of cities; no position is ever stored. Shown by the
    // Place and DatePlace captions; an empty one shows none.
    std::vector<std::string> Places{};
    // Per photo in directory order (shorter: the rest are 0): 1 when the
    // photo is shown beside the next one as one slide (two portraits on a
    // landscape screen). The next one is then never itself marked. Only on
    // a landscape view; the browser's slides (TSlide) say what is shown.
    std::vector<uint8_t> PairedWithNext{};
    // The random photo order (the album's or the viewer's setting) as a
    // fair shuffle: every slide once before any repeats, and never the same
    // one twice in a row. Forward and backward stay as they are.
    bool Shuffle = false;
    // Every monitor plays its own photo, instead of one monitor and black.
    bool EveryScreen = false;
    // A slow pan across each photo while it rests.
    bool Motion = false;
    // Per photo in directory order (shorter: the rest are centred).
    std::vector<TInterest> Interest{};
    bool operator==(const TPresentation&) const = default;
};

} // namespace lf
