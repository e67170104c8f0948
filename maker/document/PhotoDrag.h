// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a drag to or from the photo list carries: the list's own rows, in a
// format of ours, when photos are moved inside the view; files
// (text/uri-list) from elsewhere, which are added.
#include <QList>
#include <QModelIndex>
#include <QStringList>

#include <optional>

class QMimeData;

namespace lf::maker {

// The formats the list takes, ours first.
QStringList PhotoDragFormats();
// Indexes' rows as a drag of ours; the caller owns it.
QMimeData* RowsDrag(const QModelIndexList& indexes);
// Whether the list takes Data: its own rows, or files.
bool TakesDrop(const QMimeData* data);
// The rows a drag of ours carries; nothing when Data is not one.
std::optional<QList<int>> DraggedRows(const QMimeData* data);
// The local files Data names; others are passed over.
QStringList DroppedFiles(const QMimeData* data);

} // namespace lf::maker
