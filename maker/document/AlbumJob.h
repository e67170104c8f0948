// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Opening and saving albums for the maker, through the packer's library:
// the same photo pipeline as lumenfold-pack, run off the GUI thread.
#include "maker/document/MakerOptions.h"
#include "maker/document/PhotoList.h"
#include "albumkit/AlbumInput.h"
#include "albumkit/PackOptions.h"
#include "albumkit/PackListener.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace lf::maker {

// An album's photos (as stored), music and choices. Raises EPackError when
// Path carries no album or a damaged one.
struct TOpenedAlbum {
    std::vector<TPhotoItem> Photos;
    TMakerOptions Options;
};
TOpenedAlbum OpenAlbum(const QString& path);

// The packer's options for saving Photos with Options into Output.
pack::TPackOptions SaveOptions(const QString& output, const std::vector<pack::TPhotoSource>& photos,
                               const TMakerOptions& options);

// While one lives, memory freed stays in the heap, as the album kit's
// conversions want it (buffers of tens of megabytes taken and given back
// photo after photo: see StartImageLibrary); the rest of the time the maker
// hands freed memory back at once, so that what it holds follows the list.
class THeapKept {
public:
    THeapKept();
    ~THeapKept();
    THeapKept(const THeapKept&) = delete;
    THeapKept& operator=(const THeapKept&) = delete;
    // What the maker does while none lives; after StartImageLibrary.
    static void HandBack();
};

// What the user reads when an album the save reads from has changed on
// disk since it was read.
QString AlbumChangedText(const pack::EAlbumChanged& e);

// How a job's packing ended: cancelled, or the error a person reads (empty
// when it went well). Job runs with the heap kept (THeapKept).
struct TJobEnd {
    bool Cancelled = false;
    QString Error;
};
TJobEnd RunPackJob(const std::function<void()>& job);

// Why the packer left a photo of Path out, without the path it starts with.
QString LeftOutReason(const std::string& path, const std::string& reason);

// One save: the packer on its own thread, its progress and its end posted
// to the GUI thread.
class TSaveJob : public QObject, private pack::TPackListener {
    Q_OBJECT
public:
    explicit TSaveJob(pack::TPackOptions options, QObject* parent = nullptr);
    ~TSaveJob() override; // cancels and waits

    void Start();
    void Cancel() { FCancel = true; }
    bool Running() const { return FThread.joinable() && !FDone; }

    // A photo the run left out: its place among the photos given, and why.
    struct TLeftOut {
        size_t Index;
        QString Reason;
    };
    // Once Finished has come.
    std::vector<TLeftOut> PhotosLeftOut() const;
    // Once Finished has come: why an opened album's music is not in the
    // new one (empty: nothing was left out).
    QString MusicLeftOut() const;

Q_SIGNALS:
    // Done of Total photos; SecondsLeft < 0 while unknown.
    void Progress(int done, int total, const QString& current, int secondsLeft);
    // Error is empty on success; Cancelled when stopped by Cancel.
    void Finished(bool cancelled, const QString& error);

private:
    // The progress and the photos left out; the window has no place yet
    // for the run's other notes or its summary.
    void Update(size_t done, size_t total, const std::string& current) override;
    void PhotoLeftOut(size_t index, const std::string& path, const std::string& reason) override;
    void StoredPhotoLeftOut(size_t index, const pack::TPhotoSource& photo, const std::string& why) override;
    void AlbumMusicLeftOut(const std::string& album, const std::string& why) override;

    pack::TPackOptions FOptions;
    std::atomic<bool> FCancel{false}, FDone{false};
    std::chrono::steady_clock::time_point FStart, FLastPost;
    // Written by the packing thread, read once Finished has come: the lock
    // says so where Qt's queue (unseen by the race checker) also would.
    mutable std::mutex FLeftOutLock;
    std::vector<TLeftOut> FLeftOut;
    QString FMusicLeftOut;
    std::thread FThread;
};

} // namespace lf::maker
