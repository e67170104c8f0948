// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the packer reads and changes in a JPEG file without decoding it: the
// frame size, the EXIF orientation and date, and the metadata segments.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lf::pack {

using TBytes = std::vector<uint8_t>;

// The tags the packer uses from an EXIF (TIFF) block.
struct TExifTags {
    int Orientation = 0;          // 0 when absent
    std::string DateTimeOriginal; // "YYYY:MM:DD HH:MM:SS", empty when absent
};

// Reads Exif, with or without the "Exif\0\0" prefix of the APP1 segment.
// Damaged blocks give what could be read before the damage.
TExifTags ReadExif(const uint8_t* data, size_t size);
// Rewrites an Orientation tag in place; false when there is none.
bool SetExifOrientation(uint8_t* data, size_t size, int orientation);

struct TJpegHeader {
    int Width = 0, Height = 0;
    TExifTags Exif; // from the first EXIF APP1 segment
};

// Reads the segments up to the first scan; nothing when the file is not a
// JPEG or its header is cut short or has no frame.
std::optional<TJpegHeader> ReadJpegHeader(const TBytes& jpeg);

// The same picture without metadata: EXIF, XMP, IPTC, maker and MPF
// segments, comments and whatever follows the end of the image (phones
// append secondary pictures there, with their own EXIF) are left out. Kept:
// every segment the decoder uses, the JFIF header (without its thumbnail),
// the ICC colour profile and Adobe's colour-transform segment. The
// compressed data is copied as it is. Raises EPackError with the reason
// when the file's structure is broken.
TBytes StripJpegMetadata(const TBytes& jpeg);

// Sets every EXIF orientation tag in the file to 1 (upright), in place.
void ResetJpegOrientation(TBytes& jpeg);

} // namespace lf::pack
