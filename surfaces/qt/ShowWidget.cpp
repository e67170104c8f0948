// SPDX-License-Identifier: GPL-3.0-or-later
#include "surfaces/qt/ShowWidget.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <cmath>

namespace lf {

// Plays an album inside an ordinary widget, joining Qt's events to the show host. Play makes and
// starts a show at the widget's current size, presents go out through the frame painter, and paint
// and resize events are passed to the show while there is one.
TShowWidget::TShowWidget(QWidget* parent) : QWidget(parent), TShowHost(TFatalEnd::Pacing)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(tr("Show preview"));
}

// Done here because FPainter is already destroyed when the host's own destructor runs.
TShowWidget::~TShowWidget() { DropShow(); }

bool TShowWidget::Play(const std::string& albumFile, const TShowSettings& settings, TShowMusic music)
{
    Stop();
    if (!MakeShow(albumFile, settings, music)) {
        // By now the invalid show has replaced the earlier one; dropping it makes the next paint
        // black.
        DropShow();
        update();
        return false;
    }
    StartShow();
    return true;
}

int32_t TShowWidget::SurfaceWidth() const { return int32_t(std::lround(width() * devicePixelRatioF())); }
int32_t TShowWidget::SurfaceHeight() const { return int32_t(std::lround(height() * devicePixelRatioF())); }

void TShowWidget::PresentArea(TBitmap&, const TRegion& area) { FPainter.Present(area, devicePixelRatioF()); }

void TShowWidget::paintEvent(QPaintEvent* event)
{
    if (!Show()) {
        QPainter(this).fillRect(event->rect(), Qt::black);
        return;
    }
    FPainter.Paint(*Show(), devicePixelRatioF());
}

void TShowWidget::resizeEvent(QResizeEvent*)
{
    if (Show())
        Show()->Resize(SurfaceWidth(), SurfaceHeight());
}

} // namespace lf
