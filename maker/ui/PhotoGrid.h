// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The photo grid: an icon view over the photo list whose drops always go
// through the list, in reading order. Qt's icon view moves a tile dragged
// inside it to wherever it is let go (over empty space it floats there and
// the order stays); here a drop anywhere says where in the order the
// photos go: before the tile it lands on or before, after the last one
// past the end.
#include <QListView>

namespace lf::maker {

class TPhotoGrid : public QListView {
public:
    explicit TPhotoGrid(QWidget* parent = nullptr);

    // The row a drop at Pos (viewport coordinates) goes before: the first
    // tile at or after it in reading order, left half of a tile included;
    // the row count past the last.
    int DropRow(const QPoint& pos) const;

protected:
    void dropEvent(QDropEvent* event) override;
};

} // namespace lf::maker
