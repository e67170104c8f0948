// SPDX-License-Identifier: GPL-3.0-or-later
#include "surfaces/x11/MonitorShow.h"

#include "platform/qt/ErrorBox.h"
#include "platform/raster/Canvas.h"
#include "platform/x11/X11Window.h"
#include "show/ShowGroup.h"
#include "surfaces/x11/HostWindow.h"

#include <QGuiApplication>
#include <QScreen>

namespace lf {

TMonitorShow::TMonitorShow(QScreen* screen, const std::string& albumFile, const TShowSettings& settings,
                           TShowGroup& group)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus),
      FScreen(screen), FFrame(*this, screen->devicePixelRatio())
{
    SetUpShowWindow(*this, "fmMonitor", TShowWindowRole::OtherScreen);
    setGeometry(screen->geometry());
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        auto window = std::make_unique<TX11Window>(0);
        if (window->Connected()) {
            FFrameWindow = std::move(window);
            setAttribute(Qt::WA_PaintOnScreen);
        }
    }
    MakeShow(albumFile, settings, TShowMusic::Silent);
    Show()->JoinGroup(group);
    if (FFrameWindow)
        FFrameWindow->BlackBackground(uint32_t(winId()));
    ShowFrameWindow();
    show();
    Show()->Invalidate({0, 0, Show()->Frame().Width(), Show()->Frame().Height()});
    StartShow();
}

TMonitorShow::~TMonitorShow()
{
    DropShow(); // the frame's pixels go before the frame window's connection
    FFrameEvents.reset();
}

int32_t TMonitorShow::SurfaceWidth() const
{
    return int32_t(FScreen->geometry().width() * FScreen->devicePixelRatio());
}
int32_t TMonitorShow::SurfaceHeight() const
{
    return int32_t(FScreen->geometry().height() * FScreen->devicePixelRatio());
}

std::shared_ptr<TPixelStore> TMonitorShow::FrameStore()
{
    return FFrameWindow ? FFrameWindow->SharedPixelStore() : nullptr;
}

void TMonitorShow::ShowFrameWindow()
{
    if (!FFrameWindow)
        return;
    TBitmap& frame = Show()->Frame();
    if (!FFrameWindow->CreateChild(uint32_t(winId()), {0, 0, frame.Width(), frame.Height()})) {
        setAttribute(Qt::WA_PaintOnScreen, false); // Qt paints the frame after all
        return;
    }
    FFrameEvents = std::make_unique<THostWindow>(*FFrameWindow, [this](const TX11Event& e) {
        if (e.Kind == TX11Event::Exposed && !Closing()) {
            RunHandler([this] { Show()->Paint(); });
            Show()->Invalidate(e.Rect);
        }
    });
    FDirectPresent = true;
}

void TMonitorShow::Follow()
{
    if (Closing())
        return;
    setGeometry(FScreen->geometry());
    Show()->Resize(SurfaceWidth(), SurfaceHeight());
    if (FFrameEvents)
        FFrameWindow->SetBounds({0, 0, Show()->Frame().Width(), Show()->Frame().Height()});
}

void TMonitorShow::PresentArea(TBitmap& frame, const TRegion& area)
{
    if (!FDirectPresent) {
        FFrame.Present(area);
        return;
    }
    // A present queued before the window closed finds its frame window
    // gone: nothing is left to show it in.
    if (!FFrameEvents)
        return;
    {
        // The server reads the pixels in place: no drawing meanwhile.
        TCanvasLock lock(frame.Canvas());
        FFrameWindow->PutArea(frame, area);
    }
    FFrameEvents->PollSoon();
}

QPaintEngine* TMonitorShow::paintEngine() const
{
    return testAttribute(Qt::WA_PaintOnScreen) ? nullptr : QWidget::paintEngine();
}

void TMonitorShow::paintEvent(QPaintEvent*)
{
    if (!testAttribute(Qt::WA_PaintOnScreen))
        FFrame.Paint(Show(), true);
}

} // namespace lf
