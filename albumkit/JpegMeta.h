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

// The same picture without metadata. The segments are walked as libjpeg
// walks them (bytes that are no marker, FF 00 included, are stepped over),
// and only what is known is kept: the frame, the tables (quantisation,
// Huffman, arithmetic), the restart interval, the scans with their
// compressed data as they are, and the ICC colour profile. The JFIF header
// and Adobe's colour-transform segment, which tell the decoder how to read
// the colours, are written anew from what the decoder reads of them (no
// thumbnail, no other field). Everything else goes: EXIF, XMP, IPTC, maker
// notes, comments, any other segment, and whatever follows the end of the
// image (phones append secondary pictures there, with their own EXIF). The
// photo is upright by then, so no orientation is kept either. Stripping
// the result again gives the same bytes. Raises EPackError with the reason
// when the file's structure is broken or it holds a marker the decoder
// would refuse.
TBytes StripJpegMetadata(const TBytes& jpeg);

// Sets every EXIF orientation tag in the file to 1 (upright), in place.
void ResetJpegOrientation(TBytes& jpeg);

} // namespace lf::pack
