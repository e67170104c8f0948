// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A cell of the photo grid: the photo's thumbnail (a grey box until it
// comes), its name, and a red mark on a photo that is left out. A row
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
    TPhotoList& FPhotos;
};

} // namespace lf::maker
