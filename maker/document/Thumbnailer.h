// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Thumbnails off the GUI thread, on every core: libvips shrinks on load and
// turns by the EXIF orientation; the freedesktop thumbnail cache
// ($XDG_CACHE_HOME/thumbnails/large, 256 px) is read first and written
// after, so a folder seen before comes up at once. A cached PNG counts only
// when its Thumb::URI and Thumb::MTime match the file; files that cannot be
// thumbnailed are remembered under fail/lumenfold-maker/ and not tried
// again until they change. Photos stored in an album are thumbnailed from
// their blocks, without the cache.
//
// Making a thumbnail decodes the whole photo, and a file that ends early is
// refused there as the show refuses it: a photo with a thumbnail is one the
// album takes, as far as decoding tells. The entries we write say so
// (X-Lumenfold-Checked); one another program wrote (a file manager's) is
// shown at once and made again behind it, which checks the photo.
//
// The cache is the user's alone, and what is in it is not trusted: every
// folder from thumbnails/ down must be a real folder of the user's (a link
// is not followed, a folder of someone else's is not used and nothing but
// our own is chmod-ed), and an entry larger than its size class, or a file
// larger than such an entry can be, is passed over and made again.
#include "albumkit/Inputs.h"

#include <QImage>
#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <QTimer>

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
// The largest cached file read: a 256 px PNG at that level is under 300 KB.
constexpr qint64 MaxCachedBytes = 1 << 20;
// How long a worker waits idle before it ends (with its stack and its heap).
constexpr int IdleWorkerMs = 2000;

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

// Made on the calling thread: the cached thumbnail when it is current, else
// a new one (cached too). With TrustForeign false an entry another program
// wrote is made anew.
TThumbnail MakeThumbnail(const pack::TPhotoSource& source, bool trustForeign = true);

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
    // Much memory was freed: handed back now, and again once the idle
    // workers have ended.
    void HandBackMemory();

Q_SIGNALS:
    // Final: nothing more comes for Key (another program's entry comes
    // first as it is, then as checked here).
    void Ready(const QString& key, const QImage& image, const QString& problem, QSize photoSize, bool final);

private:
    // One per queued job: makes the thumbnail at the queue's front.
    void Work();
    void Post(const QString& key, const TThumbnail& thumbnail, bool final);

    QThreadPool FPool;
    std::atomic<int> FShownSize{ShownThumbnailSize};
    QSet<QString> FPending; // queued or being made; the GUI thread's
    TThumbnailQueue FQueue;
    // Once all is made and the idle workers have ended, what their heaps
    // kept is handed back.
    QTimer FIdle;
};

} // namespace lf::maker
