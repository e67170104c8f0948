// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The freedesktop thumbnail cache on disk, as the maker reads and writes
// it, so that a folder seen before comes up at once: large/ holds 256 px
// PNGs named by the MD5 of the file's URI, and fail/lumenfold-maker/ the
// marks of files that cannot be thumbnailed, not tried again until they
// change. An entry counts only when its Thumb::URI and Thumb::MTime match
// the file; the entries we write say that they were made by decoding the
// whole photo (X-Lumenfold-Checked).
//
// The cache is the user's alone, and what is in it is not trusted: every
// folder from thumbnails/ down must be a real folder of the user's (a link
// is not followed, a folder of someone else's is not used and nothing but
// our own is chmod-ed), and an entry larger than its size class, or a file
// larger than such an entry can be, is passed over and made again.
#include <QByteArray>
#include <QFileInfo>
#include <QImage>
#include <QString>

#include <optional>

namespace lf::maker {

constexpr int ThumbnailSize = 256;
// The zlib level of a cached PNG: the cache wants a PNG, not a small one,
// and level 1 costs a fraction of the default's time.
constexpr int CachePngCompression = 1;
// The largest cached file read: a 256 px PNG at that level is under 300 KB.
constexpr qint64 MaxCachedBytes = 1 << 20;

// The thumbnail cache's folder: $XDG_CACHE_HOME/thumbnails, else
// <home>/.cache/thumbnails, where home is $HOME or the user's entry in the
// password database; empty when no home is known (nothing is cached then).
QString ThumbnailRoot();
// file:// and the absolute path, percent-encoded, as the cache keys it.
QString FileUri(const QString& path);
// Where the large thumbnail of Path is cached.
QString CachedThumbnailPath(const QString& path);

struct TThumbnail {
    QImage Image; // empty when the photo cannot be read: Problem says why
    QString Problem;
    QSize PhotoSize;     // the photo's own size, upright; empty when not known
    bool Checked = true; // false: another program's entry, not checked here
};

// One version of a file, as its entries are named and tagged.
struct TCacheEntryKey {
    QByteArray Name; // of the entry, in each folder of the cache
    QString Uri;
    qint64 MTime = 0;
    qint64 Bytes = 0; // the file's size
};
// Info is Path's, as it was when the file was looked at.
TCacheEntryKey CacheEntryKey(const QString& path, const QFileInfo& info);

// What the cache holds of the file: our own mark of a failure first
// (another program may have cached a thumbnail of the part that decodes),
// else its thumbnail, another program's only when TrustForeign.
std::optional<TThumbnail> CachedThumbnail(const TCacheEntryKey& key, bool trustForeign);
// Image becomes the file's entry; Stored is the photo's size as the file
// stores it (empty: not known).
void CacheThumbnail(const TCacheEntryKey& key, const QImage& image, QSize stored);
// The file is marked as one that cannot be thumbnailed, for Problem.
void CacheFailure(const TCacheEntryKey& key, const QString& problem);

} // namespace lf::maker
