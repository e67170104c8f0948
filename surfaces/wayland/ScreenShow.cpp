// SPDX-License-Identifier: GPL-3.0-or-later
#include "surfaces/wayland/ScreenShow.h"

#include "platform/qt/ErrorBox.h"
#include "show/ShowGroup.h"

#include <QPainter>
#include <QScreen>

namespace lf {

TScreenShow::TScreenShow(QScreen* screen, const std::string& albumFile, const TShowSettings& settings,
                         TShowGroup& group)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), FScreen(screen)
{
    setObjectName("fmScreen");
    setAttribute(Qt::WA_QuitOnClose, false);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setCursor(Qt::BlankCursor);
    FPixelRatio = screen->devicePixelRatio();
    MakeShow(albumFile, settings, TShowMusic::Silent);
    Show()->JoinGroup(group);
    // Qt moves a window to the screen its geometry lies on: both agree.
    setScreen(screen);
    setGeometry(screen->geometry());
    showFullScreen();
}

TScreenShow::~TScreenShow() { DropShow(); }

int32_t TScreenShow::SurfaceWidth() const
{
    return FGivenSize.isEmpty() ? int32_t(FScreen->geometry().width() * FScreen->devicePixelRatio())
                                : FGivenSize.width();
}

int32_t TScreenShow::SurfaceHeight() const
{
    return FGivenSize.isEmpty() ? int32_t(FScreen->geometry().height() * FScreen->devicePixelRatio())
                                : FGivenSize.height();
}

void TScreenShow::resizeEvent(QResizeEvent*)
{
    if (Closing())
        return;
    QSize given = size() * devicePixelRatio();
    if (given.isEmpty() || given == FGivenSize)
        return;
    FGivenSize = given;
    FPixelRatio = devicePixelRatio();
    Show()->Resize(SurfaceWidth(), SurfaceHeight());
}

void TScreenShow::showEvent(QShowEvent*)
{
    if (FStarted)
        return;
    FStarted = true;
    RunHandler([this] { StartShow(); });
}

void TScreenShow::PresentArea(TBitmap&, const TRegion& area) { FPainter.Present(area, FPixelRatio); }

void TScreenShow::paintEvent(QPaintEvent*)
{
    if (!Show())
        return;
    if (!FStarted) {
        QPainter(this).fillRect(rect(), Qt::black);
        return;
    }
    FPainter.Paint(*Show(), FPixelRatio);
}

} // namespace lf
