// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker/document/AlbumJob.h"

#include "maker/document/Termination.h"
#include "albumkit/AlbumInput.h"
#include "albumkit/PackError.h"
#include "albumkit/Packer.h"

#include <QFileInfo>

#include <malloc.h>
#include <mutex>

namespace lf::maker {

// What lumenfold-pack gives an album where nothing else decides.
TMakerOptions DefaultOptions()
{
    // Music, Shuffle, Pairs, EveryScreen and Motion are not set here and keep what TMakerOptions
    // gives them.
    const pack::TAlbumChoices album = pack::DefaultAlbumChoices();
    const pack::TPhotoOptions photo;
    TMakerOptions o;
    o.Effects = album.Effects;
    o.PhotoOrder = album.PhotoOrder;
    o.EffectOrder = album.EffectOrder;
    o.Backdrop = album.Presentation.Backdrop;
    o.Caption = album.Presentation.Caption;
    o.MaxWidth = photo.MaxWidth;
    o.MaxHeight = photo.MaxHeight;
    o.Quality = photo.Quality;
    o.KeepMetadata = photo.KeepMetadata;
    return o;
}

TOpenedAlbum OpenAlbum(const QString& path)
{
    const std::string file = path.toStdString();
    // The photos, the choices and the file's identity from one reading.
    std::vector<pack::TAlbumSource> albums;
    TOpenedAlbum opened;
    // A plain picture is not searched: albums stays empty and the call ends in the same error as a
    // file that carries no album.
    if (!pack::LooksLikeImage(file))
        opened.Photos = CollectItems({path}, false, nullptr, &albums);
    if (albums.empty())
        throw pack::EPackError(file + " carries no album");
    const pack::TAlbumSource& album = albums.front();
    const TAlbumHeader& h = album.Album.Header;
    opened.Options = DefaultOptions();
    // Only the first EffectCount entries of EffectList are in use; with a count of 3, three
    // effects are copied.
    opened.Options.Effects.assign(h.EffectList.begin(), h.EffectList.begin() + h.EffectCount);
    opened.Options.PhotoOrder = h.PhotoOrder;
    opened.Options.EffectOrder = h.EffectOrder;
    // The music is not copied out. The options name the album file and its identity, and
    // SaveOptions hands both to the packer to read the music from there.
    if (h.MusicSize > 0) {
        opened.Options.MusicAlbum = file;
        opened.Options.MusicAlbumFile = album.Identity;
    }
    const TPresentation& presentation = album.Presentation;
    opened.Options.Backdrop = presentation.Backdrop;
    opened.Options.Caption = presentation.Caption;
    opened.Options.Shuffle = presentation.Shuffle;
    // Which photos are paired is not kept, only whether there are pairs; a save passes that choice
    // on as a flag.
    opened.Options.Pairs = !presentation.PairedWithNext.empty();
    opened.Options.EveryScreen = presentation.EveryScreen;
    opened.Options.Motion = presentation.Motion;
    return opened;
}

pack::TPackOptions SaveOptions(const QString& output, const std::vector<pack::TPhotoSource>& photos,
                               const TMakerOptions& options)
{
    pack::TPackOptions o;
    o.Output = output.toStdString();
    o.Photos = photos;
    o.Music = options.Music;
    // Music chosen by the user wins: the opened album's music is passed on only while Music is
    // empty, so the packer never gets both.
    if (options.Music.empty()) {
        o.MusicAlbum = options.MusicAlbum;
        o.MusicAlbumIdentity = options.MusicAlbumFile;
    }
    o.PhotoOrder = options.PhotoOrder;
    o.Shuffle = options.Shuffle;
    o.EffectOrder = options.EffectOrder;
    o.Effects = options.Effects;
    o.Photo = {options.MaxWidth, options.MaxHeight, options.Quality, options.KeepMetadata};
    o.GeneratorName = "lumenfold-maker"; // the maker by the name it runs as; the rest as lumenfold-pack
    // A photo found unreadable only now costs that photo, not the save.
    o.LeaveOutFailedPhotos = true;
    // Shuffle and the pairs are not set in this record: they travel in fields of their own,
    // o.Shuffle above and o.Pairs below.
    o.Presentation = TPresentation{.Backdrop = options.Backdrop,
                                   .Caption = options.Caption,
                                   .EveryScreen = options.EveryScreen,
                                   .Motion = options.Motion};
    o.Pairs = options.Pairs;
    return o;
}

namespace {

// StartImageLibrary's, and glibc's own.
constexpr int KeptTrim = 256 << 20, HandedBackTrim = 128 << 10;
// The trim threshold belongs to the whole process while jobs run on threads of their own. The lock
// covers the count and the mallopt call together, so the setting cannot fall out of step with the
// count.
std::mutex HeapLock;
int HeapKeepers = 0;

} // namespace

THeapKept::THeapKept()
{
    std::lock_guard lock(HeapLock);
    // Only the first keeper raises the threshold. With a save and a preview running at once the
    // count goes to 2 and the second changes nothing.
    if (HeapKeepers++ == 0)
        mallopt(M_TRIM_THRESHOLD, KeptTrim);
}

THeapKept::~THeapKept()
{
    std::lock_guard lock(HeapLock);
    // The last keeper lowers it again; doing so sooner would take the kept heap from a job still
    // running.
    if (--HeapKeepers == 0)
        mallopt(M_TRIM_THRESHOLD, HandedBackTrim);
}

void THeapKept::HandBack()
{
    std::lock_guard lock(HeapLock);
    // With a keeper alive this does nothing, as the last keeper's destructor sets the same
    // threshold.
    if (HeapKeepers == 0)
        mallopt(M_TRIM_THRESHOLD, HandedBackTrim);
}

QString AlbumChangedText(const pack::EAlbumChanged& e)
{
    // Its photos are not to be had any more: nothing to try again.
    return QString::fromStdString(e.what()) +
           QObject::tr(". Nothing was written; open the album again to go on from what it holds now.");
}

TJobEnd RunPackJob(const std::function<void()>& job)
{
    TJobEnd end;
    try {
        // Inside the try, so the heap is handed back whether the job returns or throws.
        const THeapKept kept;
        job();
    } catch (const pack::EPackCancelled&) {
        // Error stays empty here, so a caller must look at Cancelled before it takes an empty
        // Error for success.
        end.Cancelled = true;
    } catch (const pack::EAlbumChanged& e) {
        end.Error = AlbumChangedText(e);
    } catch (const std::exception& e) {
        end.Error = QString::fromStdString(e.what());
    }
    return end;
}

TSaveJob::TSaveJob(pack::TPackOptions options, QObject* parent) : QObject(parent), FOptions(std::move(options)) {}

TSaveJob::~TSaveJob()
{
    // The flag goes up before the join; otherwise closing would wait for the whole save. A job
    // never started has no thread to join.
    FCancel = true;
    if (FThread.joinable())
        FThread.join();
}

void TSaveJob::Start()
{
    // Both pointers lead into this object, which is why the destructor must join the thread before
    // the members go.
    FOptions.Listener = this;
    FOptions.Cancel = &FCancel;
    FStart = std::chrono::steady_clock::now();
    FThread = std::thread([this] {
        const TJobEnd end = RunPackJob([this] {
            const TSaveInProgress saving; // a lost display still removes what Pack writes
            pack::Pack(FOptions);
        });
        // Set before the end is posted, so that whoever receives Finished already finds Running
        // false.
        FDone = true;
        // Queued, so the signal is emitted on the thread this object lives in, after the Progress
        // posts queued before it.
        QMetaObject::invokeMethod(
            this, [this, end] { Q_EMIT Finished(end.Cancelled, end.Error); }, Qt::QueuedConnection);
    });
}

QString LeftOutReason(const std::string& path, const std::string& reason)
{
    // The packer's reasons start with the file they are about (a stored
    // photo's with where it lies in its album): the window names the photo
    // itself.
    std::string why = reason;
    // For the path /a/b.jpg, "/a/b.jpg: not readable" becomes "not readable", and "/a/b.jpg is
    // empty" becomes "is empty".
    for (const std::string& lead : {path + ": ", path + " "})
        if (why.rfind(lead, 0) == 0) {
            why.erase(0, lead.size());
            return QString::fromStdString(why);
        }
    // For a stored photo "the photo 3 of /a/b: damaged" becomes "damaged". A reason of neither
    // form is returned whole.
    if (const std::string of = " of " + path + ": "; why.rfind("the photo ", 0) == 0)
        if (size_t at = why.find(of); at != std::string::npos)
            why.erase(0, at + of.size());
    return QString::fromStdString(why);
}

void TSaveJob::PhotoLeftOut(size_t index, const std::string& path, const std::string& reason)
{
    std::lock_guard lock(FLeftOutLock);
    FLeftOut.push_back({index, LeftOutReason(path, reason)});
}

void TSaveJob::StoredPhotoLeftOut(size_t index, const pack::TPhotoSource& photo, const std::string& why)
{
    // The path passed on is the source's own, the one LeftOutReason looks for in the reason.
    PhotoLeftOut(index, photo.Path, why);
}

void TSaveJob::AlbumMusicLeftOut(const std::string& album, const std::string& why)
{
    std::lock_guard lock(FLeftOutLock);
    // The text names the album by its file name alone, without folders.
    FMusicLeftOut = QObject::tr("the music of %1 was left out: %2")
                        .arg(QFileInfo(QString::fromStdString(album)).fileName(), QString::fromStdString(why));
}

QString TSaveJob::MusicLeftOut() const
{
    std::lock_guard lock(FLeftOutLock);
    return FMusicLeftOut;
}

std::vector<TSaveJob::TLeftOut> TSaveJob::PhotosLeftOut() const
{
    std::lock_guard lock(FLeftOutLock);
    return FLeftOut;
}

void TSaveJob::Update(size_t done, size_t total, const std::string& current)
{
    // At most ten posts a second: the GUI thread has no use for more.
    auto now = std::chrono::steady_clock::now();
    // The last report passes however soon it comes, so the display does not stop short of the
    // total.
    if (done != total && now - FLastPost < std::chrono::milliseconds(100))
        return;
    FLastPost = now;
    int left = -1;
    // The mean time per photo so far, times the photos to go: 10 of 40 done in 30 seconds gives 3
    // × 30 = 90. With none done there is nothing to divide by, and at the end -1 is sent.
    if (done > 0 && done < total) {
        double elapsed = std::chrono::duration<double>(now - FStart).count();
        left = int(elapsed / double(done) * double(total - done) + 0.5);
    }
    // Made into a string of its own here, since the lambda runs later, when current may be gone.
    QString name = QFileInfo(QString::fromStdString(current)).fileName();
    QMetaObject::invokeMethod(
        this, [this, done, total, name, left] { Q_EMIT Progress(int(done), int(total), name, left); },
        Qt::QueuedConnection);
}

} // namespace lf::maker
