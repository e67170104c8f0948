// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker/ui/PhotoGrid.h"

#include <QDropEvent>
#include <QMimeData>

namespace lf::maker {

// An icon view that leaves the order of its items to the model: dropEvent turns the pointer's
// position into a row through DropRow and passes the data to the model, without calling the base
// class.
TPhotoGrid::TPhotoGrid(QWidget* parent) : QListView(parent)
{
    setViewMode(QListView::IconMode);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Snap);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
}

int TPhotoGrid::DropRow(const QPoint& pos) const
{
    const int rows = model() ? model()->rowCount() : 0;
    for (int row = 0; row < rows; ++row) {
        const QRect tile = visualRect(model()->index(row, 0));
        // With a tile from 0 to 99 both ways, a drop at (30, 50) goes before it and one at (70,
        // 50) goes on to the next. A drop right of a row's last tile lies above the next row, so
        // it goes before that row's first tile.
        if (pos.y() < tile.top() || (pos.y() <= tile.bottom() && pos.x() < tile.center().x()))
            return row;
    }
    return rows;
}

void TPhotoGrid::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    const int row = DropRow(event->position().toPoint());
    if (!model() || !model()->canDropMimeData(data, event->dropAction(), row, 0, {})) {
        event->ignore();
        return;
    }
    model()->dropMimeData(data, event->dropAction(), row, 0, {});
    if (data->hasUrls()) {
        event->acceptProposedAction();
    } else {
        // Photos moved inside the list: moved already, so the drag must not
        // take that as a move out and remove them.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
    // The base class would end the drag's scrolling and state; as it is not called, that is done
    // here.
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
}

} // namespace lf::maker
