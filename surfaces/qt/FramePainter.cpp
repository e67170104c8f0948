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

// Brings a show's frame into a widget through Qt's paint events. A present converts device
// rectangles to logical ones and repaints them, which comes back through the widget's paint event
// into Paint. A flag held across that call tells such a paint from one Qt asks for itself.
QRect LogicalArea(const TRect& device, double pixelRatio)
{
    // At ratio 1.5, device columns 10 to 20 become 6 to 14: a width of 8 that leaves no edge pixel
    // out.
    int left = int(device.Left / pixelRatio), top = int(device.Top / pixelRatio);
    int right = int(std::ceil(device.Right / pixelRatio));
    int bottom = int(std::ceil(device.Bottom / pixelRatio));
    return QRect(left, top, right - left, bottom - top);
}

QRegion LogicalArea(const TRegion& device, double pixelRatio)
{
    // Qt takes bands as they are; the rectangles of a list that may
    // overlap, or rounded to another pixel size, are joined into bands first.
    QList<QRect> rects;
    if (pixelRatio == 1 && !device.IsDeferred()) {
        device.ForEachRect([&rects](const TRect& r) { rects.push_back(QRect(r.Left, r.Top, r.Width(), r.Height())); });
        QRegion region;
        region.setRects(rects.constData(), int(rects.size()));
        return region;
    }
    std::vector<TRect> logical;
    device.ForEachPiece([&](const TRect& r) {
        const QRect q = LogicalArea(r, pixelRatio);
        // Edges are taken as left plus width, since QRect::right() is one less than the exclusive
        // edge TRect holds.
        logical.push_back({q.left(), q.top(), q.left() + q.width(), q.top() + q.height()});
    });
    return LogicalArea(TRegion::FromRects(logical), 1);
}

void PaintFrame(QWidget& widget, TBitmap& frame, double pixelRatio)
{
    if (frame.Empty())
        return;
    TCanvasLock lock(frame.Canvas());
    // The image wraps the frame's pixels without copying them, so the lock must last until the
    // drawing is done.
    QImage image(reinterpret_cast<const uchar*>(frame.ScanLine(0)), frame.Width(), frame.Height(), frame.Width() * 4,
                 QImage::Format_RGB32);
    image.setDevicePixelRatio(pixelRatio);
    QPainter painter(&widget);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, image);
}

void TFramePainter::Present(const TRegion& area, double pixelRatio)
{
    FPresenting = true;
    // repaint() paints before it returns; update() would paint later, with the flag already
    // cleared.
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
