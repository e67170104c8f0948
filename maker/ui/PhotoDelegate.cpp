// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker/ui/PhotoDelegate.h"

#include "maker/document/PhotoList.h"
#include "maker/document/Thumbnailer.h"

#include <QPainter>

namespace lf::maker {

namespace {

// Each cell is painted from the top down: selection, thumbnail or placeholder, pair frame, problem
// mark, name and place. The texts and states come from the model's roles, and FPhotos is used
// directly just to ask for a thumbnail and to learn whether places are shown. The margins in
// sizeHint and paint must agree, or the texts lose their room.
constexpr int CellSize = ShownThumbnailSize; // a thumbnail cell
const QColor PairColour(40, 120, 220);

} // namespace

TPhotoDelegate::TPhotoDelegate(TPhotoList& photos, QObject* parent) : QStyledItemDelegate(parent), FPhotos(photos) {}

QSize TPhotoDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // A line more for the places, in every cell alike: the grid's cells are
    // one size.
    return {CellSize + 8, CellSize + 28 + (FPhotos.PlacesShown() ? option.fontMetrics.height() : 0)};
}

// The pair's frame: around the box on the photo's outer side, running on
// to the cell's edge on its partner's, so that two neighbours in a row
// read as one.
void TPhotoDelegate::PaintPair(QPainter* p, const QRect& cell, const QRect& box, int part) const
{
    if (part == TPhotoList::Alone)
        return;
    const bool first = part == TPhotoList::PairFirst;
    // The first photo's frame starts 1 pixel inside the box and runs to the cell's right edge; the
    // second's mirrors it. The gap between the two boxes is thus bridged.
    const QRect frame =
        box.adjusted(first ? 1 : cell.left() - box.left(), 1, first ? cell.right() - box.right() : -1, -1);
    p->setPen(QPen(PairColour, 3));
    p->drawLine(frame.topLeft(), frame.topRight());
    p->drawLine(frame.bottomLeft(), frame.bottomRight());
    // Just the outer side gets an upright line; the side towards the partner stays open.
    p->drawLine(first ? frame.topLeft() : frame.topRight(), first ? frame.bottomLeft() : frame.bottomRight());
}

void TPhotoDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    p->save();
    // The 4 pixels on each side are the 8 that sizeHint adds to CellSize.
    const QRect cell = option.rect.adjusted(4, 4, -4, -4);
    if (option.state & QStyle::State_Selected)
        p->fillRect(option.rect, option.palette.highlight());
    const QRect box(cell.left(), cell.top(), cell.width(), CellSize);
    const QString problem = index.data(TPhotoList::ProblemRole).toString();
    QImage thumb = index.data(Qt::DecorationRole).value<QImage>();
    if (thumb.isNull()) {
        p->fillRect(box.adjusted(8, 8, -8, -8), option.palette.mid());
        // A photo with a problem is not asked for again, or each repaint would repeat the request.
        if (problem.isEmpty())
            FPhotos.RequestThumbnail(index.row());
    } else {
        // The whole photo is fitted and centred, not cut: in a box of 160 by 160, one of 400 by
        // 300 is drawn at 160 by 120.
        QSize size = thumb.size().scaled(box.size(), Qt::KeepAspectRatio);
        QRect at(QPoint(0, 0), size);
        at.moveCenter(box.center());
        p->setRenderHint(QPainter::SmoothPixmapTransform);
        p->drawImage(at, thumb);
    }
    // Drawn over the thumbnail, and given the full cell so that the frame can reach its edge.
    PaintPair(p, option.rect, box, index.data(TPhotoList::PairRole).toInt());
    if (!problem.isEmpty()) {
        QRect mark(box.right() - 28, box.top() + 4, 24, 24);
        p->setRenderHint(QPainter::Antialiasing);
        p->setBrush(QColor(200, 30, 30));
        p->setPen(Qt::white);
        p->drawEllipse(mark);
        p->drawText(mark, Qt::AlignCenter, QStringLiteral("!"));
    }
    const bool selected = option.state & QStyle::State_Selected;
    p->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    QRect text(cell.left(), box.bottom() + 2, cell.width(), cell.bottom() - box.bottom() - 2);
    // Eliding in the middle keeps both the start of a long name and its end, where numbers and the
    // suffix stand.
    p->drawText(text, Qt::AlignHCenter | Qt::AlignTop,
                option.fontMetrics.elidedText(index.data().toString(), Qt::ElideMiddle, text.width()));
    const QString place = index.data(TPhotoList::PlaceRole).toString();
    if (!place.isEmpty()) {
        // One text line below the name, in the extra height that sizeHint adds while places are
        // shown.
        const QRect line = text.adjusted(0, option.fontMetrics.height() + 2, 0, 0);
        p->setPen(selected ? option.palette.color(QPalette::HighlightedText) : PairColour.darker(130));
        p->drawText(line, Qt::AlignHCenter | Qt::AlignTop,
                    option.fontMetrics.elidedText(place, Qt::ElideRight, line.width()));
    }
    // Undoes the pens, brush and render hints set above, since the view paints other cells with
    // the same painter.
    p->restore();
}

} // namespace lf::maker
