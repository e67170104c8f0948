// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Thumbnails off the GUI thread, on every core: libvips shrinks on load and
// turns by the EXIF orientation; the freedesktop thumbnail cache
// ($XDG_CACHE_HOME/thumbnails/large, 256 px) is read first and written
// after, so a folder seen before (by us or a file manager) comes up at
// once. A cached PNG counts only when its Thumb::URI and Thumb::MTime match
// the file; files that cannot be thumbnailed are remembered under
// fail/lumenfold-maker/ and not tried again until they change. Photos
// stored in an album are thumbnailed from their blocks, without the cache.
#include "albumkit/Inputs.h"

#include <QImage>
#include <QObject>
#include <QSet>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <optional>

namespace lf::maker {

constexpr int ThumbnailSize = 256;
// What the grid keeps and shows: 2,000 photos' thumbnails in about 140 MB.
constexpr int ShownThumbnailSize = 160;
// The zlib level of a cached PNG: the cache wants a PNG, not a small one,
// and level 1 costs a fraction of the default's time.
constexpr int CachePngCompression = 1;

// The thumbnail cache's folder: $XDG_CACHE_HOME/thumbnails, else
// $HOME/.cache/thumbnails.
QString ThumbnailRoot();
// file:// and the absolute path, percent-encoded, as the cache keys it.
QString FileUri(const QString& path);
// Where the large thumbnail of Path is cached.
QString CachedThumbnailPath(const QString& path);

// Made on the calling thread: the cached thumbnail when it is current,
// else a new one (cached too). An empty image and a problem when the file
// cannot be read.
QImage MakeThumbnail(const pack::TPhotoSource& source, QString& problem);

// The photos waiting for a thumbnail, taken from the front; an urgent one
// goes there, and one waiting already moves there when it becomes urgent.
// Any thread.
class TThumbnailQueue {
public:
    struct TJob {
        QString Key;
        pack::TPhotoSource Source;
    };
    void Put(TJob job, bool urgent);
    // Moves Key's job to the front; false when it is not waiting.
    bool Promote(const QString& key);
    std::optional<TJob> Take();

private:
    std::mutex FLock;
    std::deque<TJob> FJobs;
};

class TThumbnailer : public QObject {
    Q_OBJECT
public:
    explicit TThumbnailer(QObject* parent = nullptr);
    ~TThumbnailer() override;

    // Queues Source unless it is queued already; Urgent ones (on screen)
    // go before the others, and one queued already moves ahead when it
    // becomes urgent. Ready brings it at ShownThumbnailSize.
    void Request(const QString& key, const pack::TPhotoSource& source, bool urgent);
    // The size Ready brings from now on, in device pixels: a screen of
    // twice the density wants the cached size rather than a blurred 160.
    void SetShownSize(int pixels) { FShownSize = std::clamp(pixels, 1, ThumbnailSize); }
    // Waits for every queued thumbnail (tests, closing).
    void WaitForDone();

Q_SIGNALS:
    void Ready(const QString& key, const QImage& image, const QString& problem);

private:
    // One per queued job: makes the thumbnail at the queue's front.
    void Work();

    QThreadPool FPool;
    std::atomic<int> FShownSize{ShownThumbnailSize};
    QSet<QString> FPending; // queued or being made; the GUI thread's
    TThumbnailQueue FQueue;
};

} // namespace lf::maker
