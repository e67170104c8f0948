#pragma once
// The canvas of a bitmap: every drawing operation on a bitmap goes through
// it. A canvas has a lock (recursive, as a thread that holds it may draw
// through helpers that take it again) and a clip region that limits what its
// operations change. The show window's canvas is the canvas of its
// framebuffer bitmap, drawn into by the pacing thread and shown by the GUI
// thread, so the lock is what keeps a frame and a repaint apart.
//
// Copies (Draw, CopyRect, StretchBlt) are done here row by row rather than
// through pixman's clipped composite: a transition's clip region can hold
// thousands of boxes a few pixels wide, and copying those box by box costs
// far more than the frame. Each band of the clip is copied as memcpy spans
// when its spans are wide, and as one masked select over the band's width
// when they are many and narrow, so a clipped copy stays near the cost of a
// plain one.
//
// A deferred clip (Region.h), which is how a transition's frame region
// comes, is never banded; it is drawn in one pass down the rows, each pixel
// copied once. Its wide rectangles (wider than tall, or 256 pixels wide or
// more: rows, strips, polygon spans) are sorted by row and copied as spans;
// the narrow ones (columns, small tiles), which would make thousands of
// spans a row, are swept: the sweep keeps, per column, how many of them
// cover it, and from that a byte mask of the row with its count of covered
// pixels and of runs, updated only where a rectangle starts or ends. On
// each row the spans are copied whole and the mask fills the gaps between
// them: nothing, a plain copy when it covers everything, a few copies when
// it has few runs or is sparse, else one masked select over the stretch from
// its first covered pixel to its last. An intersection of lists (a clip set
// before a frame makes one, and so does a transition whose own list would
// be a chequer of thousands of small squares) is swept the same way: each
// list keeps a byte row of the columns its narrow rectangles cover, its
// wide rectangles are banded and laid over that row as the sweep enters
// their bands, and the mask is where every list's row is set.
//
// Scaling rule of StretchBlt (nearest neighbour at pixel centres): along
// each axis destination pixel k (k = 0 .. |extent| - 1, counted from the
// origin) takes source pixel k' = floor((k + 0.5) * |source extent| /
// |destination extent|), counted from the source origin. A positive extent
// runs right (down) from the origin, a negative one left (up) from it: the
// origin pixel itself and the |extent| - 1 pixels before it. So opposite
// signs mirror. Destination pixels whose source pixel lies outside the source
// bitmap are left as they are.
#include "platform/core/Rect.h"
#include "platform/raster/Region.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace lf {

class TBitmap;

class TCanvas {
public:
    explicit TCanvas(TBitmap& owner);
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    void Lock() { FMutex.lock(); }
    void Unlock() { FMutex.unlock(); }
    bool TryLock() { return FMutex.try_lock(); }

    TBitmap& Bitmap() { return FOwner; }

    // Fills Rect with Color (x8r8g8b8), inside the clip.
    void FillRect(const TRect& rect, uint32_t color);
    // Draws Source whole at its own size with its top-left at (X, Y).
    void Draw(int32_t x, int32_t y, const TBitmap& source);
    // Copies the Source rectangle of Source's bitmap onto Dest, scaling when
    // the two differ in size (a plain source copy).
    void CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect);
    // Copies (SX, SY, SW, SH) of Source onto (DX, DY, DW, DH); see the
    // scaling rule above. A zero extent copies nothing.
    void StretchBlt(int32_t dx, int32_t dy, int32_t dw, int32_t dh, const TBitmap& source, int32_t sx,
                    int32_t sy, int32_t sw, int32_t sh);
    // Copies source pixel (x, y) to (x, y) for every pixel of the union of
    // Rects that the clip lets through and the source has. With no clip each
    // pixel is copied once however the rectangles overlap. A rectangle whose
    // right or bottom is not past its left or top adds nothing.
    void CopyUnion(const TBitmap& source, const std::vector<TRect>& rects);

    // Clipping. With no clip region every pixel may change.
    void IntersectClip(const TRegion& region); // clip := clip AND region
    void IntersectClip(TRegion&& region);
    void RemoveClip();
    const std::optional<TRegion>& ClipRegion() const { return FClip; }

    // Called after every drawing operation with the changed bounds, so that
    // a window can schedule showing its framebuffer. Runs under the lock.
    std::function<void(const TRect&)> OnChanged;

protected:
    friend class TCanvasClipScope;
    void Changed(const TRect& bounds);

private:
    struct TSpan {
        int32_t Left, Right;
    };
    struct TEvent {
        int32_t Left, Right;
        uint32_t Layer;
        int32_t Delta;
    };
    // Calls Band(top, bottom, spans, count) for the parts of Area that the
    // clip lets through, band by band from the top; Area is first cut to the
    // bitmap.
    template <typename TBand> void ForEachBand(TRect area, TBand&& band);
    template <typename TBand> void ForEachBand(TRect area, const TRegion* clip, TBand&& band);
    // Copies source pixel (x + OX, y + OY) to every (x, y) of Area that the
    // clip (the canvas's, or Clip when given) lets through and the source has.
    void CopyTranslated(const TRect& area, const TBitmap& source, int32_t ox, int32_t oy,
                        const TRegion* clip = nullptr);
    // The same through the union of Rects, taken row by row.
    void CopyRowSpans(const TRect& area, const TBitmap& source, int32_t ox, int32_t oy,
                      const std::vector<TRect>& rects);
    // The same through a deferred clip, swept row by row: the pixels in
    // every list. With WideApart the wide rectangles are not swept: with one
    // list they are copied as spans row by row, with several each list's
    // are given banded in WideParts (which may be shorter or hold nulls).
    void CopyThroughLayers(const TRect& area, const TBitmap& source, int32_t ox, int32_t oy,
                           const std::vector<std::vector<TRect>>& layers, bool wideApart,
                           const std::vector<const TRegion*>& wideParts);

    TBitmap& FOwner;
    std::recursive_mutex FMutex;
    std::optional<TRegion> FClip;
    // Working lists of the deferred-clip copies, kept from one draw to the
    // next (used under the lock): a transition's frames would otherwise
    // fault in fresh pages for them every frame.
    struct TScratch {
        std::vector<TRect> Wide;
        std::vector<uint32_t> Start, Fill, RowStart, RowFill, Cover;
        std::vector<TSpan> Spans, Merged, RowRuns;
        std::vector<TEvent> Events;
        std::vector<uint8_t> Mask, WideRow, Narrow;
    } FScratch;
};

// Holds a canvas's lock for a scope, released on every path.
class TCanvasLock {
public:
    explicit TCanvasLock(TCanvas& canvas) : FCanvas(canvas) { FCanvas.Lock(); }
    ~TCanvasLock() { FCanvas.Unlock(); }
    TCanvasLock(const TCanvasLock&) = delete;
    TCanvasLock& operator=(const TCanvasLock&) = delete;

private:
    TCanvas& FCanvas;
};

// Applies a canvas's clip region to its bitmap's pixman image for the length
// of one operation (the image is shared, the clip belongs to the canvas).
class TCanvasClipScope {
public:
    explicit TCanvasClipScope(TCanvas& canvas);
    ~TCanvasClipScope();
    TCanvasClipScope(const TCanvasClipScope&) = delete;
    TCanvasClipScope& operator=(const TCanvasClipScope&) = delete;

private:
    TCanvas& FCanvas;
};

} // namespace lf
