// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker/document/PhotoDrag.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <QUrl>

namespace lf::maker {

namespace {

// Packs row numbers into a drag and reads them back, and takes local file paths out of a drag from
// elsewhere. Writer and reader agree only through this format name and the layout under it: bare
// ints, one after another, with no count in front.
constexpr char RowsMime[] = "application/x-lumenfold-maker-rows";

} // namespace

QStringList PhotoDragFormats() { return {QString::fromLatin1(RowsMime), QStringLiteral("text/uri-list")}; }

QMimeData* RowsDrag(const QModelIndexList& indexes)
{
    QByteArray rows;
    QDataStream out(&rows, QIODevice::WriteOnly);
    for (const auto& i : indexes)
        out << i.row();
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(RowsMime), rows);
    return data;
}

bool TakesDrop(const QMimeData* data) { return data->hasFormat(QString::fromLatin1(RowsMime)) || data->hasUrls(); }

std::optional<QList<int>> DraggedRows(const QMimeData* data)
{
    if (!data->hasFormat(QString::fromLatin1(RowsMime)))
        return std::nullopt;
    QList<int> rows;
    QDataStream in(data->data(QString::fromLatin1(RowsMime)));
    // No count was written, so the end of the bytes ends the list: rows 2 and 5 make eight bytes
    // and two passes.
    while (!in.atEnd()) {
        int r = -1;
        in >> r;
        rows.append(r);
    }
    return rows;
}

QStringList DroppedFiles(const QMimeData* data)
{
    QStringList paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    return paths;
}

} // namespace lf::maker
