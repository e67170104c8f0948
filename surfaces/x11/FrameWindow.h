// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The frame of a show window on X11 (the show window, the other monitors'
// windows) shown from memory shared with the X server, in a child window
// of its own on a connection of its own: Qt keeps no backing store for the
// show window and has nothing to paint in it. Where no such child can be
// made (another Qt platform, as in the tests) the window's Qt paints the
// frame instead. Presents go from the pacing thread, right after each
// frame, once the child is up (Direct).
#include "platform/core/Rect.h"

#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

namespace lf {

class TBitmap;
class THostWindow;
class TPixelStore;
class TRegion;
class TX11Window;

class TX11FrameWindow {
public:
    // A connection of its own on the xcb platform; then Window asks Qt for
    // no painting of its own (Qt::WA_PaintOnScreen).
    explicit TX11FrameWindow(QWidget& window);
    ~TX11FrameWindow();

    // Where the frame's pixels live (none without a connection).
    std::shared_ptr<TPixelStore> FrameStore();
    // The server paints the window black until the frame shows.
    void BlackBackground();
    // The child over Width x Height of the window, its exposures to
    // Exposed (GUI thread). Without it, Qt paints the frame after all.
    void ShowChild(int32_t width, int32_t height, std::function<void(const TRect&)> exposed);
    bool Direct() const { return FDirect; }
    void SetBounds(int32_t width, int32_t height);
    // Area of Frame to the server; false when not Direct (Qt is to present
    // it). A present queued before the window closed finds nothing to show
    // it in and is dropped.
    bool Present(TBitmap& frame, const TRegion& area);
    // The child's events are no more (the window closes).
    void Close();
    // For the window's paintEngine: none while the child shows the frame.
    bool QtPaints() const { return !FWindow.testAttribute(Qt::WA_PaintOnScreen); }
    // The child's own connection (null without one), for tests that watch
    // what it sends.
    TX11Window* Connection() const { return FConnection.get(); }

private:
    QWidget& FWindow;
    std::unique_ptr<TX11Window> FConnection;
    std::unique_ptr<THostWindow> FEvents;
    // Set before the show starts, never cleared while it plays.
    std::atomic<bool> FDirect{false};
};

} // namespace lf
