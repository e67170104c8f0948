#pragma once
// The canvas of a bitmap: every drawing operation on a bitmap goes through
// it. A canvas has a lock (recursive, as a thread that holds it may draw
// through helpers that take it again) and a clip region that limits what its
// operations change. The show window's canvas is the canvas of its
// framebuffer bitmap, drawn into by the pacing thread and shown by the GUI
// thread, so the lock is what keeps a frame and a repaint apart.
#include "platform/Rect.h"
#include "platform/Region.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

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

    // Clipping. With no clip region every pixel may change.
    void IntersectClip(const TRegion& region); // clip := clip AND region
    void RemoveClip();
    const std::optional<TRegion>& ClipRegion() const { return FClip; }

    // Called after every drawing operation with the changed bounds, so that
    // a window can schedule showing its framebuffer. Runs under the lock.
    std::function<void(const TRect&)> OnChanged;

protected:
    friend class TCanvasClipScope;
    void Changed(const TRect& bounds);

private:
    TBitmap& FOwner;
    std::recursive_mutex FMutex;
    std::optional<TRegion> FClip;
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
