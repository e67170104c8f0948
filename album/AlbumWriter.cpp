// SPDX-License-Identifier: GPL-3.0-or-later
#include "album/AlbumWriter.h"

#include "album/AlbumExtension.h"

#include <algorithm>

namespace lf {

// Computes where each block of a new album starts by moving one running position over the blocks
// in file order. Each step goes through a checked addition, and a single refusal gives up the
// whole layout. MakeAlbumHeader then copies the resulting music offset and photo count into a
// header, so it needs the same music size the layout was made with.
std::optional<TAlbumLayout> LayoutAlbum(int64_t imageSize, const std::vector<int64_t>& photoSizes, int64_t musicSize,
                                        const std::string& generatorName, const std::string& generatorMaker,
                                        const TPresentation& presentation)
{
    if (photoSizes.size() > size_t(MaxPhotoCount) || imageSize < 0 || musicSize < 0)
        return std::nullopt;
    // Sums are checked step by step, so no 64-bit sum can overflow either.
    auto grow = [](int64_t& at, int64_t length) {
        // The position never exceeds the limit, so the subtraction stays at zero or above and the
        // test itself cannot overflow.
        if (length < 0 || length > MaxAlbumFileSize - at)
            return false;
        at += length;
        return true;
    };
    TAlbumLayout layout;
    int64_t at = 0;
    if (!grow(at, imageSize))
        return std::nullopt;
    for (int64_t size : photoSizes) {
        // The casts may lose bits for an impossible size, but then the check below fails and the
        // entry is never stored. A photo of size 0 gets the offset of whatever follows it.
        TPhotoEntry entry{uint32_t(at), uint32_t(size)};
        if (!grow(at, size))
            return std::nullopt;
        layout.Photos.push_back(entry);
    }
    layout.MusicOffset = musicSize > 0 ? uint32_t(at) : 0;
    if (!grow(at, musicSize))
        return std::nullopt;
    // Encodes the block just to measure it. The tail must later be encoded from an equal
    // presentation, or the header would not land at HeaderOffset.
    int64_t extensionSize = int64_t(EncodePresentation(presentation).size());
    layout.ExtensionOffset = extensionSize > 0 ? uint32_t(at) : 0;
    if (!grow(at, extensionSize))
        return std::nullopt;
    layout.HeaderOffset = uint32_t(at);
    // The two fours are the texts' length fields. Two photos and empty texts give 284 + 8 + 16 + 8
    // = 316 bytes.
    int64_t tail = AlbumHeaderSize + 4 + 4 + int64_t(photoSizes.size()) * PhotoEntrySize + AlbumTrailerSize;
    if (!grow(at, tail) || !grow(at, int64_t(generatorName.size())) || !grow(at, int64_t(generatorMaker.size())))
        return std::nullopt;
    layout.FileSize = at;
    return layout;
}

TAlbumHeader MakeAlbumHeader(const TAlbumLayout& layout, int64_t musicSize, const std::string& musicExt,
                             uint8_t photoOrder, uint8_t effectOrder, const std::vector<uint8_t>& effects,
                             uint16_t headerValue)
{
    TAlbumHeader h;
    h.PhotoOrder = photoOrder;
    h.HeaderValue = headerValue;
    if (musicSize > 0) {
        h.MusicOffset = layout.MusicOffset;
        h.MusicSize = uint32_t(musicSize);
        SetMusicExt(h, musicExt);
    }
    // EffectCount is one byte, so effects past the 255th are dropped and the last slot of the list
    // stays zero.
    size_t count = std::min(effects.size(), size_t(MaxEffectCount));
    h.EffectCount = uint8_t(count);
    std::copy_n(effects.begin(), count, h.EffectList.begin());
    h.EffectOrder = effectOrder;
    h.PhotoCount = uint16_t(layout.Photos.size());
    return h;
}

} // namespace lf
