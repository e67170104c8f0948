// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker/document/ThumbnailCache.h"

#include "platform/core/IniFile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QRandomGenerator>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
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

TCacheEntryKey CacheEntryKey(const QString& path, const QFileInfo& info)
{
    return {EntryName(path), FileUri(path), info.lastModified().toSecsSinceEpoch(), info.size()};
}

std::optional<TThumbnail> CachedThumbnail(const TCacheEntryKey& key, bool trustForeign)
{
    TThumbnail made;
    const TCacheFolder fail({"fail", "lumenfold-maker"}, false);
    QImage failed = ReadEntry(fail, key.Name, MaxMarkBytes, 16, key.Uri, key.MTime);
    if (!failed.isNull()) {
        made.Problem = failed.text("X-Lumenfold-Problem");
        return made;
    }
    const TCacheFolder large({"large"}, false);
    QImage cached = ReadEntry(large, key.Name, MaxCachedBytes, ThumbnailSize, key.Uri, key.MTime);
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

void CacheThumbnail(const TCacheEntryKey& key, const QImage& image, QSize stored)
{
    const TCacheFolder large({"large"}, true);
    if (large.Usable())
        large.Write(key.Name, EncodePng(image, key.Uri, key.MTime, key.Bytes, stored));
}

void CacheFailure(const TCacheEntryKey& key, const QString& problem)
{
    QImage mark(1, 1, QImage::Format_ARGB32);
    mark.fill(Qt::transparent);
    mark.setText("X-Lumenfold-Problem", problem);
    const TCacheFolder fail({"fail", "lumenfold-maker"}, true);
    if (fail.Usable())
        fail.Write(key.Name, EncodePng(mark, key.Uri, key.MTime, key.Bytes, {}));
}

} // namespace lf::maker
