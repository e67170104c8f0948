// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/raster/Bitmap.h"

#include "platform/raster/Canvas.h"

#include <pixman.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include <sys/mman.h>

namespace lf {

namespace {

// A bitmap of a frame's size gets pages of its own, given back to the
// system when it goes. The allocator would keep such a block in its heap
// once one was freed (its threshold for that follows the sizes freed, up
// to 32 MiB): a show that lets a photo go before loading the next would
// hold both all the same. Pages never written are the system's zero page:
// black that costs nothing.
constexpr size_t PagedBytes = size_t(1) << 20;

void* AllocatePixels(size_t bytes)
{
    if (bytes < PagedBytes)
        return std::calloc(1, bytes);
    void* pixels = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return pixels == MAP_FAILED ? nullptr : pixels;
}

void FreePixels(void* pixels, size_t bytes)
{
    if (bytes < PagedBytes)
        std::free(pixels);
    else if (pixels)
        ::munmap(pixels, bytes);
}

} // namespace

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
        FreePixels(FPixels, size_t(FWidth) * size_t(FHeight) * 4);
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
    FPixels = static_cast<uint32_t*>(FStore ? FStore->Allocate(bytes) : AllocatePixels(bytes));
    if (!FPixels)
        throw std::bad_alloc();
    FWidth = width; // the size tells Release how the pixels were had
    FHeight = height;
    FImage = pixman_image_create_bits(PIXMAN_x8r8g8b8, width, height, FPixels, width * 4);
    if (!FImage) {
        Release();
        throw std::bad_alloc();
    }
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

// At width 10, row 2 starts at pixel 20.
uint32_t* TBitmap::ScanLine(int32_t y) { return FPixels + size_t(y) * size_t(FWidth); }
const uint32_t* TBitmap::ScanLine(int32_t y) const { return FPixels + size_t(y) * size_t(FWidth); }

} // namespace lf
