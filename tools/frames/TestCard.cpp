// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestCard.h"

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace lf::frames {

// Paints the test card with Qt and copies it into a bitmap, making a GUI application first if the
// process has none. The card is built in layers, each over the last: colour ramp, grid, circle,
// labels. The application must outlive all text drawing, so callers keep the returned pointer; it
// is null when one already existed.
std::shared_ptr<QGuiApplication> NeedGuiApplication()
{
    if (QCoreApplication::instance())
        return nullptr;
    // A platform chosen in the environment wins over the offscreen default.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps referring to argc and argv after its constructor, so they must be
    // static.
    static int argc = 1;
    static char name[] = "lumenfold-frames";
    static char* argv[] = {name, nullptr};
    return std::make_shared<QGuiApplication>(argc, argv);
}

void MakeTestCard(TBitmap& bitmap, int32_t width, int32_t height)
{
    auto app = NeedGuiApplication();
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // At width 192 the hue runs from 0 at x = 0 to 359 at x = 191; the max avoids dividing
            // by zero when the card is one pixel wide.
            int hue = x * 359 / std::max(width - 1, 1);
            int value = 255 - y * 150 / std::max(height - 1, 1);
            line[x] = QColor::fromHsv(hue, 200, value).rgb();
        }
    }
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 160), std::max(1, width / 400)));
    for (int i = 1; i < 8; ++i) {
        p.drawLine(width * i / 8, 0, width * i / 8, height);
        p.drawLine(0, height * i / 8, width, height * i / 8);
    }
    p.setPen(QPen(Qt::black, std::max(2, width / 200)));
    int r = std::min(width, height) * 3 / 8;
    p.drawEllipse(QPoint(width / 2, height / 2), r, r);
    QFont font;
    font.setPixelSize(std::max(8, height / 8));
    font.setBold(true);
    p.setFont(font);
    const char* labels[] = {"TL", "TR", "BL", "BR"};
    // The column is q % 2 and the row q / 2, so q = 2 is the left cell of the lower row, "BL". The
    // black copy, 2 pixels off, keeps the white text readable on bright hues.
    for (int q = 0; q < 4; ++q) {
        QRect cell((q % 2) * width / 2, (q / 2) * height / 2, width / 2, height / 2);
        p.setPen(Qt::black);
        p.drawText(cell.translated(2, 2), Qt::AlignCenter, labels[q]);
        p.setPen(Qt::white);
        p.drawText(cell, Qt::AlignCenter, labels[q]);
    }
    p.end();
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x)
            bitmap.ScanLine(y)[x] = line[x] & 0xFFFFFFu;
    }
}

} // namespace lf::frames
