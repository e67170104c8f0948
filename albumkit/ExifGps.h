// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A photo's GPS position, read from its EXIF block while the packer still
// has the file as given, only to be turned into a place name: the position
// itself is never stored (the metadata goes with the rest).
//
// The EXIF block is a TIFF structure: a byte-order mark ("II" or "MM"),
// 42, the offset of IFD0; each IFD a count of 12-byte entries (tag, type,
// count, the value or its offset). IFD0's tag 0x8825 points at the GPS IFD,
// whose tags 1 to 4 are the latitude's hemisphere ("N" or "S"), the
// latitude (three rationals: degrees, minutes, seconds), the longitude's
// hemisphere ("E" or "W") and the longitude. Everything is bounds-checked:
// the block comes from any file a user adds.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace lf::pack {

struct TGpsPosition {
    double Latitude = 0, Longitude = 0; // degrees, north and east positive
    bool operator==(const TGpsPosition&) const = default;
};

// The position in an EXIF block, with or without the "Exif\0\0" prefix of
// its JPEG segment; nothing unless all four tags are there and valid (a
// hemisphere letter each, three rationals with non-zero denominators, in
// range): a position guessed at would name the wrong place.
std::optional<TGpsPosition> ReadExifGps(const uint8_t* data, size_t size);

// The position of a photo file as given (any format the packer reads, its
// EXIF as libvips finds it); nothing when it has none or cannot be read.
std::optional<TGpsPosition> PhotoGps(const std::string& path);

} // namespace lf::pack
