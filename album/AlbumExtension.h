// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The album's extension block: how the album asks to be presented
// (TPresentation), stored where a player that does not know it never looks.
//
//   ...[music][records][footer 12][header 284][name][maker][directory][trailer 8]
//
// The container reader trusts only the trailer, the header's offset and the
// contiguous tail behind it; it never asks where the photo and music blocks
// end. So the block sits right before the header and is found from there:
//
//   footer:  length u32 (bytes of the records before it)
//            version u8 (of the record framing; 1), three zero bytes
//            magic u32 ("LFXB" as bytes)
//   record:  tag u16, length u32, payload of that length
//
// A reader skips a record whose tag it does not know and ignores payload
// bytes past the fields it knows, so later writers add fields by adding
// records (or bytes at a record's end), never by changing a record. A block
// of another framing version is ignored whole. Records of version 1:
//
//   1 backdrop  u8 TBackdrop
//   2 caption   u8 TCaptionKind
//   3 captions  count u32, then per photo: length u16, that many UTF-8 bytes
//   4 places    count u32, then per photo: length u16, that many UTF-8 bytes
//   5 pairs     count u32, then per photo: u8, 1 = shown beside the next photo
//   6 shuffle   u8, 1 = the random photo order is a fair shuffle
//   7 screens   u8, 1 = every monitor plays its own photo
//   8 motion    u8, 1 = a slow pan while a photo rests
//   9 interest  count u32, then per photo: x u16, y u16 (TInterest)
//
// A record is written only when its value is not the default.
// All integers are little-endian. An album whose presentation is the
// default has no block at all, so it is byte for byte what it always was.
#include "album/Presentation.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lf {
class TStream;
struct TAlbumContainer;

constexpr uint32_t ExtensionMagic = 0x4258464C; // bytes 'L' 'F' 'X' 'B'
constexpr uint8_t ExtensionVersion = 1;
constexpr int ExtensionFooterSize = 12;
// Records larger than this are not read: a caption for each of 65535
// photos stays well below it.
constexpr uint32_t MaxExtensionSize = 16u << 20;
// A caption's bytes at most; longer ones are cut at a character's start.
constexpr size_t MaxCaptionBytes = 200;

// Text fit to be drawn as a caption: invalid UTF-8 becomes U+FFFD, control
// characters go (a tab becomes a space), and it is cut to MaxCaptionBytes
// without splitting a character.
std::string CleanCaption(std::string_view text);

// The whole block, records and footer; empty for the default presentation.
// Captions and places are stored cleaned (CleanCaption); a pair mark on a
// photo that is the second of a pair is dropped, and trailing zero marks.
std::vector<uint8_t> EncodePresentation(const TPresentation& presentation);
// The presentation from the records (the footer excluded), or nothing when
// a record runs past the end. Captions and places come back cleaned, and
// pair marks as the encoder leaves them.
std::optional<TPresentation> DecodePresentation(const uint8_t* records, size_t size);

// The presentation of a valid album read from Stream: looks only at the
// bytes just before the header. A missing, garbled or oversized block gives
// the default; so does a read that fails. Never throws.
TPresentation ReadAlbumExtension(TStream& stream, const TAlbumContainer& album);

} // namespace lf
