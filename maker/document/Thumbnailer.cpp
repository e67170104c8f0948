// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker/document/Thumbnailer.h"

#include "maker/document/AlbumJob.h"
#include "platform/core/IniFile.h"
#include "platform/raster/JpegImage.h"
#include "albumkit/AlbumInput.h"
#include "albumkit/Photo.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRandomGenerator>
#include <QUrl>

#include <vips/vips.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace lf::maker {

namespace {

// What marks an entry as ours: made by decoding the whole photo.
constexpr char CheckedKey[] = "X-Lumenfold-Checked";
// A fail mark: a 1 x 1 PNG with the reason in it.
constexpr qint64 MaxMarkBytes = 64 << 10;

// One folder of the cache, open: only a real folder of the user's (made
// 0700 where missing, made private where it is not), never through a link.
class TCacheFolder {
public:
    // Below the cache's root, by names ("large"; "fail", "lumenfold-maker").
    TCacheFolder(std::initializer_list<const char*> levels, bool create)
    {
        const QString root = ThumbnailRoot();
        if (root.isEmpty())
            return;
        if (create && !QDir().mkpath(QFileInfo(root).path()))
            return;
        FFd = Open(AT_FDCWD, QFile::encodeName(root), create);
        for (const char* level : levels) {
            if (FFd < 0)
                return;
            int next = Open(FFd, level, create);
            ::close(FFd);
            FFd = next;
        }
    }
    ~TCacheFolder()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TCacheFolder(const TCacheFolder&) = delete;
    TCacheFolder& operator=(const TCacheFolder&) = delete;

    bool Usable() const { return FFd >= 0; }

    // The file Name holds, when it is a regular file of at most Max bytes.
    std::optional<QByteArray> Read(const QByteArray& name, qint64 max) const
    {
        int fd = ::openat(FFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return std::nullopt;
        std::optional<QByteArray> bytes;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= max) {
            QByteArray data(qsizetype(st.st_size), Qt::Uninitialized);
            qsizetype done = 0;
            while (done < data.size()) {
                ssize_t n = ::read(fd, data.data() + done, size_t(data.size() - done));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                done += n;
            }
            if (done == data.size())
                bytes = std::move(data);
        }
        ::close(fd);
        return bytes;
    }

    // Bytes become Name whole (written aside, mode 0600, then renamed), so a
    // reader never sees half a PNG. Not synced: an entry lost in a power
    // cut is made again, and a sync per thumbnail costs more than making it.
    void Write(const QByteArray& name, const QByteArray& bytes) const
    {
        const QByteArray temporary = name + "." + QByteArray::number(QRandomGenerator::global()->generate(), 16);
        int fd = ::openat(FFd, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        qsizetype done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        const bool written = ::close(fd) == 0 && done == bytes.size();
        if (!written || ::renameat(FFd, temporary.constData(), FFd, name.constData()) != 0)
            ::unlinkat(FFd, temporary.constData(), 0);
    }

private:
    static int Open(int parent, const QByteArray& name, bool create)
    {
        const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int fd = ::openat(parent, name.constData(), flags);
        if (fd < 0 && errno == ENOENT && create && (::mkdirat(parent, name.constData(), 0700) == 0 || errno == EEXIST))
            fd = ::openat(parent, name.constData(), flags);
        if (fd < 0)
            return -1; // a link (ELOOP), not a folder, or not there
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
            ::close(fd);
            return -1;
        }
        if ((st.st_mode & 077) != 0)
            ::fchmod(fd, 0700); // ours: the cache is private
        return fd;
    }

