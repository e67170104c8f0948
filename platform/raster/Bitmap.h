// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Bitmaps of the raster layer. Pixels are always held as 32-bit x8r8g8b8
// words in a pixman image; the 24-bit format is a label that callers and
// tests can see. The top byte of a pixel is unused and may hold anything
// (pixman fills write 0xFF there): read colours through Pixel() or mask with
// 0xFFFFFF. One layout for every bitmap lets every copy move whole rows or
// spans of pixels as they are (memcpy, or a masked select; Canvas.h), with
// no conversion.
#include "platform/core/Rect.h"

#include <cstddef>
#include <cstdint>
#include <memory>

typedef union pixman_image pixman_image_t;

namespace lf {

class TCanvas;

// Where a bitmap's pixels live: the heap, unless a store puts them where
// another party reads them in place (memory shared with a display server).
class TPixelStore {
public:
    virtual ~TPixelStore() = default;
    // Zeroed memory of Bytes, or null when there is none.
    virtual void* Allocate(size_t bytes) = 0;
    virtual void Free(void* pixels) = 0;
};

enum class TPixelFormat { pf24bit, pf32bit };

// x8r8g8b8 colour helpers.
constexpr uint32_t RGB(uint8_t r, uint8_t g, uint8_t b) { return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b; }
constexpr uint8_t RedOf(uint32_t c) { return uint8_t(c >> 16); }
constexpr uint8_t GreenOf(uint32_t c) { return uint8_t(c >> 8); }
constexpr uint8_t BlueOf(uint32_t c) { return uint8_t(c); }

class TBitmap {
public:
    TBitmap();
    TBitmap(int32_t width, int32_t height, TPixelFormat format = TPixelFormat::pf24bit);
    ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    bool Empty() const { return FWidth <= 0 || FHeight <= 0; }
    TPixelFormat PixelFormat() const { return FFormat; }
    void SetPixelFormat(TPixelFormat format) { FFormat = format; }

    // A new size gives black pixels; the same size keeps the pixels.
    void SetSize(int32_t width, int32_t height);
    // Size, pixel format and pixels become those of Source.
    void Assign(const TBitmap& source);
    // Takes over Source's pixels (and the store they came from) without
    // copying; Source becomes empty.
    void TakeOver(TBitmap& source);
    // Pixels from now on come from Store (the heap when null); the bitmap
    // becomes empty.
    void SetPixelStore(std::shared_ptr<TPixelStore> store);
    TPixelStore* PixelStore() const { return FStore.get(); }

    uint32_t* ScanLine(int32_t y);
    const uint32_t* ScanLine(int32_t y) const;
    uint32_t Pixel(int32_t x, int32_t y) const { return ScanLine(y)[x] & 0xFFFFFFu; }

    TCanvas& Canvas() { return *FCanvas; }
    // The pixman image over the pixels; null while the bitmap is empty.
    pixman_image_t* Image() const { return FImage; }

private:
    void Release();
    int32_t FWidth = 0, FHeight = 0;
    TPixelFormat FFormat = TPixelFormat::pf24bit;
    uint32_t* FPixels = nullptr;
    std::shared_ptr<TPixelStore> FStore;
    pixman_image_t* FImage = nullptr;
    std::unique_ptr<TCanvas> FCanvas;
};

} // namespace lf
