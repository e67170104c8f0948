// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where each block of a new container goes. A writer lays the blocks out
// back to back behind the program image: photos in directory order, the
// music, the extension block (only for a presentation other than the
// default), then the header, both texts, the directory and the trailer. Every
// stored offset is absolute, so the layout depends on the image's size.
#include "album/AlbumContainer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lf {

constexpr int MaxPhotoCount = 65535;
constexpr int MaxEffectCount = 255;
// The reader treats positions and lengths as signed 32-bit values, so the
// whole file must end at or before this position.
constexpr int64_t MaxAlbumFileSize = 0x7FFFFFFF;

struct TAlbumLayout {
    std::vector<TPhotoEntry> Photos;
    uint32_t MusicOffset = 0;     // 0 when there is no music
    uint32_t ExtensionOffset = 0; // 0 when there is no extension block
    uint32_t HeaderOffset = 0;
    int64_t FileSize = 0; // image and container together
};

// The layout for an image of ImageSize bytes, or nothing when the file would
// grow past MaxAlbumFileSize (or there are more than MaxPhotoCount photos).
std::optional<TAlbumLayout> LayoutAlbum(int64_t imageSize, const std::vector<int64_t>& photoSizes, int64_t musicSize,
                                        const std::string& generatorName, const std::string& generatorMaker,
                                        const TPresentation& presentation = {});

// The header for a layout: offsets, sizes and counts from Layout, the rest as
// given. MusicExt is set only when there is music.
TAlbumHeader MakeAlbumHeader(const TAlbumLayout& layout, int64_t musicSize, const std::string& musicExt,
                             uint8_t photoOrder, uint8_t effectOrder, const std::vector<uint8_t>& effects,
                             uint16_t headerValue);

} // namespace lf