    int FFd = -1;
};

QString Md5(const QString& uri)
{
    return QString::fromLatin1(QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex());
}

QByteArray EntryName(const QString& path) { return Md5(FileUri(path)).toLatin1() + ".png"; }

// An entry of Folder for this version of the file: a PNG of at most
// MaxBytes and MaxSide on each side, looked at before it is decoded. (Its
// tags can only be read once it is: Qt's reader splits the keys at the
// colons of "Thumb::URI".)
QImage ReadEntry(const TCacheFolder& folder, const QByteArray& name, qint64 maxBytes, int maxSide, const QString& uri,
                 qint64 mtime)
{
    if (!folder.Usable())
        return {};
    std::optional<QByteArray> bytes = folder.Read(name, maxBytes);
    if (!bytes)
        return {};
    QBuffer buffer(&*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > maxSide || size.height() > maxSide)
        return {};
    QImage image = reader.read();
    if (image.text("Thumb::URI") != uri || image.text("Thumb::MTime") != QString::number(mtime))
        return {};
    return image;
}

QByteArray EncodePng(QImage image, const QString& uri, qint64 mtime, qint64 size, QSize photo)
{
    image.setText("Thumb::URI", uri);
    image.setText("Thumb::MTime", QString::number(mtime));
    image.setText("Thumb::Size", QString::number(size));
    if (photo.isValid()) {
        image.setText("Thumb::Image::Width", QString::number(photo.width()));
        image.setText("Thumb::Image::Height", QString::number(photo.height()));
    }
    image.setText("Software", "lumenfold-maker");
    image.setText(CheckedKey, "1");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Qt's PNG writer takes a quality and maps it onto the zlib level.
    constexpr int quality = 100 - (CachePngCompression * 91 + 8) / 9;
    return image.save(&buffer, "PNG", quality) ? bytes : QByteArray();
}

QString VipsProblem()
{
    QString text = QString::fromUtf8(vips_error_buffer()).trimmed();
    vips_error_clear();
    int line = text.indexOf('\n');
    return line > 0 ? text.left(line) : text.isEmpty() ? QStringLiteral("cannot be read") : text;
}

// libvips keeps one error text for the whole process, which workers failing
// at once overwrite and clear under each other: a JPEG that fails is
// decoded again here, as the show decodes it, for a reason of its own.
// Empty when that decoder takes it.
QString JpegProblem(const std::vector<uint8_t>& jpeg)
{
    if (jpeg.size() < 3 || jpeg[0] != 0xFF || jpeg[1] != 0xD8 || jpeg[2] != 0xFF)
        return {};
    try {
        TJpegImage image(jpeg.data(), jpeg.size());
        std::vector<uint32_t> row(size_t(image.Width()));
        while (image.NextRow() < image.Height())
            image.ReadRow(row.data());
    } catch (const EJpegError& e) {
        return QString::fromStdString(e.Detail().empty() ? e.what() : e.Detail());
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    }
    return {};
}

// Problem as libvips told it, unless Jpeg's own decoding says why.
void TellWhy(QString& problem, const std::vector<uint8_t>& jpeg)
{
    if (QString why = JpegProblem(jpeg); !why.isEmpty())
        problem = why;
}

// libvips' thumbnail as an 8-bit sRGB image, with alpha only when the
// photo has it: three bands cost less to copy, encode and scale than four.
// Its pixels are computed here, so a photo that fails to decode fails here,
// and on this thread: written to memory, libvips would hand the work to
// threads of its own, which stay (each with a heap) once the photos are in.
QImage ToQImage(VipsImage* thumb, QString& problem)
{
    VipsImage *srgb = nullptr, *cast = nullptr;
    QImage image;
    if (vips_colourspace(thumb, &srgb, VIPS_INTERPRETATION_sRGB, nullptr) == 0 &&
        vips_cast(srgb, &cast, VIPS_FORMAT_UCHAR, nullptr) == 0 && (cast->Bands == 3 || cast->Bands == 4)) {
        VipsRegion* region = vips_region_new(cast);
        VipsRect all{0, 0, cast->Xsize, cast->Ysize};
        if (region && vips_region_prepare(region, &all) == 0) {
            const bool alpha = cast->Bands == 4;
            image = QImage(cast->Xsize, cast->Ysize, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
            for (int y = 0; y < cast->Ysize; ++y)
                std::memcpy(image.scanLine(y), VIPS_REGION_ADDR(region, 0, y), size_t(cast->Xsize * cast->Bands));
        }
        if (region)
            g_object_unref(region);
    }
    if (image.isNull())
        problem = VipsProblem();
    for (VipsImage* i : {srgb, cast})
        if (i)
            g_object_unref(i);
    return image;
}

TThumbnail Thumbnail(VipsImage* thumb, int result)
{
    TThumbnail made;
    if (result != 0) {
        made.Problem = VipsProblem();
        return made;
    }
    made.Image = ToQImage(thumb, made.Problem);
    g_object_unref(thumb);
    return made;
}

// The photo's size as the show sees it: turned by its orientation. Read
// from its header alone.
QSize UprightSize(VipsImage* header)
{
    if (!header)
        return {};
    QSize size(header->Xsize, header->Ysize);
    if (vips_image_get_orientation(header) >= 5)
        size.transpose();
    g_object_unref(header);
    return size;
}

// Whole photos are decoded; one that ends early fails, as in the show.
constexpr VipsFailOn FailOn = VIPS_FAIL_ON_TRUNCATED;

TThumbnail StoredThumbnail(const pack::TPhotoSource& source)
{
    TThumbnail made;
    std::vector<uint8_t> block;
    try {
        block = pack::ReadAlbumBlock(source.Path, source.AlbumFile, source.Block.Offset, int32_t(source.Block.Size));
    } catch (const pack::EAlbumChanged&) {
        made.Problem = QStringLiteral("its album has changed on disk since it was opened");
        return made;
    } catch (const std::exception&) {
        block.clear();
    }
    if (block.empty()) {
        made.Problem = QStringLiteral("the album's photo cannot be read");
        return made;
    }
    VipsImage* thumb = nullptr;
    int result = vips_thumbnail_buffer(block.data(), block.size(), &thumb, ThumbnailSize, "height", ThumbnailSize,
                                       "fail_on", FailOn, nullptr);
    made = Thumbnail(thumb, result);
    if (!made.Image.isNull())
        made.PhotoSize = UprightSize(vips_image_new_from_buffer(block.data(), block.size(), "", nullptr));
    else
        TellWhy(made.Problem, block);
    vips_error_clear();
    return made;
}

} // namespace

QString ThumbnailRoot()
{
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache)) {
        // Not QDir::homePath(): without HOME that is "/".
        const QString home = QString::fromStdString(HomeDir());
        if (home.isEmpty() || !QDir::isAbsolutePath(home))
            return {};
        cache = home + "/.cache";
    }
    return cache + "/thumbnails";
}

