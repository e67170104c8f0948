// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/raster/Canvas.h"

#include "platform/core/IntMath.h"
#include "platform/raster/Bitmap.h"
#include "platform/raster/CanvasBands.h"
#include "platform/raster/ClipSweep.h"
#include "platform/raster/PixelKernels.h"
#include "platform/raster/StretchCopy.h"

#include <pixman.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace lf {

using namespace canvas;

namespace {

// Bands whose spans are at least this many and on average narrower than
// MaskSpanWidth pixels are copied as one masked select over the band.
constexpr size_t MaskMinSpans = 8;
constexpr int64_t MaskSpanWidth = 32;

// Sets a clip region on a bitmap's pixman image for the length of one
// operation (the image is shared, the clip belongs to the canvas).
class TImageClip {
public:
    TImageClip(pixman_image_t* image, const std::optional<TRegion>& clip) : FImage(clip && image ? image : nullptr)
    {
        if (FImage)
            pixman_image_set_clip_region32(FImage, NativeRegion(*clip));
    }
    ~TImageClip()
    {
        if (FImage)
            pixman_image_set_clip_region32(FImage, nullptr);
    }
    TImageClip(const TImageClip&) = delete;
    TImageClip& operator=(const TImageClip&) = delete;

private:
    pixman_image_t* FImage;
};

} // namespace

TCanvas::TCanvas(TBitmap& owner) : FOwner(owner), FSweep(std::make_unique<TClipSweep>()) {}

TCanvas::~TCanvas() = default;

void TCanvas::Changed(const TRect& bounds)
{
    ++FChanges;
    if (OnChanged)
        OnChanged(bounds);
    if (OnChangedArea)
        OnChangedArea(FClip ? FClip->Cut(bounds)
                            : TRegion::FromRect(bounds.Left, bounds.Top, bounds.Right, bounds.Bottom));
}

void TCanvas::FillRect(const TRect& rect, uint32_t color)
{
    std::lock_guard lock(FMutex);
    if (!FOwner.Image() || rect.Width() <= 0 || rect.Height() <= 0)
        return;
    TImageClip clip(FOwner.Image(), FClip);
    pixman_color_t c = {uint16_t(RedOf(color) * 257), uint16_t(GreenOf(color) * 257), uint16_t(BlueOf(color) * 257),
                        0xFFFF};
    pixman_box32_t box = {rect.Left, rect.Top, rect.Right, rect.Bottom};
    pixman_image_fill_boxes(PIXMAN_OP_SRC, FOwner.Image(), &c, 1, &box);
    Changed(rect);
}

void TCanvas::CopyTranslated(const TRect& area, const TBitmap& source, int32_t ox, int32_t oy)
{
    TRect part = CutToSource(area, source.Width(), source.Height(), ox, oy);
    if (part.Empty())
        return;
    // Onto itself, a row is read before it is written over when the rows
    // go from the bottom for a source above, and spans from the right for
    // a source on the same row to the left (memmove keeps each span right).
    const bool self = &source == &FOwner;
    const bool upward = self && oy < 0, leftward = self && oy == 0 && ox < 0;
    std::vector<uint8_t> mask;
    auto copyBand = [&](int32_t top, int32_t bottom, const TSpan* spans, size_t count) {
        int64_t covered = 0;
        for (size_t i = 0; i < count; ++i)
            covered += spans[i].Right - spans[i].Left;
        if (!self && count >= MaskMinSpans && covered < int64_t(count) * MaskSpanWidth) {
            int32_t left = spans[0].Left, right = spans[count - 1].Right;
            mask.assign(size_t(right - left), 0);
            for (size_t i = 0; i < count; ++i)
                std::fill(mask.begin() + (spans[i].Left - left), mask.begin() + (spans[i].Right - left), 0xFF);
            for (int32_t y = top; y < bottom; ++y)
                kernels::MaskedSelect(FOwner.ScanLine(y) + left, source.ScanLine(y + oy) + (left + ox), mask.data(),
                                      mask.size());
            return;
        }
        for (int32_t row = 0; row < bottom - top; ++row) {
            const int32_t y = upward ? bottom - 1 - row : top + row;
            uint32_t* d = FOwner.ScanLine(y);
            const uint32_t* s = source.ScanLine(y + oy);
            for (size_t k = 0; k < count; ++k) {
                const TSpan& sp = spans[leftward ? count - 1 - k : k];
                std::memmove(d + sp.Left, s + (sp.Left + ox), size_t(sp.Right - sp.Left) * 4);
            }
        }
    };
    ForEachBand(part, {0, 0, FOwner.Width(), FOwner.Height()}, FClip ? &*FClip : nullptr, copyBand, upward);
}

