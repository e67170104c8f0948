#include "platform/Canvas.h"

#include "platform/Bitmap.h"

#include <pixman.h>

namespace lf {

TCanvas::TCanvas(TBitmap& owner) : FOwner(owner) {}

void TCanvas::Changed(const TRect& bounds)
{
    if (OnChanged)
        OnChanged(bounds);
}

void TCanvas::FillRect(const TRect& rect, uint32_t color)
{
    std::lock_guard lock(FMutex);
    if (!FOwner.Image() || rect.Width() <= 0 || rect.Height() <= 0)
        return;
    TCanvasClipScope clip(*this);
    pixman_color_t c = {uint16_t(RedOf(color) * 257), uint16_t(GreenOf(color) * 257),
                        uint16_t(BlueOf(color) * 257), 0xFFFF};
    pixman_box32_t box = {rect.Left, rect.Top, rect.Right, rect.Bottom};
    pixman_image_fill_boxes(PIXMAN_OP_SRC, FOwner.Image(), &c, 1, &box);
    Changed(rect);
}

void TCanvas::Draw(int32_t x, int32_t y, const TBitmap& source)
{
    std::lock_guard lock(FMutex);
    if (!FOwner.Image() || !source.Image())
        return;
    TCanvasClipScope clip(*this);
    pixman_image_composite32(PIXMAN_OP_SRC, source.Image(), nullptr, FOwner.Image(), 0, 0, 0, 0, x, y,
                             source.Width(), source.Height());
    Changed({x, y, x + source.Width(), y + source.Height()});
}

void TCanvas::IntersectClip(const TRegion& region)
{
    std::lock_guard lock(FMutex);
    if (FClip)
        FClip->Intersect(region);
    else
        FClip = region;
}

void TCanvas::RemoveClip()
{
    std::lock_guard lock(FMutex);
    FClip.reset();
}

TCanvasClipScope::TCanvasClipScope(TCanvas& canvas) : FCanvas(canvas)
{
    if (FCanvas.FClip && FCanvas.FOwner.Image())
        pixman_image_set_clip_region32(FCanvas.FOwner.Image(), FCanvas.FClip->Native());
}

TCanvasClipScope::~TCanvasClipScope()
{
    if (FCanvas.FClip && FCanvas.FOwner.Image())
        pixman_image_set_clip_region32(FCanvas.FOwner.Image(), nullptr);
}

} // namespace lf
