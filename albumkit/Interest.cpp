// SPDX-License-Identifier: GPL-3.0-or-later
#include "albumkit/Interest.h"

#include <vips/vips.h>

#include <algorithm>
#include <cmath>

namespace lf::pack {

namespace {

// Small photos give no measure worth having.
constexpr int MinSide = 16;

class TImageRef {
public:
    ~TImageRef()
    {
        if (FImage)
            g_object_unref(FImage);
    }
    VipsImage** Out() { return &FImage; }
    VipsImage* Get() const { return FImage; }

private:
    VipsImage* FImage = nullptr;
};

uint16_t Fraction(int at, int size) { return uint16_t(std::clamp(std::lround((at + 0.5) / size * 65535), 0L, 65535L)); }

} // namespace

TInterest FindInterest(const TBytes& jpeg)
{
    // Shrunk on load by the largest power of two (up to 8) that leaves the
    // short side 128 pixels or more: the measure needs no more, and a
    // 24-megapixel photo is read at 750 x 500.
    auto header = ReadJpegHeader(jpeg);
    if (!header)
        return {};
    int shrink = 8;
    while (shrink > 1 && std::min(header->Width, header->Height) / shrink < 128)
        shrink /= 2;
    TImageRef small, cropped;
    int x = 0, y = 0;
    const bool found =
        vips_jpegload_buffer(const_cast<uint8_t*>(jpeg.data()), jpeg.size(), small.Out(), "shrink", shrink, nullptr) ==
            0 &&
        small.Get()->Xsize >= MinSide && small.Get()->Ysize >= MinSide &&
        vips_smartcrop(small.Get(), cropped.Out(), small.Get()->Xsize / 2, small.Get()->Ysize / 2, "interesting",
                       VIPS_INTERESTING_ATTENTION, "attention_x", &x, "attention_y", &y, nullptr) == 0;
    vips_error_clear();
    // Nothing of interest anywhere (a flat or smooth picture) leaves the
    // measure's peak at its first pixel: such a photo is held at its centre.
    if (!found || (x == 0 && y == 0))
        return {};
    return {Fraction(x, small.Get()->Xsize), Fraction(y, small.Get()->Ysize)};
}

} // namespace lf::pack