void TCanvas::Draw(int32_t x, int32_t y, const TBitmap& source)
{
    std::lock_guard lock(FMutex);
    if (!FOwner.Image() || !source.Image())
        return;
    TRect area{x, y, Clamp32(int64_t(x) + source.Width()), Clamp32(int64_t(y) + source.Height())};
    if (FClip && FClip->IsDeferred() && &source != &FOwner)
        FSweep->CopyThrough(FOwner, area, source, -x, -y, *FClip);
    else
        CopyTranslated(area, source, -x, -y);
    Changed(area);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect)
{
    StretchBlt(dest.Left, dest.Top, WrapSub(dest.Right, dest.Left), WrapSub(dest.Bottom, dest.Top), source.Bitmap(),
               sourceRect.Left, sourceRect.Top, WrapSub(sourceRect.Right, sourceRect.Left),
               WrapSub(sourceRect.Bottom, sourceRect.Top));
}

void TCanvas::StretchBlt(int32_t dx, int32_t dy, int32_t dw, int32_t dh, const TBitmap& source, int32_t sx, int32_t sy,
                         int32_t sw, int32_t sh)
{
    std::lock_guard lock(FMutex);
    if (!FOwner.Image() || !source.Image() || dw == 0 || dh == 0 || sw == 0 || sh == 0)
        return;
    TAxis ax{dx, dw, sx, sw}, ay{dy, dh, sy, sh};
    TRect area = ClampTo({Clamp32(ax.Low()), Clamp32(ay.Low()), Clamp32(ax.High()), Clamp32(ay.High())}, FOwner.Width(),
                         FOwner.Height());
    if (area.Empty())
        return;
    if (dw == sw && dh == sh && dw > 0 && dh > 0) {
        CopyTranslated(area, source, sx - dx, sy - dy); // one to one: a plain copy
    } else if (&source == &FOwner) {
        // Scaled or mirrored onto itself, no order of rows and spans reads
        // every pixel before it is written over: read from a copy.
        TBitmap before;
        before.Assign(source);
        StretchCopy(FOwner, FClip ? &*FClip : nullptr, area, before, ax, ay);
    } else {
        StretchCopy(FOwner, FClip ? &*FClip : nullptr, area, source, ax, ay);
    }
    Changed(area);
}

void TCanvas::CopyUnion(const TBitmap& source, const std::vector<TRect>& rects)
{
    std::lock_guard lock(FMutex);
    if (!FOwner.Image() || !source.Image() || &source == &FOwner) // onto itself in place: nothing changes
        return;
    std::vector<TRect> parts;
    parts.reserve(rects.size());
    TRect bounds;
    for (const TRect& r : rects) {
        TRect c = ClampTo(r, FOwner.Width(), FOwner.Height());
        if (c.Empty())
            continue;
        parts.push_back(c);
        bounds = Bounds(bounds, c);
    }
    if (parts.empty())
        return;
    if (FClip) {
        // Overlaps are copied again, from the same source pixels.
        for (const TRect& c : parts)
            CopyTranslated(c, source, 0, 0);
    } else {
        FSweep->CopyUnion(FOwner, bounds, source, parts);
    }
    if (OnChangedArea && !FClip) {
        // The union itself, not its bounds.
        ++FChanges;
        if (OnChanged)
            OnChanged(bounds);
        OnChangedArea(TRegion::FromRects(parts));
        return;
    }
    Changed(bounds);
}

void TCanvas::IntersectClip(const TRegion& region)
{
    std::lock_guard lock(FMutex);
    if (FClip)
        FClip->Intersect(region);
    else
        FClip = region;
}

void TCanvas::IntersectClip(TRegion&& region)
{
    std::lock_guard lock(FMutex);
    if (FClip)
        FClip->Intersect(region);
    else
        FClip = std::move(region);
}

void TCanvas::RemoveClip()
{
    std::lock_guard lock(FMutex);
    FClip.reset();
}

} // namespace lf
