// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// JPEG files made on the spot with libjpeg's encoder, for tests and
// benchmarks: every kind of file a camera or an editor writes, from a row
// source, so that even a 24-megapixel photo is encoded without holding it.
#include <cstdint>
#include <functional>
#include <vector>

namespace lf {
class TBitmap;
}

namespace lf::test {

enum class TJpegKind {
    YCbCr, // the usual colour photo
    Gray,  // one component: the luma of the source colours
    Rgb,   // three components without colour transform
    Cmyk,  // Adobe: inverted inks, stored as CMYK
    Ycck,  // Adobe: inverted inks, stored as YCCK
};

struct TJpegOptions {
    int32_t Width = 16, Height = 16;
    TJpegKind Kind = TJpegKind::YCbCr;
    // Luma sampling for YCbCr: 1x1 is 4:4:4, 2x1 4:2:2, 2x2 4:2:0.
    int HSampling = 2, VSampling = 2;
    bool Progressive = false;
    bool Arithmetic = false;
    int RestartRows = 0; // a restart marker every this many MCU rows
    int Quality = 90;
    // Gray only: a progressive script that sends every coefficient alone and
    // then refines it bit by bit (704 scans).
    bool ScanBomb = false;
};

// Fills one row (Width RGB triples) of the picture.
using TRowSource = std::function<void(int32_t y, uint8_t* rgb)>;

std::vector<uint8_t> EncodeJpeg(const TJpegOptions& options, const TRowSource& source);
// The bitmap's size replaces the options' size.
std::vector<uint8_t> EncodeJpeg(TJpegOptions options, const TBitmap& picture);
// One colour all over.
std::vector<uint8_t> EncodeJpeg(const TJpegOptions& options, uint8_t r, uint8_t g, uint8_t b);

// A photo-like picture: smooth light, soft shapes with hard edges, fine
// texture and sensor noise, so that its JPEG has a camera-like size.
void PhotoLikeRow(int32_t width, int32_t height, int32_t y, uint8_t* rgb);

// Luma as the JPEG colour transform computes it, rounded.
uint8_t Luma(uint8_t r, uint8_t g, uint8_t b);

} // namespace lf::test
