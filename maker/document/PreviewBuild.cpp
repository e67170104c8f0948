// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker/document/PreviewBuild.h"

#include "albumkit/PackError.h"
#include "albumkit/PackPlan.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace lf::maker {

namespace {

// The spool is copied afresh when this much of it is dead and that is more
// than what is live.
constexpr int64_t CompactAbove = 64 << 20;

} // namespace

// A photo in an album is named by its block's offset and size plus the album file's identity, a
// loose one by its file's identity. A changed file or other options give another key, so an old
// conversion is not found rather than reused wrongly.
QString TConvertedPhotos::Key(const pack::TPhotoSource& source, const pack::TPhotoOptions& o)
{
    QString photo;
    if (source.Stored) {
        const pack::TFileIdentity& f = source.AlbumFile;
        photo = QStringLiteral("%1#%2+%3@%4:%5:%6:%7")
                    .arg(QString::fromStdString(source.Path))
                    .arg(source.Block.Offset)
                    .arg(source.Block.Size)
                    .arg(f.Device)
                    .arg(f.Inode)
                    .arg(f.Size)
                    .arg(f.ModifiedNs);
    } else {
        struct stat st {};
        // The empty key is never found by Find nor stored by Put, so such a photo goes through
        // conversion in each build.
        if (::stat(source.Path.c_str(), &st) != 0)
            return {};
        photo = QStringLiteral("%1@%2:%3:%4:%5.%6")
                    .arg(QString::fromStdString(source.Path))
                    .arg(st.st_dev)
                    .arg(st.st_ino)
                    .arg(st.st_size)
                    .arg(st.st_mtim.tv_sec)
                    .arg(st.st_mtim.tv_nsec);
    }
    // The options are part of the key: 1920 by 1080 at quality 85 with metadata kept ends in
    // "|1920x1080q85m1".
    return photo + QStringLiteral("|%1x%2q%3m%4").arg(o.MaxWidth).arg(o.MaxHeight).arg(o.Quality).arg(o.KeepMetadata);
}

// The answer has one place per key, in the order of the keys; Run relies on that to match photos
// by index.
TConvertedPhotos::TFound TConvertedPhotos::Find(const std::vector<QString>& keys, const std::string& path)
{
    std::lock_guard lock(FLock);
    if (!FSpool) {
        FSpool = std::make_shared<pack::TSpool>(path);
        FBeside = path;
    }
    // Compacting moves photos to new offsets, so it has to come before the lookup: the offsets
    // handed out must belong to the spool handed out with them.
    Compact(keys);
    TFound found{{}, FSpool};
    for (const QString& key : keys) {
        auto at = key.isEmpty() ? FPhotos.end() : FPhotos.find(key);
        found.Photos.push_back(at != FPhotos.end() ? std::optional(*at) : std::nullopt);
    }
    return found;
}

void TConvertedPhotos::Put(const QString& key, const pack::TStoredPhoto& photo,
                           const std::shared_ptr<pack::TSpool>& spool)
{
    std::lock_guard lock(FLock);
    // An offset means something only in the spool it was written to. A build that still holds a
    // replaced spool must not enter its offsets here.
    if (key.isEmpty() || spool != FSpool)
        return;
    FPhotos.insert(key, photo);
    // A key put twice replaces its entry, but both copies take up room in the spool; the older one
    // then counts as dead.
    FStored += photo.Size;
}

// Under the lock.
void TConvertedPhotos::Compact(const std::vector<QString>& live)
{
    int64_t kept = 0;
    for (const QString& key : live)
        if (auto at = FPhotos.find(key); at != FPhotos.end())
            kept += at->Size;
    // With 300 MiB stored and 100 live, 200 are dead and the spool is copied; with 150 stored, 50
    // are dead and it stays. With 10 live, more than 64 must be dead.
    if (FStored - kept <= std::max(kept, CompactAbove))
        return;
    auto fresh = std::make_shared<pack::TSpool>(FBeside);
    QHash<QString, pack::TStoredPhoto> photos;
    int64_t stored = 0;
    for (const QString& key : live) {
        auto at = FPhotos.find(key);
        // A photo listed twice shares one key and is copied once.
        if (at == FPhotos.end() || photos.contains(key))
            continue;
        TMemoryStream bytes;
        FSpool->CopyTo(bytes, at->SpoolOffset, at->Size);
        pack::TStoredPhoto moved = *at;
        moved.SpoolOffset = fresh->Add(bytes.Data());
        photos.insert(key, moved);
        stored += moved.Size;
    }
    // A build under way keeps the old spool alive through its own pointer. Spool, entries and byte
    // count change together under the lock.
    FSpool = std::move(fresh);
    FPhotos = std::move(photos);
    FStored = stored;
}

