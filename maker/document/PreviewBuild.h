// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The album as it would be saved, written for the preview: the same plan,
// conversion and layout as a save, off the GUI thread, but from the photos
// converted before wherever it can. A caption, a transition or the order
// changed costs the layout alone (a copy of the converted photos), not the
// conversion of every photo again.
//
// The converted photos are kept by what makes them: the photo (its file as
// it is now, by device, inode, size and time, or its album's block) and the
// photo options. They lie in an unnamed file beside the preview, which
// nothing outlives, and are copied into a fresh one when dead entries
// (photos removed, other options) outweigh the live ones.
#include "maker/document/AlbumJob.h"
#include "albumkit/OutputFile.h"
#include "albumkit/Packer.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace lf::maker {

class TConvertedPhotos {
public:
    // The cache's name for Source made ready with Options; empty when the
    // file cannot be looked at (it is converted, and refused, as in a save).
    static QString Key(const pack::TPhotoSource& source, const pack::TPhotoOptions& options);

    // The photos of Keys that are in (nothing where not), and the file
    // they lie in, where new ones go too: made on first use beside Path.
    // Drops the others first when they outweigh these. Any thread; two
    // builds may overlap (one stopping, the next starting).
    struct TFound {
        std::vector<std::optional<pack::TStoredPhoto>> Photos;
        std::shared_ptr<pack::TSpool> Spool;
    };
    TFound Find(const std::vector<QString>& keys, const std::string& path);
    // Photo, put into Spool, is Key's from now on (unless Spool has been
    // replaced meanwhile).
    void Put(const QString& key, const pack::TStoredPhoto& photo, const std::shared_ptr<pack::TSpool>& spool);

private:
    void Compact(const std::vector<QString>& live);

    std::mutex FLock;
    std::shared_ptr<pack::TSpool> FSpool;
    std::string FBeside;
    QHash<QString, pack::TStoredPhoto> FPhotos;
    int64_t FStored = 0; // bytes put into the spool so far
};

// One build of the preview's album, on its own thread; progress and the
// end are posted to the GUI thread. A photo that cannot be made ready is
// left out, as in a save.
class TPreviewJob : public QObject, private pack::TPackListener {
    Q_OBJECT
public:
    TPreviewJob(pack::TPackOptions options, std::shared_ptr<TConvertedPhotos> cache, QObject* parent = nullptr);
    ~TPreviewJob() override; // cancels and waits

    void Start();
    void Cancel() { FCancel = true; }
    // Once Finished has come: the photos left out, by their place among
    // those given; how many photos were converted (not found converted).
    std::vector<TSaveJob::TLeftOut> PhotosLeftOut() const;
    size_t Converted() const { return FConverted; }

Q_SIGNALS:
    // Done of Total photos ready.
    void Progress(int done, int total);
    // Error is empty on success; Cancelled when stopped by Cancel.
    void Finished(bool cancelled, const QString& error);

private:
    void Run();
    void Update(size_t done, size_t total, const std::string& current) override;
    void PhotoLeftOut(size_t index, const std::string& path, const std::string& reason) override;
    void StoredPhotoLeftOut(size_t index, const pack::TPhotoSource& photo, const std::string& why) override;

    pack::TPackOptions FOptions;
    std::shared_ptr<TConvertedPhotos> FCache;
    std::atomic<bool> FCancel{false};
    // While the photos are converted: how many came from the cache, and
    // where each converted one sits among those given.
    size_t FFound = 0, FTotal = 0;
    std::vector<size_t> FMissing;
    std::chrono::steady_clock::time_point FLastPost;
    // Written by the job's thread, read once Finished has come.
    std::atomic<size_t> FConverted{0};
    mutable std::mutex FLeftOutLock;
    std::vector<TSaveJob::TLeftOut> FLeftOut;
    std::thread FThread;
};

} // namespace lf::maker
