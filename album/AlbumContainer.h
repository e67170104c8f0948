// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The album container appended to the player's executable:
//
//   [program image][photo 0]...[photo n-1][music][extension][header 284][name][maker][directory 8*n][trailer 8]
//
// The trailer (last 8 bytes) holds the header's absolute offset and the
// signature EE FF EE FF. Every offset is absolute in the program file, so a
// container belongs to the image size it was written for. All integers are
// little-endian; records are decoded field by field, never by casting bytes.
// The extension block (AlbumExtension.h) is optional and found from the
// header backwards; this reader never looks at it, nor at where the photo
// and music blocks lie.
#include "album/Presentation.h"
#include "platform/core/Order.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace lf {
class TStream;

constexpr uint32_t AlbumSignature = 0xFFEEFFEE;
constexpr int AlbumHeaderSize = 284;
constexpr int PhotoEntrySize = 8;
constexpr int AlbumTrailerSize = 8;
constexpr int MusicExtSize = 10;

struct TPhotoEntry {
    uint32_t Offset = 0;
    uint32_t Size = 0; // 0: an entry without a picture
    bool operator==(const TPhotoEntry&) const = default;
};

struct TAlbumHeader {
    uint8_t Reserved = 0;
    uint8_t PhotoOrder = 0; // a TOrder code, stored as it came
    uint16_t HeaderValue = 0;
    uint32_t MusicOffset = 0;
    uint32_t MusicSize = 0;                    // 0: no music
    std::array<char, MusicExtSize> MusicExt{}; // zero-padded, e.g. ".mid"
    uint8_t EffectCount = 0;
    std::array<uint8_t, 256> EffectList{};
    uint8_t EffectOrder = 0; // a TOrder code, stored as it came
    uint16_t PhotoCount = 0;
    uint16_t Padding = 0;
    bool operator==(const TAlbumHeader&) const = default;
};

struct TAlbumTrailer {
    uint32_t HeaderOffset = 0;
    uint32_t Signature = 0;
};

// MusicExt up to its first zero byte (at most 10 characters).
std::string MusicExtText(const TAlbumHeader& header);
// Whether Ext can name the music's file: "." and 1 to 8 ASCII letters or
// digits. Anything else (a separator, a control character, a dot alone)
// names no file of the album's: its music is not written out.
bool IsMusicExt(const std::string& ext);
void SetMusicExt(TAlbumHeader& header, const std::string& ext);

TAlbumHeader DecodeHeader(const uint8_t* bytes /* 284 */);
void EncodeHeader(const TAlbumHeader& header, uint8_t* bytes /* 284 */);
TPhotoEntry DecodePhotoEntry(const uint8_t* bytes /* 8 */);
void EncodePhotoEntry(const TPhotoEntry& entry, uint8_t* bytes /* 8 */);

// What the container reader finds in a program file.
struct TAlbumContainer {
    bool Valid = false; // only the trailer's signature decides
    TAlbumTrailer Trailer;
    TAlbumHeader Header; // all zero for an invalid album
    std::string GeneratorName;
    std::string GeneratorMaker;
    std::vector<TPhotoEntry> Photos; // PhotoCount entries; empty when invalid
};

// Reads trailer, header, the two texts and the directory, in that order.
// A file without the signature (or under 8 bytes) gives an invalid album and
// no error. A header or directory cut short by the end of the file reads the
// missing bytes as zero. A text (or its length) cut short raises EReadError
// ("Stream read error"); no buffer is sized by a length before it is known
// that the file holds that many bytes.
TAlbumContainer ReadAlbumContainer(TStream& stream);

// The bytes that follow the music block: the extension block for
// Presentation (none for the default), then header, both texts, directory
// and trailer, given the absolute offset at which the header will stand.
std::vector<uint8_t> EncodeAlbumTail(const TAlbumHeader& header, const std::string& generatorName,
                                     const std::string& generatorMaker, const std::vector<TPhotoEntry>& photos,
                                     uint32_t headerOffset, const TPresentation& presentation = {});

} // namespace lf
