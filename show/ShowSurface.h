// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a show's frames go: the full-screen window, a screen-saver daemon's
// window, a widget inside another program. The show draws into a frame
// bitmap of its own, from whichever thread draws, and asks its surface on
// the GUI thread to put what changed on the screen. The surface, in turn,
// tells the show when its size changes (TShow::Resize) and when the window
// system has lost its pixels (TShow::Paint).
//
// A surface is best made on TShowHost (show/ShowHost.h), which runs the
// show's life and its input rules and cuts each present to the frame.
#include "platform/core/Rect.h"
#include "platform/raster/Bitmap.h"
#include "platform/raster/Region.h"

#include <memory>

namespace lf {

class TShowSurface {
public:
    virtual ~TShowSurface() = default;
    // The size the show draws at, in device pixels.
    virtual int32_t SurfaceWidth() const = 0;
    virtual int32_t SurfaceHeight() const = 0;
    // GUI thread (or the drawing thread, below): Changed is to be shown,
    // the exact area drawn, as rectangles that may overlap; it may reach
    // beyond Frame (an exposure of a window bigger than the frame) and is
    // never empty. Frame's canvas is not locked: drawing may go on
    // meanwhile, and the surface locks what it reads.
    virtual void Present(TBitmap& frame, const TRegion& changed) = 0;
    // Whether Present may run on the thread that draws, right after each
    // transition frame, rather than on the GUI thread a wake-up later (a
    // surface with a display connection of its own). Asked from any thread.
    virtual bool PresentsWhereDrawn() const { return false; }
    // Where the frame's pixels are to live (the heap when null): memory the
    // surface can show in place. Asked once, before the frame is made.
    virtual std::shared_ptr<TPixelStore> FrameStore() { return nullptr; }
};

} // namespace lf
