// SPDX-License-Identifier: GPL-3.0-or-later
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
// far more than the frame. Each band of the clip is copied span by span
// when its spans are wide, and as one masked select over the stretch from
// its first span to its last when they are many and narrow, so a clipped
// copy stays near the cost of a plain one.
//
// A deferred clip (Region.h), which is how a transition's frame region
// comes, is never banded: it is swept down the rows, each pixel copied once
// (ClipSweep.h). An intersection of lists (a clip set before a frame makes
// one, and so does a transition whose own list would be a chequer of
// thousands of small squares) is swept the same way.
//
// Drawn onto itself, a bitmap is copied as if from a copy of it taken
// before. At its own size (Draw, or a copy that does not scale) rows and
// spans go in the order that reads every pixel before it is written over;
// a scaled or mirrored copy reads from a copy taken first.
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
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace lf {

class TBitmap;
namespace canvas {
class TClipSweep;
}

class TCanvas {
public:
    explicit TCanvas(TBitmap& owner);
    ~TCanvas();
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
    void StretchBlt(int32_t dx, int32_t dy, int32_t dw, int32_t dh, const TBitmap& source, int32_t sx, int32_t sy,
                    int32_t sw, int32_t sh);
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
    // The same with the exact area: the bounds cut by the clip, so that a
    // frame drawn through a region reports that region and no more.
    std::function<void(const TRegion&)> OnChangedArea;

    // How many drawings the bitmap has seen, and new pixels (a new size)
    // count too: whoever drew last can tell whether anyone drew since.
    uint64_t Changes() const { return FChanges; }

private:
    friend class TBitmap;
    void Changed(const TRect& bounds);
    // Copies source pixel (x + OX, y + OY) to every (x, y) of Area that the
    // clip lets through and the source has, band by band.
    void CopyTranslated(const TRect& area, const TBitmap& source, int32_t ox, int32_t oy);

    TBitmap& FOwner;
    std::recursive_mutex FMutex;
    std::optional<TRegion> FClip;
    uint64_t FChanges = 0;
    // The copies through a deferred clip or a union, with their working
    // lists (used under the lock).
    std::unique_ptr<canvas::TClipSweep> FSweep;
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

} // namespace lf
