// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker/ui/PhotoDelegate.h"

#include "maker/document/PhotoList.h"
#include "maker/document/Thumbnailer.h"

#include <QPainter>

namespace lf::maker {

namespace {

constexpr int CellSize = ShownThumbnailSize; // a thumbnail cell

} // namespace

TPhotoDelegate::TPhotoDelegate(TPhotoList& photos, QObject* parent) : QStyledItemDelegate(parent), FPhotos(photos) {}

QSize TPhotoDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return {CellSize + 8, CellSize + 28};
}

void TPhotoDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    p->save();
    const QRect cell = option.rect.adjusted(4, 4, -4, -4);
    if (option.state & QStyle::State_Selected)
        p->fillRect(option.rect, option.palette.highlight());
    const QRect box(cell.left(), cell.top(), cell.width(), CellSize);
    const QString problem = index.data(TPhotoList::ProblemRole).toString();
    QImage thumb = index.data(Qt::DecorationRole).value<QImage>();
    if (thumb.isNull()) {
        p->fillRect(box.adjusted(8, 8, -8, -8), option.palette.mid());
        if (problem.isEmpty())
            FPhotos.RequestThumbnail(index.row());
    } else {
        QSize size = thumb.size().scaled(box.size(), Qt::KeepAspectRatio);
        QRect at(QPoint(0, 0), size);
        at.moveCenter(box.center());
        p->setRenderHint(QPainter::SmoothPixmapTransform);
        p->drawImage(at, thumb);
    }
    if (!problem.isEmpty()) {
        QRect mark(box.right() - 28, box.top() + 4, 24, 24);
        p->setRenderHint(QPainter::Antialiasing);
        p->setBrush(QColor(200, 30, 30));
        p->setPen(Qt::white);
        p->drawEllipse(mark);
        p->drawText(mark, Qt::AlignCenter, QStringLiteral("!"));
    }
    p->setPen(option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    QRect text(cell.left(), box.bottom() + 2, cell.width(), cell.bottom() - box.bottom() - 2);
    p->drawText(text, Qt::AlignHCenter | Qt::AlignTop,
                option.fontMetrics.elidedText(index.data().toString(), Qt::ElideMiddle, text.width()));
    p->restore();
}

} // namespace lf::maker
