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
};

struct TPresentation {
    TBackdrop Backdrop = TBackdrop::Black;
    TCaptionKind Caption = TCaptionKind::None;
    // One per photo in directory order (shorter: the rest have none); a
    // photo with an empty caption shows none.
    std::vector<std::string> Captions;
    bool operator==(const TPresentation&) const = default;
};

} // namespace lf
