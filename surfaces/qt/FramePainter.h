// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Painting a show's frame into a Qt widget: shared by the surfaces that
// present through Qt's own backing store (the embedded widget, the
// full-screen windows where no window of our own shows the frame).
#include "platform/core/Rect.h"
#include "platform/raster/Region.h"

#include <QRect>
#include <QRegion>

class QWidget;

namespace lf {

class TBitmap;
class TShow;

// Device pixels to the widget's logical ones, rounded outwards.
QRect LogicalArea(const TRect& device, double pixelRatio);
QRegion LogicalArea(const TRegion& device, double pixelRatio);
// Inside a paint event of Widget: the whole frame at (0, 0), read under the
// frame's lock.
void PaintFrame(QWidget& widget, TBitmap& frame, double pixelRatio);

// A widget's present and paint of a show's frame. A present repaints the
// changed area from the frame as it is; any other paint (the window system
// lost the widget's pixels) first has the show paint its current picture
// into the frame.
class TFramePainter {
public:
    explicit TFramePainter(QWidget& widget) : FWidget(widget) {}
    // Area of the frame (device pixels) to the screen now, exactly that.
    void Present(const TRegion& area, double pixelRatio);
    // From the widget's paint event.
    void Paint(TShow& show, double pixelRatio);

private:
    QWidget& FWidget;
    bool FPresenting = false;
};

} // namespace lf
