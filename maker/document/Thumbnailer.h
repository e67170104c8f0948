// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Thumbnails off the GUI thread, on every core: each requested photo's
// thumbnail is made by a worker (MakeThumbnail, from the cache when it can)
// and brought to the GUI thread at the size the grid shows. Photos on
// screen go first; one whose cached entry another program wrote is shown at
// once and made again behind it, which checks the photo.
#include "maker/document/ThumbnailMaker.h"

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

// What the grid keeps and shows: 2,000 photos' thumbnails in about 140 MB.
constexpr int ShownThumbnailSize = 160;
// How long a worker waits idle before it ends (with its stack and its heap).
constexpr int IdleWorkerMs = 2000;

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
