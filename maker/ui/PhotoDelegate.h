// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A cell of the photo grid: the photo's thumbnail (a grey box until it
// comes), its name, a red mark on a photo that is left out; while the
// album shows them, the place under the name and a frame joining the two
// photos of a portrait pair. A row
// painted without its thumbnail asks the list for it, ahead of the rest:
// what is on screen comes first.
#include <QStyledItemDelegate>

namespace lf::maker {

class TPhotoList;

class TPhotoDelegate : public QStyledItemDelegate {
public:
    TPhotoDelegate(TPhotoList& photos, QObject* parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void PaintPair(QPainter* p, const QRect& cell, const QRect& box, int part) const;

    TPhotoList& FPhotos;
};

} // namespace lf::maker
