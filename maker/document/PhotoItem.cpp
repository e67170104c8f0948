// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker/document/PhotoItem.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>

namespace lf::maker {

// Turns paths into photo records and gives each photo a key. CollectItems lets the packer expand
// what it is given, then fills in size, name and, for a file that does not look like an image, the
// reason from SkipReason. A stored photo's key adds its block's offset and size, since photos of
// one album share its path: offset 4096 and size 500 add "#4096+500".
QString PhotoKey(const pack::TPhotoSource& source)
{
    QString key = QString::fromStdString(source.Path);
    if (source.Stored)
        key += QStringLiteral("#%1+%2").arg(source.Block.Offset).arg(source.Block.Size);
    return key;
}

QString SkipReason(const QString& path)
{
    // The order of the tests matters: a missing path is no regular file either and has size 0, so
    // the later answers would hide the real reason.
    QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("not found");
    if (!info.isFile())
        return QStringLiteral("not a regular file");
    if (info.size() == 0)
        return QStringLiteral("empty");
    return QStringLiteral("not a photo the album takes (JPEG, PNG, WebP, TIFF or HEIC)");
}

std::vector<TPhotoItem> CollectItems(const QStringList& paths, bool recursive, QStringList* skipped,
                                     std::vector<pack::TAlbumSource>* albums)
{
    std::vector<std::string> args, passed;
    for (const auto& p : paths)
        args.push_back(p.toStdString());
    std::vector<TPhotoItem> items;
    QHash<QString, int> stored; // photos of each album so far
    for (auto& source : pack::CollectPhotos(args, {.Recursive = recursive}, passed, albums)) {
        const QString path = QString::fromStdString(source.Path);
        TPhotoItem item{source, {}, 0, QFileInfo(path).fileName()};
        if (source.Stored) {
            item.Bytes = source.Block.Size;
            // Counted for captioned photos too, so one without a caption that follows two with
            // captions is still photo 3. A new album's count starts from 0.
            const int place = ++stored[path];
            if (source.CaptionKind == TCaptionKind::Name && !source.Caption.empty())
                item.Name = QString::fromStdString(source.Caption);
            else // in the photo list's words (its context for a translation)
                item.Name =
                    QCoreApplication::translate("lf::maker::TPhotoList", "%1, photo %2").arg(item.Name).arg(place);
        } else {
            item.Bytes = QFileInfo(path).size();
        }
        if (!source.Stored && !pack::LooksLikeImage(source.Path))
            item.Problem = SkipReason(path);
        items.push_back(std::move(item));
    }
    if (skipped)
        for (const auto& path : passed)
            skipped->append(QString::fromStdString(path));
    return items;
}

} // namespace lf::maker