TPreviewJob::TPreviewJob(pack::TPackOptions options, std::shared_ptr<TConvertedPhotos> cache, QObject* parent)
    : QObject(parent), FOptions(std::move(options)), FCache(std::move(cache))
{}

TPreviewJob::~TPreviewJob()
{
    // The thread uses this object's members, so it has to be joined before they are destroyed; the
    // flag makes the wait shorter.
    FCancel = true;
    if (FThread.joinable())
        FThread.join();
}

void TPreviewJob::Start()
{
    FThread = std::thread([this] {
        const TJobEnd end = RunPackJob([this] { Run(); });
        pack::EndPhotoThread();
        QMetaObject::invokeMethod(
            this, [this, end] { Q_EMIT Finished(end.Cancelled, end.Error); }, Qt::QueuedConnection);
    });
}

void TPreviewJob::Run()
{
    const std::string target = FOptions.Output;
    pack::TPackPlan plan = pack::PlanPack(FOptions, *this);
    if (plan.Photos.empty())
        throw pack::EPackError(tr("Add photos to see the show.").toStdString());
    std::vector<QString> keys;
    for (const auto& photo : plan.Photos)
        keys.push_back(TConvertedPhotos::Key(photo, plan.PhotoOptions));
    auto [photos, spool] = FCache->Find(keys, target);

    // The photos not converted yet, on every core, into the cache.
    pack::TPackPlan missing = plan;
    missing.Photos.clear();
    missing.LeaveOutFailed = true;
    FMissing.clear();
    for (size_t i = 0; i < photos.size(); ++i)
        if (!photos[i]) {
            // Maps a place among the missing photos to one among all: with photos 0 and 2 of four
            // found, this holds 1 and 3. The listener calls need it filled before conversion
            // starts.
            FMissing.push_back(i);
            missing.Photos.push_back(plan.Photos[i]);
        }
    FFound = photos.size() - FMissing.size();
    FTotal = photos.size();
    FConverted = FMissing.size();
    std::vector<pack::TStoredPhoto> converted;
    if (!FMissing.empty())
        converted = pack::PreparePhotos(missing, *spool, *this, &FCancel);
    else
        Update(0, 0, {});
    for (size_t j = 0; j < converted.size(); ++j) {
        photos[FMissing[j]] = converted[j];
        // A photo left out is not cached, so the next build tries it again.
        if (converted[j].LeftOut.empty())
            FCache->Put(keys[FMissing[j]], converted[j], spool);
    }
    std::vector<pack::TStoredPhoto> all;
    // Needs every gap filled above, that is, one result from PreparePhotos for each missing photo.
    for (const auto& photo : photos)
        all.push_back(*photo);

    // Written aside and renamed: the show playing the last one keeps its
    // file until it stops.
    const std::string part = target + ".part";
    try {
        {
            // The inner block closes the file before it is renamed.
            TFileStream out(part, TFileMode::Create, 0600);
            pack::WriteAlbumTo(plan, all, *spool, out, &FCancel);
        }
        if (std::rename(part.c_str(), target.c_str()) != 0)
            throw pack::EPackError("cannot write the preview's album: " + std::string(std::strerror(errno)));
    } catch (...) {
        // On failure or cancelling the partial file goes, and the target stays as it was.
        std::remove(part.c_str());
        throw;
    }
}

void TPreviewJob::Update(size_t done, size_t total, const std::string&)
{
    // The photos found count as done; at most ten posts a second.
    auto now = std::chrono::steady_clock::now();
    // The last count always passes, as does the 0 of 0 sent when everything was found.
    if (done != total && now - FLastPost < std::chrono::milliseconds(100))
        return;
    FLastPost = now;
    const int all = int(FTotal), ready = int(FFound + done);
    QMetaObject::invokeMethod(
        this, [this, ready, all] { Q_EMIT Progress(ready, all); }, Qt::QueuedConnection);
}

void TPreviewJob::PhotoLeftOut(size_t index, const std::string& path, const std::string& reason)
{
    std::lock_guard lock(FLeftOutLock);
    // Index counts the missing photos only; callers want the place among all.
    FLeftOut.push_back({FMissing.at(index), LeftOutReason(path, reason)});
}

void TPreviewJob::StoredPhotoLeftOut(size_t index, const pack::TPhotoSource& photo, const std::string& why)
{
    PhotoLeftOut(index, photo.Path, why);
}

std::vector<TSaveJob::TLeftOut> TPreviewJob::PhotosLeftOut() const
{
    std::lock_guard lock(FLeftOutLock);
    return FLeftOut;
}

} // namespace lf::maker
