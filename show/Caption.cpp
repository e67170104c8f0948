// SPDX-License-Identifier: GPL-3.0-or-later
#include "show/Caption.h"

#include "platform/raster/Bitmap.h"

#include <QDateTime>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace lf {

namespace {

constexpr int32_t MinPixelSize = 10;

} // namespace

namespace {

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// The date part alone decides; a camera that never had its clock set
// writes zeros, which are no date. EXIF's own colons in the date part are
// taken as well.
QString DateText(const std::string& stored, const QLocale& locale)
{
    QString text = QString::fromStdString(stored.substr(0, 10));
    if (text.size() == 10 && text[4] == u':' && text[7] == u':') {
        text[4] = u'-';
        text[7] = u'-';
    }
    QDate date = QDate::fromString(text, u"yyyy-MM-dd");
    return date.isValid() ? locale.toString(date, QLocale::ShortFormat) : QString();
}

} // namespace

QString CaptionText(TCaptionKind kind, const std::string& stored, const std::string& place, const QLocale& locale)
{
    switch (kind) {
    case TCaptionKind::None:
        return {};
    case TCaptionKind::Date:
        return DateText(stored, locale);
    case TCaptionKind::Name:
    case TCaptionKind::Text:
        return FromUtf8(stored);
    case TCaptionKind::Place:
        return FromUtf8(place);
    case TCaptionKind::DatePlace: {
        // One line: the caption's band is one line high, and a long place
        // is cut short at its end, the date kept.
        const QString date = DateText(stored, locale), where = FromUtf8(place);
        return date.isEmpty() || where.isEmpty() ? date + where : date + QStringLiteral(" \u00B7 ") + where;
    }
    }
    return {};
}

int32_t CaptionPixelSize(int32_t viewHeight)
{
    return std::max(MinPixelSize, int32_t(std::lround(viewHeight * 0.025)));
}

void DrawCaption(TBitmap& bitmap, const TRect& photoRect, const QString& text)
{
    // Fonts need the GUI application (the preview runs without one when
    // there is no display).
    if (bitmap.Empty() || text.isEmpty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    const int32_t size = CaptionPixelSize(bitmap.Height());
    const int32_t margin = std::max(2, size * 2 / 3);
    // The caption's room: a band at the bottom of the photo from its middle
    // on to the right, reaching past the photo's edge into the backdrop
    // when a narrow photo leaves no room for the text. A photo too low for
    // the band leaves the caption out.
    const int32_t left = photoRect.Left + photoRect.Width() / 2 + margin, right = bitmap.Width() - margin;
    const int32_t roomHeight = size * 3 / 2;
    if (right - left < 2 * size || roomHeight + 2 * margin > photoRect.Height() / 3)
        return;
    const QRect room(left, photoRect.Bottom - margin - roomHeight, right - left, roomHeight);

    QFont font;
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(size);
    const QFontMetrics metrics(font);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, room.width() - size / 2);
    if (shown.isEmpty())
        return;
    QPainterPath path;
    path.addText(0, 0, font, shown);
    const QRectF box = path.boundingRect();
    // Right-aligned to the photo's corner where it fits, else as far right
    // as the room needs; on the room's baseline.
    const double end = std::clamp(double(photoRect.Right - margin), left + box.width() + size / 4.0, double(right));
    path.translate(end - box.right(), room.bottom() + 1 - metrics.descent());

    const int32_t stride =
        bitmap.Height() > 1 ? int32_t((bitmap.ScanLine(1) - bitmap.ScanLine(0)) * 4) : bitmap.Width() * 4;
    QImage image(reinterpret_cast<uchar*>(bitmap.ScanLine(0)), bitmap.Width(), bitmap.Height(), stride,
                 QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setClipRect(room);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(
        path, QPen(QColor(0, 0, 0, 200), std::max(2.0, size / 5.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.fillPath(path, QColor(245, 245, 245));
}

TAlbumBrowser::TDrawCaption CaptionDrawer()
{
    return [locale = QLocale::system()](TBitmap& bitmap, const TRect& photoRect, TCaptionKind kind,
                                        const std::string& caption, const std::string& place) {
        DrawCaption(bitmap, photoRect, CaptionText(kind, caption, place, locale));
    };
}

} // namespace lf
