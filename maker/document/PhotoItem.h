// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The photo list's records: one photo each, as the album will take it,
// and how files and folders given by the user become them.
#include "albumkit/Inputs.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace lf::maker {

struct TPhotoItem {
    pack::TPhotoSource Source;
    QString Problem;  // why it is left out of the album; empty: usable
    qint64 Bytes = 0; // the file's (or block's) size, for the estimate
    // What the grid and a screen reader call it: the file's name; for a
    // photo stored in an album, the name its album kept as its caption,
    // else the album's name and its place there, which an edit never
    // renumbers.
    QString Name;
    bool operator==(const TPhotoItem&) const = default;
};

// The key of a photo's thumbnail: its path, and its block for a stored one.
QString PhotoKey(const pack::TPhotoSource& source);

// Files and folders as photos: folders list their images (subfolders too
// with Recursive), files that are not images come with their problem, an
// album gives its stored photos (and goes to Albums, when given). The files
// a folder held that are not photos go to Skipped, when given. Raises
// EPackError for an unreadable folder.
std::vector<TPhotoItem> CollectItems(const QStringList& paths, bool recursive, QStringList* skipped = nullptr,
                                     std::vector<pack::TAlbumSource>* albums = nullptr);

// What the maker says of a file left out: empty, not a photo.
QString SkipReason(const QString& path);

} // namespace lf::maker
