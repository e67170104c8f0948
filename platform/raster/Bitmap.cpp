// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/raster/Bitmap.h"

#include "platform/raster/Canvas.h"

#include <pixman.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace lf {

TBitmap::TBitmap() : FCanvas(std::make_unique<TCanvas>(*this)) {}

TBitmap::TBitmap(int32_t width, int32_t height, TPixelFormat format) : TBitmap()
{
    FFormat = format;
    SetSize(width, height);
}

TBitmap::~TBitmap() { Release(); }

void TBitmap::Release()
{
    if (FImage)
        pixman_image_unref(FImage);
    if (FStore)
        FStore->Free(FPixels);
    else
        std::free(FPixels);
    FImage = nullptr;
    FPixels = nullptr;
    FWidth = FHeight = 0;
    ++FCanvas->FChanges; // whatever was drawn is gone
}

void TBitmap::SetSize(int32_t width, int32_t height)
{
    if (width == FWidth && height == FHeight)
        return;
    Release();
    if (width <= 0 || height <= 0)
        return;
    size_t bytes = size_t(width) * size_t(height) * 4;
    FPixels = static_cast<uint32_t*>(FStore ? FStore->Allocate(bytes) : std::calloc(1, bytes));
    if (!FPixels)
        throw std::bad_alloc();
    FImage = pixman_image_create_bits(PIXMAN_x8r8g8b8, width, height, FPixels, width * 4);
    if (!FImage) {
        Release();
        throw std::bad_alloc();
    }
    FWidth = width;
    FHeight = height;
}

void TBitmap::Assign(const TBitmap& source)
{
    if (&source == this)
        return;
    SetSize(source.FWidth, source.FHeight);
    FFormat = source.FFormat;
    if (FPixels)
        std::memcpy(FPixels, source.FPixels, size_t(FWidth) * size_t(FHeight) * 4);
    ++FCanvas->FChanges;
}

void TBitmap::TakeOver(TBitmap& source)
{
    if (&source == this)
        return;
    Release();
    std::swap(FWidth, source.FWidth);
    std::swap(FHeight, source.FHeight);
    std::swap(FPixels, source.FPixels);
    std::swap(FStore, source.FStore);
    std::swap(FImage, source.FImage);
    FFormat = source.FFormat;
    ++source.FCanvas->FChanges;
}

void TBitmap::SetPixelStore(std::shared_ptr<TPixelStore> store)
{
    Release();
    FStore = std::move(store);
}

uint32_t* TBitmap::ScanLine(int32_t y) { return FPixels + size_t(y) * size_t(FWidth); }
const uint32_t* TBitmap::ScanLine(int32_t y) const { return FPixels + size_t(y) * size_t(FWidth); }

} // namespace lf
