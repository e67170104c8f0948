// SPDX-License-Identifier: GPL-3.0-or-later
// The browser's slides: their order over pairs and the fair shuffle, a
// pair fitted side by side, and the motion's pan across a slide fitted
// larger than the view.
#include "album/AlbumBrowser.h"

#include "platform/core/Random.h"
#include "platform/raster/Canvas.h"
#include "platform/raster/JpegImage.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <thread>

namespace lf {

const std::vector<int32_t>& TAlbumBrowser::PairedSlideStarts()
{
    const int32_t count = GetPhotoCount();
    if (FSlideStartsFor != count) {
        FSlideStarts = SlideStarts(FPresentation.PairedWithNext, count);
        FSlideStartsFor = count;
    }
    return FSlideStarts;
}

int32_t TAlbumBrowser::PairedSlideOf(int32_t photo)
{
    const std::vector<int32_t>& starts = PairedSlideStarts();
    auto after = std::upper_bound(starts.begin(), starts.end(), photo);
    return after == starts.begin() ? 0 : int32_t(after - starts.begin()) - 1;
}

bool TAlbumBrowser::PairsShown()
{
    return FViewWidth > FViewHeight && PairedSlideStarts().size() < size_t(std::max(GetPhotoCount(), 0));
}

int32_t TAlbumBrowser::SlideCount() { return PairsShown() ? int32_t(FSlideStarts.size()) : GetPhotoCount(); }

TSlide TAlbumBrowser::CurrentSlide() { return SlideAt(GetPhotoIndex()); }

TSlide TAlbumBrowser::SlideAt(int32_t index)
{
    const int32_t count = GetPhotoCount();
    if (index < 0 || index >= count)
        return {};
    if (!PairsShown())
        return {index, -1};
    const int32_t slide = PairedSlideOf(index);
    const int32_t end = size_t(slide) + 1 < FSlideStarts.size() ? FSlideStarts[size_t(slide) + 1] : count;
    return FSlideStarts[size_t(slide)] == index && end - index == 2 ? TSlide{index, index + 1} : TSlide{index, -1};
}

// As the photo orders step over photos, over slides: the random draw is of
// a slide, forward and backward wrap around, and a single slide is never
// reloaded but by the random order.
void TAlbumBrowser::SlideStep(TOrder order)
{
    const std::vector<int32_t>& starts = PairedSlideStarts();
    const int32_t count = int32_t(starts.size());
    const int32_t slide = PairedSlideOf(GetPhotoIndex());
    switch (order) {
    case TOrder::Random:
        FPhotoIndex = starts[size_t(Random(count))];
        GoTo(GetPhotoIndex());
        break;
    case TOrder::Forward:
    case TOrder::Backward: {
        const int32_t next = starts[size_t((slide + (order == TOrder::Forward ? 1 : count - 1)) % count)];
        if (next != GetPhotoIndex())
            GoTo(next);
        break;
    }
    default:
        break;
    }
}

namespace {

// Fisher-Yates from the back, drawing from the program's generator.
void ShuffleSlides(std::vector<int32_t>& slides)
{
    for (size_t i = slides.size(); i > 1; --i)
        std::swap(slides[i - 1], slides[size_t(Random(int32_t(i)))]);
}

} // namespace

void TAlbumBrowser::ShuffleStep()
{
    const bool paired = PairsShown();
    const int32_t count = SlideCount();
    if (count <= 0)
        return;
    const int32_t current = paired ? PairedSlideOf(GetPhotoIndex()) : GetPhotoIndex();
    if (FRoundSlides != count || FRoundPaired != paired) {
        // The show has just started (or its slides changed): the slide on
        // show opens the round, the others follow it.
        FRound.clear();
        for (int32_t s = 0; s < count; ++s)
            if (s != current)
                FRound.push_back(s);
        ShuffleSlides(FRound);
        FRoundAt = 0;
        FRoundSlides = count;
        FRoundPaired = paired;
    }
    if (FRoundAt >= FRound.size()) {
        FRound.resize(size_t(count));
        for (int32_t s = 0; s < count; ++s)
            FRound[size_t(s)] = s;
        ShuffleSlides(FRound);
        if (count > 1 && FRound.front() == current)
            std::swap(FRound.front(), FRound.back());
        FRoundAt = 0;
    }
    const int32_t slide = FRound[FRoundAt++];
    FPhotoIndex = paired ? FSlideStarts[size_t(slide)] : slide;
    GoTo(GetPhotoIndex()); // one slide alone is shown again, as the random order does
}

namespace {

void FillBlack(TBitmap& bitmap, const TRect& area)
{
    for (int32_t y = area.Top; y < area.Bottom; ++y)
        std::fill_n(bitmap.ScanLine(y) + area.Left, area.Width(), 0xFF000000u);
}

} // namespace

void TAlbumBrowser::LoadPair(TBitmap& bitmap, const TSlide& pair, int32_t& failed)
{
    const TPhotoEntry left = FPhotos.at(size_t(pair.First)), right = FPhotos.at(size_t(pair.Second));
    failed = pair.First;
    std::optional<TJpegImage> first;
    if (left.Size != 0) {
        ReadBlock(left.Offset, left.Size, FBlock, "a photo's block");
        first.emplace(FBlock.data(), FBlock.size());
    }
    LetGo(bitmap);
    const TPanPoint slide = SlideSize();
    FBackBitmap.SetSize(slide.X, slide.Y);
    FBackBitmap.SetPixelFormat(TPixelFormat::pf24bit);
    if (FBackBitmap.Empty())
        return Install(bitmap, {}, {});
    // The odd column, if any, goes to the right half.
    const TRect leftView{0, 0, slide.X / 2, slide.Y}, rightView{slide.X / 2, 0, slide.X, slide.Y};
    const bool blur = FPresentation.Backdrop == TBackdrop::Blur;
    TRect leftRect, rightRect;
    std::exception_ptr rightError;
    std::thread helper([&] {
        try {
            if (right.Size == 0)
                return FillBlack(FBackBitmap, rightView);
            ReadBlock(right.Offset, right.Size, FPairBlock, "a photo's block");
            TJpegImage second(FPairBlock.data(), FPairBlock.size());
            rightRect = FPairFitter.FitInto(second, FBackBitmap, rightView);
            if (blur)
                FPairBackdrop.Paint(FBackBitmap, rightRect, rightView);
        } catch (...) {
            rightError = std::current_exception();
        }
    });
    try {
        if (first) {
            leftRect = FFitter.FitInto(*first, FBackBitmap, leftView);
            if (blur)
                FBackdrop.Paint(FBackBitmap, leftRect, leftView);
        } else {
            FillBlack(FBackBitmap, leftView);
        }
    } catch (...) {
        helper.join();
        throw;
    }
    helper.join();
    failed = pair.Second;
    if (rightError)
        std::rethrow_exception(rightError);
    if (first)
        DrawCaptionOf(pair.First, FBackBitmap, leftRect);
    if (right.Size != 0)
        DrawCaptionOf(pair.Second, FBackBitmap, rightRect);
    // A pair pans as one picture, towards its middle.
    Install(bitmap, {0, 0, slide.X, slide.Y}, {});
}

TPanPoint TAlbumBrowser::SlideSize() const
{
    return FPresentation.Motion ? MotionSlideSize(FViewWidth, FViewHeight) : TPanPoint{FViewWidth, FViewHeight};
}

void TAlbumBrowser::Install(TBitmap& bitmap, const TRect& photoRect, TInterest interest)
{
    // The swap and the pan under one lock: a paint sees the new slide
    // with its own pan.
    TCanvasLock lock(bitmap.Canvas());
    TBitmap old;
    old.TakeOver(bitmap);
    bitmap.TakeOver(FBackBitmap);
    FBackBitmap.TakeOver(old);
    if (&bitmap != &FBitmap)
        return;
    // The slide's pan, from its start; none where the slide is the view's size.
    FPanView = {FViewWidth, FViewHeight};
    FMoving = FBitmap.Width() > FViewWidth || FBitmap.Height() > FViewHeight;
    FPan = FMoving ? PlanPan(FBitmap.Width(), FBitmap.Height(), FViewWidth, FViewHeight, photoRect, interest) : TPan{};
    FPanAt = FPan.From;
}

bool TAlbumBrowser::PanTo(int32_t restMs)
{
    TCanvasLock lock(FBitmap.Canvas());
    const TPanPoint at = PanOffset(FPan, restMs);
    if (!FMoving || at == FPanAt)
        return false;
    FPanAt = at;
    return true;
}

bool TAlbumBrowser::Moving()
{
    TCanvasLock lock(FBitmap.Canvas());
    return FMoving;
}

// The part of the slide the view shows now, into Bitmap (under the photo's lock).
void TAlbumBrowser::CopyShownPart(TBitmap& bitmap) const
{
    bitmap.SetSize(FPanView.X, FPanView.Y);
    bitmap.SetPixelFormat(FBitmap.PixelFormat());
    for (int32_t y = 0; y < FPanView.Y; ++y)
        std::memcpy(bitmap.ScanLine(y), FBitmap.ScanLine(FPanAt.Y + y) + FPanAt.X, size_t(FPanView.X) * 4);
}

} // namespace lf
