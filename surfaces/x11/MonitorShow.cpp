// SPDX-License-Identifier: GPL-3.0-or-later
#include "surfaces/x11/MonitorShow.h"

#include "platform/qt/ErrorBox.h"
#include "show/ShowGroup.h"

#include <QScreen>

namespace lf {

// Plays a silent show over one X11 monitor, bypassing the window manager. The constructor makes
// the show, joins the group, prepares the child window, maps the window and then starts the show.
// Frames go through PresentArea to the child or, without one, through FFrame and paintEvent;
// Follow adapts everything to a changed monitor.
TMonitorShow::TMonitorShow(QScreen* screen, const std::string& albumFile, const TShowSettings& settings,
                           TShowGroup& group)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus),
      FScreen(screen), FFrame(*this, screen->devicePixelRatio())
{
    SetUpShowWindow(*this, "fmMonitor", TShowWindowRole::OtherScreen);
    setGeometry(screen->geometry());
    MakeShow(albumFile, settings, TShowMusic::Silent);
    Show()->JoinGroup(group);
    // Set before show() maps the window, so that it comes up black and not with stale content.
    FFrameWindow.BlackBackground();
    TBitmap& frame = Show()->Frame();
    FFrameWindow.ShowChild(frame.Width(), frame.Height(), [this](const TRect& exposed) {
        if (!Closing()) {
            RunHandler([this] { Show()->Paint(); });
            Show()->Invalidate(exposed);
        }
    });
    show();
    Show()->Invalidate({0, 0, Show()->Frame().Width(), Show()->Frame().Height()});
    StartShow();
}

TMonitorShow::~TMonitorShow()
{
    DropShow(); // the frame's pixels go before the frame window's connection
    FFrameWindow.Close();
}

int32_t TMonitorShow::SurfaceWidth() const
{
    // Qt's geometry is logical: 1920 wide at ratio 2 makes a surface of 3840 pixels.
    return int32_t(FScreen->geometry().width() * FScreen->devicePixelRatio());
}
int32_t TMonitorShow::SurfaceHeight() const
{
    return int32_t(FScreen->geometry().height() * FScreen->devicePixelRatio());
}

std::shared_ptr<TPixelStore> TMonitorShow::FrameStore() { return FFrameWindow.FrameStore(); }

void TMonitorShow::Follow()
{
    if (Closing())
        return;
    setGeometry(FScreen->geometry());
    Show()->Resize(SurfaceWidth(), SurfaceHeight());
    // The child takes its size from the frame, so this comes after the show's resize.
    FFrameWindow.SetBounds(Show()->Frame().Width(), Show()->Frame().Height());
}

void TMonitorShow::PresentArea(TBitmap& frame, const TRegion& area)
{
    if (!FFrameWindow.Present(frame, area))
        FFrame.Present(area);
}

// Without an engine Qt cannot draw in the window, and so not over the child's picture either.
QPaintEngine* TMonitorShow::paintEngine() const { return FFrameWindow.QtPaints() ? QWidget::paintEngine() : nullptr; }

void TMonitorShow::paintEvent(QPaintEvent*)
{
    if (FFrameWindow.QtPaints())
        FFrame.Paint(Show(), true);
}

} // namespace lf
