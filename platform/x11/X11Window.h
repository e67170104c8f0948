#pragma once
// A window of another X11 client (the preview host's), reached through a
// connection of our own, so that a worker thread can draw into it without
// touching the GUI thread's connection. X errors (the window gone in the
// middle of a copy) are collected and dropped: they never end the program.
#include "platform/raster/Bitmap.h"
#include "platform/core/Rect.h"

#include <cstdint>
#include <optional>

struct xcb_connection_t;

namespace lf {

class TX11Window {
public:
    // Connects to $DISPLAY (or Display when given). Check Connected().
    explicit TX11Window(uint32_t window, const char* display = nullptr);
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

private:
    void DropEvents();
    xcb_connection_t* FConnection = nullptr;
    uint32_t FWindow;
    uint32_t FGC = 0;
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
