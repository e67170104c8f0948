// SPDX-License-Identifier: GPL-3.0-or-later
#include "surfaces/qt/FramePainter.h"

#include "platform/qt/ErrorBox.h"
#include "platform/raster/Bitmap.h"
#include "platform/raster/Canvas.h"
#include "show/Show.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cmath>

namespace lf {

QRect LogicalArea(const TRect& device, double pixelRatio)
{
    int left = int(device.Left / pixelRatio), top = int(device.Top / pixelRatio);
    int right = int(std::ceil(device.Right / pixelRatio));
    int bottom = int(std::ceil(device.Bottom / pixelRatio));
    return QRect(left, top, right - left, bottom - top);
}

void PaintFrame(QWidget& widget, TBitmap& frame, double pixelRatio)
{
    if (frame.Empty())
        return;
    TCanvasLock lock(frame.Canvas());
    QImage image(reinterpret_cast<const uchar*>(frame.ScanLine(0)), frame.Width(), frame.Height(), frame.Width() * 4,
                 QImage::Format_RGB32);
    image.setDevicePixelRatio(pixelRatio);
    QPainter painter(&widget);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, image);
}

void TFramePainter::Present(const TRect& area, double pixelRatio)
{
    FPresenting = true;
    FWidget.repaint(LogicalArea(area, pixelRatio));
    FPresenting = false;
}

void TFramePainter::Paint(TShow& show, double pixelRatio)
{
    if (!FPresenting)
        RunHandler([&show] { show.Paint(); });
    PaintFrame(FWidget, show.Frame(), pixelRatio);
}

} // namespace lf
