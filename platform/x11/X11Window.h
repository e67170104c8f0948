// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A window of another X11 client (the preview host's, a screen-saver
// daemon's), reached through a connection of our own, so that a worker
// thread can draw into it without touching the GUI thread's connection. X
// errors (the window gone in the middle of a copy) are collected and
// dropped: they never end the program.
//
// A window that is watched (Watch) also reports what happens to it: its
// size changing, parts of it exposed, its destruction. The owner polls the
// connection's descriptor and takes the events; the window is never ours
// to change, so nothing but our own interest in its events is set on it.
//
// Threads: any, one at a time (a lock of its own): the GUI thread takes
// the events while the pacing thread copies frames.
#include "platform/raster/Bitmap.h"
#include "platform/raster/Region.h"
#include "platform/core/Rect.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace lf {

// Whether an X server answers at Display ($DISPLAY when null): lets start-up
// say so plainly instead of failing deep inside a toolkit.
bool X11DisplayReachable(const char* display = nullptr);

struct TX11Event {
    enum TKind { Resized, Exposed, Destroyed };
    TKind Kind;
    TRect Rect; // Resized: (0, 0, width, height); Exposed: the area
};

class TX11Window {
public:
    // Connects to $DISPLAY (or Display when given). Check Connected().
    explicit TX11Window(uint32_t window, const char* display = nullptr);
    // The root window of the display's default screen.
    struct TRoot {};
    explicit TX11Window(TRoot, const char* display = nullptr);
    ~TX11Window();
    TX11Window(const TX11Window&) = delete;
    TX11Window& operator=(const TX11Window&) = delete;

    bool Connected() const;
    uint32_t Window() const { return FWindow; }

    // True while the id names a window (its attributes can be read).
    bool Exists();
    // The window's rectangle: its position in its parent and its size.
    std::optional<TRect> Geometry();

    // Copies Bitmap whole to (X, Y) of the window as a plain source copy,
    // in bands that fit the server's request size, converted to the
    // window's depth and visual. Returns false when nothing could be drawn
    // (no window, a visual we cannot write, no connection).
    bool PutBitmap(const TBitmap& bitmap, int32_t x, int32_t y);
    // The same for the Source rectangle of Bitmap (cut to the bitmap).
    bool PutBitmap(const TBitmap& bitmap, const TRect& source, int32_t x, int32_t y);
    // Area of Bitmap (rectangles that may overlap, cut to the bitmap) to
    // the same place of the window, and nothing else: from memory shared
    // with the server, one copy of the area's extent through clip
    // rectangles of exactly the area (a few when the rectangles are very
    // many); through the socket, a copy per rectangle.
    bool PutArea(const TBitmap& bitmap, const TRegion& area);
    // Events read from the connection (by a copy's round trip) that
    // TakeEvents has not handed over yet.
    bool EventsWaiting();
    // Called with each rectangle sent, as the server is asked to draw it:
    // for tests that count what a surface presented.
    std::function<void(const TRect&)> OnSent;

    // Whole copies of the common 24-bit layout go through shared memory
    // when the server can share it with us (on by default); off, every copy
    // goes through the socket.
    void UseSharedMemory(bool use) { FShmFailed = !use; }
    // Pixels in memory the server shares with us: a bitmap whose pixels come
    // from this store is copied to the window in place, with no copy of our
    // own (the caller keeps its pixels still until PutBitmap returns). The
    // heap where the server cannot share memory. One store per window.
    std::shared_ptr<TPixelStore> SharedPixelStore();
    // A new window of ours inside Parent (our toolkit's window, say) over
    // Rect, mapped, with no background of its own: the owner repaints what
    // is exposed. Destroyed with this object. Needs a window id of 0.
    bool CreateChild(uint32_t parent, const TRect& rect);
    void SetBounds(const TRect& rect);
    // Window, one of our own toolkit's that the toolkit does not paint,
    // gets a black background: the server shows black wherever it is
    // exposed and nothing is drawn over it.
    void BlackBackground(uint32_t window);

    // Asks for the window's size changes, exposures and destruction.
    bool Watch();
    // The connection's descriptor: readable when events may have come.
    int FileDescriptor() const;
    // The events that have come since the last call, oldest first; a lost
    // connection reads as the window destroyed.
    std::vector<TX11Event> TakeEvents();

private:
    void Connect(const char* display);
    // Moves what the connection has read into FQueue; true if an X error
    // was among it.
    bool ReadEvents();
    // A shared-memory segment of at least Bytes that the server has
    // attached; false when the server cannot share memory with us (another
    // machine, no extension), and from then on.
    bool ShareMemory(size_t bytes);
    void ReleaseMemory();
    // The window's depth, pixel size, byte order and channel masks, asked
    // for at the first copy; false for a visual we cannot write.
    bool LookUpVisual();
    // The visual known and the graphics context made: what every copy needs.
    bool ReadyToCopy();
    // The visual is the common 24-bit layout: our pixels go out as they are.
    bool DirectLayout() const;
    // One row of our pixels in the visual's layout.
    void ConvertRow(const uint32_t* source, int32_t width, uint8_t* target) const;
    // The two ways of copying Area of Bitmap to (X, Y): through the shared
    // segment, or in bands through the socket (false when a row does not
    // fit a request).
    void PutShared(const TBitmap& bitmap, const TRect& area, int32_t x, int32_t y);
    bool PutBands(const TBitmap& bitmap, const TRect& area, int32_t x, int32_t y);
    // Area of a bitmap whose pixels lie in a segment of our store, in place;
    // false when they do not.
    bool PutInPlace(const TBitmap& bitmap, const TRect& area, int32_t x, int32_t y);
    // Waits until the server has done what was sent; false if it raised an
    // error or the connection is lost.
    bool RoundTrip();
    bool PutBitmapLocked(const TBitmap& bitmap, const TRect& source, int32_t x, int32_t y);
    // Sets the GC's clip to Rects (none when empty).
    void SetClip(const std::vector<TRect>& rects);
    std::recursive_mutex FMutex;
    xcb_connection_t* FConnection = nullptr;
    uint32_t FWindow;
    bool FOwnWindow = false;
    class TSharedPixels;
    std::shared_ptr<TSharedPixels> FPixelStore;
    uint32_t FGC = 0;
    bool FWatched = false;
    bool FLost = false;
    std::deque<TX11Event> FQueue;
    // The visual, looked up at the first copy.
    bool FVisualKnown = false;
    uint8_t FDepth = 0;
    int FBitsPerPixel = 0;
    uint32_t FRedMask = 0, FGreenMask = 0, FBlueMask = 0;
    bool FMsbFirst = false;
    std::vector<uint8_t> FBand;
    // Shared memory for whole copies of the common 24-bit layout: the
    // server reads the pixels in place instead of through the socket.
    bool FShmFailed = false;
    uint32_t FShmSeg = 0;
    uint8_t* FShmAddr = nullptr;
    size_t FShmSize = 0;
};

} // namespace lf

#include "platform/raster/DeviceContext.h"

namespace lf {

// The device context of a foreign X11 window: copies go into the window
// through the window's own connection.
class TX11DC : public TDeviceContext {
public:
    explicit TX11DC(TX11Window& window) : FWindow(window) {}
    void CopyBitmap(int32_t x, int32_t y, const TBitmap& source) override { FWindow.PutBitmap(source, x, y); }

private:
    TX11Window& FWindow;
};

} // namespace lf
