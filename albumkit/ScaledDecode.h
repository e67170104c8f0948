// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A JPEG decoded at one of libjpeg's reduced scales (n/8) for shrinking:
// the scaling happens in the inverse DCT and costs a fraction of a full
// decode. The decode keeps the show's limits (pixels, memory, scans), so a
// photo the show would refuse costs the packer no more than it would cost
// the show.
#include "albumkit/JpegMeta.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lf::pack {

struct TScaledPicture {
    // Rows of Width * Bands bytes (RGB or grey) in the calling thread's own
    // buffer, reused photo after photo: valid until the thread's next decode.
    uint8_t* Pixels = nullptr;
    std::vector<uint8_t> Icc; // the colour profile, if the photo has one
    int Width = 0, Height = 0, Bands = 0;
    size_t Size() const { return size_t(Width) * size_t(Height) * size_t(Bands); }
};

// The scale, in eighths (1 to 8), at which to decode a photo that is to be
// shrunk by Fit: the smallest that leaves at least a factor of two to the
// resampler, as libvips' own shrink-on-load does, since the DCT's
// truncation alone would let fine patterns alias. 8 is the full size.
unsigned ScaleEighths(double fit);

// Decodes Jpeg at Eighths/8 of its size. Nothing for colour spaces other
// than YCbCr, RGB and grey and for pictures larger than the show would
// decode; raises EPackError naming Path when libjpeg refuses the file, when
// it ends early or when it has more scans than the show decodes.
std::optional<TScaledPicture> DecodeScaled(const TBytes& jpeg, unsigned eighths, const std::string& path);

} // namespace lf::pack
