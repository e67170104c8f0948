// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker/document/Thumbnailer.h"

#include "albumkit/AlbumInput.h"
#include "albumkit/Photo.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryFile>
#include <QUrl>

#include <vips/vips.h>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <thread>

namespace lf::maker {

namespace {

// The cache's folders are private: 0700 on every level we make.
bool MakePrivateFolder(const QString& dir)
{
    if (!QDir().mkpath(dir))
        return false;
    for (QString d = dir; d.startsWith(ThumbnailRoot()); d = QFileInfo(d).path()) {
        ::chmod(QFile::encodeName(d).constData(), 0700);
        if (d == ThumbnailRoot())
            break;
    }
    return true;
}

QString Md5(const QString& uri)
{
    return QString::fromLatin1(QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString FailPath(const QString& path)
{
    return ThumbnailRoot() + "/fail/lumenfold-maker/" + Md5(FileUri(path)) + ".png";
}

// Whether a cached PNG belongs to this version of the file.
bool Current(const QImage& image, const QString& uri, qint64 mtime)
{
    return !image.isNull() && image.text("Thumb::URI") == uri && image.text("Thumb::MTime") == QString::number(mtime);
}

// Written into a temporary file in the same folder and renamed, mode 0600,
// so a reader never sees half a PNG. Not synced to disk: a cache entry lost
// in a power cut is made again, and a sync per thumbnail would cost more
// than making it.
void WriteCached(const QString& target, QImage image, const QString& uri, qint64 mtime, qint64 size)
{
    if (!MakePrivateFolder(QFileInfo(target).path()))
        return;
    image.setText("Thumb::URI", uri);
    image.setText("Thumb::MTime", QString::number(mtime));
    image.setText("Thumb::Size", QString::number(size));
    image.setText("Software", "lumenfold-maker");
    QTemporaryFile file(target + QStringLiteral(".XXXXXX"));
    // Qt's PNG writer takes a quality and maps it onto the zlib level.
    constexpr int quality = 100 - (CachePngCompression * 91 + 8) / 9;
    if (!file.open() || !image.save(&file, "PNG", quality) || !file.flush())
        return;
    if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(target).constData()) == 0)
        file.setAutoRemove(false);
}

QString VipsProblem()
{
    QString text = QString::fromUtf8(vips_error_buffer()).trimmed();
    vips_error_clear();
    int line = text.indexOf('\n');
    return line > 0 ? text.left(line) : text.isEmpty() ? QStringLiteral("cannot be read") : text;
}

// libvips' thumbnail as an 8-bit sRGB image, with alpha only when the
// photo has it: three bands cost less to copy, encode and scale than four.
QImage ToQImage(VipsImage* thumb, QString& problem)
{
    VipsImage *srgb = nullptr, *cast = nullptr;
    QImage image;
    if (vips_colourspace(thumb, &srgb, VIPS_INTERPRETATION_sRGB, nullptr) == 0 &&
        vips_cast(srgb, &cast, VIPS_FORMAT_UCHAR, nullptr) == 0 && (cast->Bands == 3 || cast->Bands == 4)) {
        size_t size = 0;
        void* pixels = vips_image_write_to_memory(cast, &size);
        if (pixels) {
            const bool alpha = cast->Bands == 4;
            image = QImage(static_cast<const uchar*>(pixels), cast->Xsize, cast->Ysize, cast->Xsize * cast->Bands,
                           alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888)
                        .copy();
            g_free(pixels);
        }
    }
    if (image.isNull())
        problem = VipsProblem();
    for (VipsImage* i : {srgb, cast})
        if (i)
            g_object_unref(i);
    return image;
}

QImage Thumbnail(VipsImage* thumb, int result, QString& problem)
{
    if (result != 0) {
        problem = VipsProblem();
        return {};
    }
    QImage image = ToQImage(thumb, problem);
    g_object_unref(thumb);
    return image;
}

QImage StoredThumbnail(const pack::TPhotoSource& source, QString& problem)
{
    std::vector<uint8_t> block;
    try {
        block = pack::ReadAlbumBlock(source.Path, source.AlbumFile, source.Block.Offset, int32_t(source.Block.Size));
    } catch (const pack::EAlbumChanged&) {
        problem = QStringLiteral("its album has changed on disk since it was opened");
        return {};
    } catch (const std::exception&) {
        block.clear();
    }
    if (block.empty()) {
        problem = QStringLiteral("the album's photo cannot be read");
        return {};
    }
    VipsImage* thumb = nullptr;
    int result = vips_thumbnail_buffer(block.data(), size_t(block.size()), &thumb, ThumbnailSize, "height",
                                       ThumbnailSize, nullptr);
    return Thumbnail(thumb, result, problem);
}

} // namespace

QString ThumbnailRoot()
{
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + "/.cache";
    return cache + "/thumbnails";
}

QString FileUri(const QString& path)
{
    return QString::fromLatin1(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded());
}

QString CachedThumbnailPath(const QString& path) { return ThumbnailRoot() + "/large/" + Md5(FileUri(path)) + ".png"; }

QImage MakeThumbnail(const pack::TPhotoSource& source, QString& problem)
{
    pack::StartImageLibrary("lumenfold-maker"); // once, whoever asks first
    problem.clear();
    if (source.Stored)
        return StoredThumbnail(source, problem);
    const QString path = QString::fromStdString(source.Path);
    QFileInfo info(path);
    if (!info.isFile()) {
        problem = QStringLiteral("not found");
        return {};
    }
    if (!pack::LooksLikeImage(source.Path)) {
        problem = QStringLiteral("not a photo the album takes (JPEG, PNG, WebP, TIFF or HEIC)");
        return {};
    }
    const QString uri = FileUri(path);
    const qint64 mtime = info.lastModified().toSecsSinceEpoch();
    QImage cached(CachedThumbnailPath(path), "PNG");
    if (Current(cached, uri, mtime))
        return cached;
    QImage failed(FailPath(path), "PNG");
    if (Current(failed, uri, mtime)) {
        problem = failed.text("X-Lumenfold-Problem");
        return {};
    }
    VipsImage* thumb = nullptr;
    int result = vips_thumbnail(source.Path.c_str(), &thumb, ThumbnailSize, "height", ThumbnailSize, nullptr);
    QImage image = Thumbnail(thumb, result, problem);
    if (!image.isNull()) {
        WriteCached(CachedThumbnailPath(path), image, uri, mtime, info.size());
    } else {
        QImage mark(1, 1, QImage::Format_ARGB32);
        mark.fill(Qt::transparent);
        mark.setText("X-Lumenfold-Problem", problem);
        WriteCached(FailPath(path), mark, uri, mtime, info.size());
    }
    return image;
}

TThumbnailer::TThumbnailer(QObject* parent) : QObject(parent)
{
    // Before any worker uses libvips.
    pack::StartImageLibrary("lumenfold-maker");
    FPool.setMaxThreadCount(int(std::max(1u, std::thread::hardware_concurrency())));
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
    QString problem;
    QImage image = MakeThumbnail(job->Source, problem);
    vips_thread_shutdown();
    // Converted before scaling: the smooth scaler works in 32-bit pixels
    // and would convert the larger image anyway.
    if (!image.isNull())
        image =
            image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32)
                .scaled(ShownThumbnailSize, ShownThumbnailSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QMetaObject::invokeMethod(
        this,
        [this, key = job->Key, image, problem] {
            FPending.remove(key);
            Q_EMIT Ready(key, image, problem);
        },
        Qt::QueuedConnection);
}

void TThumbnailer::WaitForDone() { FPool.waitForDone(); }

} // namespace lf::maker
