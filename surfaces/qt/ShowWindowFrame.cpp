// SPDX-License-Identifier: GPL-3.0-or-later
#include "surfaces/qt/ShowWindowFrame.h"

#include <QPainter>
#include <QWidget>

namespace lf {

// Sets up the show's top-level windows by role, paints them black or from the frame, and records
// their device size with the pixel ratio used for painting.
void SetUpShowWindow(QWidget& window, const char* name, TShowWindowRole role)
{
    window.setObjectName(name);
    if (role == TShowWindowRole::Main) {
        window.setWindowTitle(name);
        // Without tracking, Qt reports pointer moves only while a button is held.
        window.setMouseTracking(true);
    } else {
        // The main window's end ends it; its input is the main window's.
        window.setAttribute(Qt::WA_QuitOnClose, false);
        window.setAttribute(Qt::WA_ShowWithoutActivating);
    }
    window.setAttribute(Qt::WA_OpaquePaintEvent);
    window.setAttribute(Qt::WA_NoSystemBackground);
    window.setCursor(Qt::BlankCursor);
}

void TShowWindowFrame::Paint(TShow* show, bool started)
{
    if (!show)
        return;
    // No photo before the show starts.
    if (!started) {
        // The window is marked opaque, so Qt clears nothing beneath and the black must be painted.
        QPainter(&FWindow).fillRect(FWindow.rect(), Qt::black);
        return;
    }
    FPainter.Paint(*show, FPixelRatio);
}

bool TShowWindowFrame::TakeSize()
{
    const QSize given = FWindow.size() * FWindow.devicePixelRatio();
    // An empty or repeated size changes nothing, so the last usable one stays.
    if (given.isEmpty() || given == FGiven)
        return false;
    FGiven = given;
    FPixelRatio = FWindow.devicePixelRatio();
    return true;
}

} // namespace lf
