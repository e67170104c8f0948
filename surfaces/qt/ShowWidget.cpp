// SPDX-License-Identifier: GPL-3.0-or-later
#include "surfaces/qt/ShowWidget.h"

#include "platform/raster/Canvas.h"
#include "surfaces/qt/FramePainter.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <cmath>

namespace lf {

TShowWidget::TShowWidget(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(tr("Show preview"));
}

TShowWidget::~TShowWidget() { Stop(); }

bool TShowWidget::Play(const std::string& albumFile, const TShowSettings& settings, bool musicAllowed)
{
    Stop();
    auto show = std::make_unique<TShow>(*this, albumFile, settings, musicAllowed);
    if (!show->Valid())
        return false;
    FShow = std::move(show);
    FShow->Paint();
    FShow->Start();
    update();
    return true;
}

void TShowWidget::Stop()
{
    if (FShow)
        FShow->Close();
}

int32_t TShowWidget::SurfaceWidth() const { return int32_t(std::lround(width() * devicePixelRatioF())); }
int32_t TShowWidget::SurfaceHeight() const { return int32_t(std::lround(height() * devicePixelRatioF())); }

void TShowWidget::Present(TBitmap&, const TRect& changed)
{
    FPresenting = true;
    repaint(LogicalArea(changed, devicePixelRatioF()));
    FPresenting = false;
}

void TShowWidget::paintEvent(QPaintEvent* event)
{
    if (!FShow) {
        QPainter(this).fillRect(event->rect(), Qt::black);
        return;
    }
    if (!FPresenting)
        FShow->Paint();
    PaintFrame(*this, FShow->Frame(), devicePixelRatioF());
}

void TShowWidget::resizeEvent(QResizeEvent*)
{
    if (FShow)
        FShow->Resize(SurfaceWidth(), SurfaceHeight());
}

} // namespace lf
