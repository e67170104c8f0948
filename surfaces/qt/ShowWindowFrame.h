// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the show's own top-level windows share (the X11 show window and the
// other monitors' windows, the full-screen window on Wayland and the other
// outputs' windows): how such a window is set up, its frame presented and
// painted through Qt (black until the show starts), and the size the
// compositor gave it.
#include "surfaces/qt/FramePainter.h"

#include <QSize>

class QWidget;

namespace lf {

class TShow;

// Who a show window is: the show itself (it reads the pointer and takes the
// keyboard) or another screen's, which never takes the focus from it.
enum class TShowWindowRole { Main, OtherScreen };

// Object name Name (the window title too for the main one), opaque paints
// without the system's background, the pointer blank.
void SetUpShowWindow(QWidget& window, const char* name, TShowWindowRole role);

class TShowWindowFrame {
public:
    TShowWindowFrame(QWidget& window, qreal pixelRatio) : FWindow(window), FPainter(window), FPixelRatio(pixelRatio) {}

    // Area of the frame to the screen through Qt.
    void Present(const TRegion& area) { FPainter.Present(area, FPixelRatio); }
    // From the window's paint event: black until Started, then the frame.
    void Paint(TShow* show, bool started);
    // From the window's resize event: whether its size in device pixels
    // changed (Given and the pixel ratio are then the new ones).
    bool TakeSize();
    // What the compositor gave the window, in device pixels (empty until
    // it said).
    QSize Given() const { return FGiven; }

private:
    QWidget& FWindow;
    TFramePainter FPainter;
    QSize FGiven;
    qreal FPixelRatio;
};

} // namespace lf