QString FileUri(const QString& path)
{
    return QString::fromLatin1(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded());
}

QString CachedThumbnailPath(const QString& path)
{
    const QString root = ThumbnailRoot();
    return root.isEmpty() ? QString() : root + "/large/" + QString::fromLatin1(EntryName(path));
}

namespace {

// What the cache holds of the photo: our own mark of a failure first
// (another program may have cached a thumbnail of the part that decodes),
// else its thumbnail, another program's only when TrustForeign.
std::optional<TThumbnail> CachedThumbnail(const QByteArray& name, const QString& uri, qint64 mtime, bool trustForeign)
{
    TThumbnail made;
    const TCacheFolder fail({"fail", "lumenfold-maker"}, false);
    QImage failed = ReadEntry(fail, name, MaxMarkBytes, 16, uri, mtime);
    if (!failed.isNull()) {
        made.Problem = failed.text("X-Lumenfold-Problem");
        return made;
    }
    const TCacheFolder large({"large"}, false);
    QImage cached = ReadEntry(large, name, MaxCachedBytes, ThumbnailSize, uri, mtime);
    const bool ours = cached.text(CheckedKey) == "1";
    if (cached.isNull() || !(ours || trustForeign))
        return std::nullopt;
    made.Image = cached;
    made.Checked = ours;
    made.PhotoSize = QSize(cached.text("Thumb::Image::Width").toInt(), cached.text("Thumb::Image::Height").toInt());
    if (made.PhotoSize.isEmpty())
        made.PhotoSize = {};
    else if ((made.PhotoSize.width() > made.PhotoSize.height()) != (cached.width() > cached.height()))
        made.PhotoSize.transpose(); // the entry's sizes are the file's; the thumbnail is upright
    return made;
}

// Made from the whole file, and put into the cache: the thumbnail, or the
// mark of why there is none.
TThumbnail FreshThumbnail(const std::string& path, const QFileInfo& info, const QByteArray& name, const QString& uri,
                          qint64 mtime)
{
    VipsImage* thumb = nullptr;
    int result =
        vips_thumbnail(path.c_str(), &thumb, ThumbnailSize, "height", ThumbnailSize, "fail_on", FailOn, nullptr);
    TThumbnail made = Thumbnail(thumb, result);
    if (!made.Image.isNull()) {
        QSize stored; // as the file stores it, for the entry
        if (VipsImage* header = vips_image_new_from_file(path.c_str(), nullptr)) {
            stored = QSize(header->Xsize, header->Ysize);
            made.PhotoSize = UprightSize(header);
        }
        vips_error_clear();
        const TCacheFolder large({"large"}, true);
        if (large.Usable())
            large.Write(name, EncodePng(made.Image, uri, mtime, info.size(), stored));
        return made;
    }
    try {
        TellWhy(made.Problem, pack::ReadInput(path));
    } catch (const std::exception&) {
    }
    QImage mark(1, 1, QImage::Format_ARGB32);
    mark.fill(Qt::transparent);
    mark.setText("X-Lumenfold-Problem", made.Problem);
    const TCacheFolder fail({"fail", "lumenfold-maker"}, true);
    if (fail.Usable())
        fail.Write(name, EncodePng(mark, uri, mtime, info.size(), {}));
    return made;
}

} // namespace

TThumbnail MakeThumbnail(const pack::TPhotoSource& source, bool trustForeign)
{
    pack::StartImageLibrary("lumenfold-maker"); // once, whoever asks first
    if (source.Stored)
        return StoredThumbnail(source);
    TThumbnail made;
    const QString path = QString::fromStdString(source.Path);
    QFileInfo info(path);
    if (!info.isFile()) {
        made.Problem = QStringLiteral("not found");
        return made;
    }
    if (!pack::LooksLikeImage(source.Path)) {
        made.Problem = QStringLiteral("not a photo the album takes (JPEG, PNG, WebP, TIFF or HEIC)");
        return made;
    }
    const QString uri = FileUri(path);
    const qint64 mtime = info.lastModified().toSecsSinceEpoch();
    const QByteArray name = EntryName(path);
    if (auto cached = CachedThumbnail(name, uri, mtime, trustForeign))
        return *cached;
    return FreshThumbnail(source.Path, info, name, uri, mtime);
}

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
