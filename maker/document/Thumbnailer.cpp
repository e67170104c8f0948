// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker/document/Thumbnailer.h"

#include "maker/document/AlbumJob.h"
#include "albumkit/Photo.h"

#include <vips/vips.h>

#include <algorithm>
#include <malloc.h>
#include <thread>

namespace lf::maker {

TThumbnailer::TThumbnailer(QObject* parent) : QObject(parent)
{
    // Before any worker uses libvips.
    pack::StartImageLibrary("lumenfold-maker");
    // Thumbnails take small buffers: what they free goes back at once
    // (the album kit's setting keeps it, for its conversions).
    THeapKept::HandBack();
    FPool.setMaxThreadCount(int(std::max(1u, std::thread::hardware_concurrency())));
    // Idle workers go soon: each keeps a stack and a heap of its own. So do
    // the ones Qt's image scaling and conversion share out their rows to
    // (its global pool), which the workers keep busy.
    FPool.setExpiryTimeout(IdleWorkerMs);
    QThreadPool::globalInstance()->setExpiryTimeout(IdleWorkerMs);
    FIdle.setSingleShot(true);
    FIdle.setInterval(IdleWorkerMs + 500);
    connect(&FIdle, &QTimer::timeout, this, [] { ::malloc_trim(0); });
}

TThumbnailer::~TThumbnailer() { WaitForDone(); }

void TThumbnailQueue::Put(TJob job, bool urgent)
{
    std::lock_guard lock(FLock);
    if (urgent)
        FJobs.push_front(std::move(job));
    else
        FJobs.push_back(std::move(job));
}

bool TThumbnailQueue::Promote(const QString& key)
{
    std::lock_guard lock(FLock);
    auto found = std::find_if(FJobs.begin(), FJobs.end(), [&](const TJob& job) { return job.Key == key; });
    if (found == FJobs.end())
        return false;
    TJob job = std::move(*found);
    FJobs.erase(found);
    FJobs.push_front(std::move(job));
    return true;
}

std::optional<TThumbnailQueue::TJob> TThumbnailQueue::Take()
{
    std::lock_guard lock(FLock);
    if (FJobs.empty())
        return std::nullopt;
    TJob job = std::move(FJobs.front());
    FJobs.pop_front();
    return job;
}

void TThumbnailer::Request(const QString& key, const pack::TPhotoSource& source, bool urgent)
{
    if (FPending.contains(key)) {
        if (urgent)
            FQueue.Promote(key);
        return;
    }
    FPending.insert(key);
    FQueue.Put({key, source}, urgent);
    FPool.start([this] { Work(); });
}

void TThumbnailer::Work()
{
    auto job = FQueue.Take(); // one job put per Work started
    if (!job)
        return;
    TThumbnail made = MakeThumbnail(job->Source);
    if (!made.Checked) {
        // Another program's entry: shown now, and made here behind it.
        Post(job->Key, made, false);
        made = MakeThumbnail(job->Source, false);
    }
    vips_thread_shutdown();
    Post(job->Key, made, true);
}

void TThumbnailer::Post(const QString& key, const TThumbnail& made, bool final)
{
    // Converted before scaling: the smooth scaler works in 32-bit pixels
    // and would convert the larger image anyway.
    QImage image = made.Image;
    if (!image.isNull())
        image =
            image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32)
                .scaled(FShownSize, FShownSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QMetaObject::invokeMethod(
        this,
        [this, key, image, problem = made.Problem, size = made.PhotoSize, final] {
            if (final) {
                FPending.remove(key);
                if (FPending.isEmpty())
                    FIdle.start();
            }
            Q_EMIT Ready(key, image, problem, size, final);
        },
        Qt::QueuedConnection);
}

void TThumbnailer::WaitForDone() { FPool.waitForDone(); }

void TThumbnailer::HandBackMemory()
{
    ::malloc_trim(0);
    if (FPending.isEmpty())
        FIdle.start();
}

} // namespace lf::maker
