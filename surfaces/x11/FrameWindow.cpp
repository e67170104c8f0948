// SPDX-License-Identifier: GPL-3.0-or-later
#include "surfaces/x11/FrameWindow.h"

#include "platform/raster/Canvas.h"
#include "platform/x11/X11Window.h"
#include "surfaces/x11/HostWindow.h"

#include <QGuiApplication>

namespace lf {

// Brings a show window's frame to the screen through a child window on its own X connection, or
// leaves the job to Qt. The constructor connects and turns Qt's painting off; ShowChild makes the
// child and switches Present over to it, or turns Qt's painting back on when that fails. Close
// ends the child's events, and presents after it are swallowed.
TX11FrameWindow::TX11FrameWindow(QWidget& window) : FWindow(window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto connection = std::make_unique<TX11Window>(0);
    if (!connection->Connected())
        return;
    FConnection = std::move(connection);
    FWindow.setAttribute(Qt::WA_PaintOnScreen);
}

TX11FrameWindow::~TX11FrameWindow() = default;

std::shared_ptr<TPixelStore> TX11FrameWindow::FrameStore()
{
    return FConnection ? FConnection->SharedPixelStore() : nullptr;
}

void TX11FrameWindow::BlackBackground()
{
    if (FConnection && !QtPaints())
        FConnection->BlackBackground(uint32_t(FWindow.winId()));
}

void TX11FrameWindow::ShowChild(int32_t width, int32_t height, std::function<void(const TRect&)> exposed)
{
    if (!FConnection || FEvents)
        return;
    if (!FConnection->CreateChild(uint32_t(FWindow.winId()), {0, 0, width, height})) {
        FWindow.setAttribute(Qt::WA_PaintOnScreen, false); // Qt paints the frame after all
        FWindow.update();
        return;
    }
    // The window system's paint requests for the child.
    FEvents = std::make_unique<THostWindow>(*FConnection, [exposed = std::move(exposed)](const TX11Event& e) {
        if (e.Kind == TX11Event::Exposed)
            exposed(e.Rect);
    });
    // Set last, so that a present on the pacing thread that sees it true also finds FEvents in
    // place.
    FDirect = true;
}

void TX11FrameWindow::SetBounds(int32_t width, int32_t height)
{
    if (FDirect && FEvents)
        FConnection->SetBounds({0, 0, width, height});
}

bool TX11FrameWindow::Present(TBitmap& frame, const TRegion& area)
{
    if (!FDirect)
        return false;
    // Still true after Close: false would send the caller to Qt's painting in a closing window.
    if (!FEvents)
        return true;
    {
        // The server reads the pixels in place: no drawing meanwhile.
        TCanvasLock lock(frame.Canvas());
        FConnection->PutArea(frame, area);
    }
    // Outside the canvas lock: on the GUI thread this runs the exposure handler at once, and that
    // calls back into the show.
    FEvents->PollSoon();
    return true;
}

void TX11FrameWindow::Close() { FEvents.reset(); }

} // namespace lf
