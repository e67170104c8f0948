// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One photo made ready for the album: upright, within the size asked for,
// JPEG, without metadata unless asked to keep it, and decoded once by the
// player's own decoder.
#include "albumkit/JpegMeta.h"

#include <string>

namespace lf::pack {

struct TPhotoOptions {
    int MaxWidth = 0, MaxHeight = 0; // 0: any size
    int Quality = 90;                // for photos that are re-encoded
    bool KeepMetadata = false;
};

// What was done to a photo, for the summary.
enum TPhotoChange : unsigned {
    PhotoKept = 0,           // stored byte for byte
    PhotoStripped = 1 << 0,  // metadata removed
    PhotoTurned = 1 << 1,    // turned upright without re-encoding
    PhotoResized = 1 << 2,   // shrunk to fit, re-encoded
    PhotoReencoded = 1 << 3, // turned upright by re-encoding
    PhotoConverted = 1 << 4, // from another format
};
constexpr int PhotoChangeKinds = 5; // the bits above

struct TPreparedPhoto {
    TBytes Jpeg;
    int64_t InputSize = 0;
    unsigned Changes = PhotoKept;
};

// Starts libvips for the packer's use: one thread per conversion (the
// conversions run in parallel themselves) and no operation cache.
void StartImageLibrary(const char* argv0);

// Releases what libvips keeps for the calling thread; a converting thread
// calls it before it ends.
void EndPhotoThread();

// The EXIF orientation (1 to 8) that shows a photo of Orientation turned
// QuarterTurns more quarters clockwise.
int TurnedOrientation(int orientation, int quarterTurns);

// Why the show could not decode Jpeg (the header and every scan, row by
// row, with the show's own decoder and limits); empty when it can.
std::string ShowDecodeFault(const TBytes& jpeg);

// Raises EPackError naming Path when it is not an image the packer reads,
// when it cannot be converted, or when the player could not decode the
// result. QuarterTurns clockwise are applied after its EXIF orientation.
TPreparedPhoto PreparePhoto(const std::string& path, const TPhotoOptions& options, int quarterTurns = 0);

// A photo stored in an album, turned QuarterTurns clockwise: prepared
// again like a new JPEG (losslessly where its size allows).
TPreparedPhoto TurnStoredPhoto(TPreparedPhoto stored, const std::string& path, const TPhotoOptions& options,
                               int quarterTurns);

} // namespace lf::pack
