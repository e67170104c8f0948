// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker/document/AlbumDocument.h"

#include "maker/document/AlbumJob.h"
#include "maker/document/PreviewBuild.h"
#include "albumkit/AlbumInput.h"
#include "albumkit/Inputs.h"

#include <QFileInfo>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace lf::maker {

// An edit of the options: the whole record before and after. Steps of the
// same spin box in a row are one step of the history.
class TSetOptionsCommand : public QUndoCommand {
public:
    TSetOptionsCommand(TAlbumDocument& document, TMakerOptions after)
        : FDocument(document), FBefore(document.Options()), FAfter(std::move(after))
    {
        setText(Describe());
    }
    void undo() override { FDocument.ApplyOptions(FBefore); }
    void redo() override { FDocument.ApplyOptions(FAfter); }
    int id() const override { return OnlyQuality() ? 1 : -1; }
    bool mergeWith(const QUndoCommand* other) override
    {
        auto* next = static_cast<const TSetOptionsCommand*>(other);
        if (!next->OnlyQuality())
            return false;
        FAfter = next->FAfter;
        setObsolete(FAfter == FBefore); // spun back where it was
        return true;
    }

private:
    bool OnlyQuality() const
    {
        TMakerOptions same = FAfter;
        same.Quality = FBefore.Quality;
        return same == FBefore;
    }
    QString Describe() const
    {
        if (FBefore.Effects != FAfter.Effects)
            return TAlbumDocument::tr("Change transitions");
        if (FBefore.PhotoOrder != FAfter.PhotoOrder || FBefore.EffectOrder != FAfter.EffectOrder)
            return TAlbumDocument::tr("Change order");
        if (FBefore.Music != FAfter.Music || FBefore.MusicAlbum != FAfter.MusicAlbum)
            return TAlbumDocument::tr("Change music");
        if (FBefore.Backdrop != FAfter.Backdrop || FBefore.Caption != FAfter.Caption)
            return TAlbumDocument::tr("Change how photos are shown");
        return TAlbumDocument::tr("Change photo size and quality");
    }

    TAlbumDocument& FDocument;
    TMakerOptions FBefore, FAfter;
};

TAlbumDocument::TAlbumDocument(QObject* parent)
    : QObject(parent), FPhotos(FThumbnailer, FUndo), FOptions(DefaultOptions()), FSavedOptions(FOptions)
{
    FPhotos.OnError = [this](const QString& text) { Q_EMIT Error(text); };
    connect(&FPhotos, &TPhotoList::Changed, this, &TAlbumDocument::Changed);
    connect(&FUndo, &QUndoStack::cleanChanged, this, &TAlbumDocument::Changed);
    connect(this, &TAlbumDocument::OptionsChanged, this, &TAlbumDocument::ShowFacts);
    connect(this, &TAlbumDocument::Changed, this, &TAlbumDocument::CheckShow);
}

// The grid shows what the options will store: the places of a place
// caption, the pairs of portrait pairs.
void TAlbumDocument::ShowFacts()
{
    const TCaptionKind caption = FOptions.Caption;
    FPhotos.ShowFacts(caption == TCaptionKind::Place || caption == TCaptionKind::DatePlace, FOptions.Pairs);
}

void TAlbumDocument::CheckShow()
{
    std::vector<pack::TPhotoSource> photos = FPhotos.Usable();
    if (photos == FShownPhotos && FOptions == FShownOptions)
        return;
    FShownPhotos = std::move(photos);
    FShownOptions = FOptions;
    Q_EMIT ShowChanged();
}

TAlbumDocument::~TAlbumDocument()
{
    // The members go after this body; the undo stack signals as it is
    // cleared then, and must not reach this document.
    QObject::disconnect(&FUndo, nullptr, this, nullptr);
    QObject::disconnect(&FPhotos, nullptr, this, nullptr);
    // The job's thread posts to the job; it ends first.
    FJob.reset();
    FThumbnailer.WaitForDone();
}

void TAlbumDocument::SetOptions(const TMakerOptions& options)
{
    if (!(options == FOptions))
        FUndo.push(new TSetOptionsCommand(*this, options));
}

void TAlbumDocument::ApplyOptions(const TMakerOptions& options)
{
    FOptions = options;
    Q_EMIT OptionsChanged();
    Q_EMIT Changed();
}

namespace {

// A photo shrunk and re-encoded takes its share of the pixels' bytes, times
// this: fewer fine details per pixel and the encoder's own tables (our
// photo-like samples and phone photos: 0.6 to 0.8 at quality 90).
constexpr double ShrunkBytesPerPixel = 0.7;

// The bytes of a JPEG at Quality against one at 90, measured with libjpeg
// on photos (between the points: straight lines).
double QualityFactor(int quality)
{
    static const std::pair<int, double> Points[] = {{1, 0.1},  {50, 0.35}, {70, 0.5}, {80, 0.65},
                                                    {90, 1.0}, {95, 1.5},  {100, 3.0}};
    quality = std::clamp(quality, 1, 100);
    for (size_t i = 1; i < std::size(Points); ++i)
        if (quality <= Points[i].first) {
            const auto [q0, f0] = Points[i - 1];
            const auto [q1, f1] = Points[i];
            return f0 + (f1 - f0) * double(quality - q0) / double(q1 - q0);
        }
    return Points[std::size(Points) - 1].second;
}

} // namespace

qint64 TAlbumDocument::EstimatedBytes() const
{
    const TMakerOptions& o = FOptions;
    double bytes = 0;
    for (const auto& [size, pixels] : FPhotos.UsableSizes()) {
        if (o.MaxWidth <= 0 || o.MaxHeight <= 0 || pixels.isEmpty() ||
            (pixels.width() <= o.MaxWidth && pixels.height() <= o.MaxHeight)) {
            bytes += double(size);
            continue;
        }
        const double fit = std::min(double(o.MaxWidth) / pixels.width(), double(o.MaxHeight) / pixels.height());
        bytes += double(size) * fit * fit * ShrunkBytesPerPixel * QualityFactor(o.Quality);
    }
    return qint64(bytes + 0.5);
}

bool TAlbumDocument::Modified() const { return !FUndo.isClean() || !(FOptions == FSavedOptions); }

void TAlbumDocument::OpenPaths(const QStringList& paths)
{
    QStringList rest = paths;
    if (FPhotos.Items().empty() && !rest.isEmpty() && !pack::LooksLikeImage(rest.front().toStdString()) &&
        QFileInfo(rest.front()).isFile() && pack::CarriesAlbum(rest.front().toStdString())) {
        if (!Open(rest.takeFirst()))
            return;
    }
    if (!rest.isEmpty())
        FPhotos.AddPaths(rest, true);
}

bool TAlbumDocument::Open(const QString& path)
{
    try {
        TOpenedAlbum album = OpenAlbum(path);
        FPhotos.Reset(std::move(album.Photos));
        // An album does not say how its photos were made ready: those
        // choices stay as they are.
        album.Options.MaxWidth = FOptions.MaxWidth, album.Options.MaxHeight = FOptions.MaxHeight;
        album.Options.Quality = FOptions.Quality, album.Options.KeepMetadata = FOptions.KeepMetadata;
        FFileName = QFileInfo(path).absoluteFilePath();
        FSavedOptions = album.Options;
        FOptions = album.Options;
        Q_EMIT OptionsChanged();
        Q_EMIT Changed();
        return true;
    } catch (const std::exception& e) {
        Q_EMIT Error(QString::fromStdString(e.what()));
        return false;
    }
}

// The first album the list or the kept music reads from that has changed
// on disk since it was read, as the packer would refuse it; empty when none.
QString TAlbumDocument::ChangedAlbum() const
{
    std::vector<std::pair<std::string, pack::TFileIdentity>> albums;
    if (FOptions.Music.empty() && !FOptions.MusicAlbum.empty())
        albums.emplace_back(FOptions.MusicAlbum, FOptions.MusicAlbumFile);
    for (const auto& item : FPhotos.Items())
        if (item.Source.Stored)
            albums.emplace_back(item.Source.Path, item.Source.AlbumFile);
    std::sort(albums.begin(), albums.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    albums.erase(std::unique(albums.begin(), albums.end()), albums.end());
    for (const auto& [path, identity] : albums) {
        try {
            pack::OpenAlbumInput(path, identity);
        } catch (const pack::EAlbumChanged& e) {
            return AlbumChangedText(e);
        } catch (const std::exception&) {
            // Unreadable for another reason: the packer says which.
        }
    }
    return {};
}

bool TAlbumDocument::SaveTo(const QString& path)
{
    if (Saving())
        return false;
    auto photos = FPhotos.Usable();
    if (photos.empty()) {
        Q_EMIT Error(tr("There are no photos to save yet."));
        return false;
    }
    // Its photos may be marked already (their thumbnails could not be
    // read): refused as a whole, not left out one by one.
    if (QString changed = ChangedAlbum(); !changed.isEmpty()) {
        Q_EMIT Error(tr("The album was not saved: %1").arg(changed));
        return false;
    }
    const QString target = QFileInfo(path).absoluteFilePath();
    FSaving = photos;
    FLeftOut.clear();
    FMusicLeftOut.clear();
    FJob = std::make_unique<TSaveJob>(SaveOptions(target, photos, FOptions));
    connect(FJob.get(), &TSaveJob::Progress, this, &TAlbumDocument::SaveProgress);
    connect(FJob.get(), &TSaveJob::Finished, this,
            [this, target](bool cancelled, const QString& error) { SaveDone(cancelled, error, target); });
    Q_EMIT SaveStarted();
    FJob->Start();
    Q_EMIT Changed();
    return true;
}

void TAlbumDocument::CancelSave()
{
    if (FJob)
        FJob->Cancel();
}

bool TAlbumDocument::Saving() const { return FJob && FJob->Running(); }

// Whether the list or the kept music reads from Path's blocks.
bool TAlbumDocument::ReadsFrom(const QString& path) const
{
    bool reads = QString::fromStdString(FOptions.MusicAlbum) == path;
    for (const auto& item : FPhotos.Items())
        reads |= item.Source.Stored && QString::fromStdString(item.Source.Path) == path;
    return reads;
}

void TAlbumDocument::SaveDone(bool cancelled, const QString& error, const QString& path)
{
    // Called from the job's own signal: it goes once that has returned.
    TSaveJob* job = FJob.release();
    job->deleteLater();
    for (const auto& left : job->PhotosLeftOut()) {
        const pack::TPhotoSource& source = FSaving.at(left.Index);
        auto item = std::find_if(FPhotos.Items().begin(), FPhotos.Items().end(),
                                 [&](const TPhotoItem& i) { return i.Source == source; });
        const QString name =
            item != FPhotos.Items().end() ? item->Name : QFileInfo(QString::fromStdString(source.Path)).fileName();
        FLeftOut.append(name + QStringLiteral(": ") + left.Reason);
        FPhotos.MarkProblem(source, left.Reason);
    }
    FMusicLeftOut = job->MusicLeftOut();
    FSaving.clear();
    if (!cancelled && error.isEmpty()) {
        // Photos stored in the file just replaced now lie elsewhere in it:
        // the list is read again from the new album.
        if (ReadsFrom(path)) {
            Open(path);
        } else {
            FFileName = path;
            FSavedOptions = FOptions;
            FUndo.setClean();
        }
    }
    Q_EMIT Changed();
    Q_EMIT SaveFinished(path, cancelled, error);
}

std::unique_ptr<TPreviewJob> TAlbumDocument::StartAlbumCopy(const QString& path)
{
    if (!FConverted)
        FConverted = std::make_shared<TConvertedPhotos>();
    const auto photos = FPhotos.Usable();
    if (photos.empty()) // said at once: there is nothing to wait for
        throw std::runtime_error(tr("Add photos to see the show.").toStdString());
    auto job = std::make_unique<TPreviewJob>(SaveOptions(path, photos, FOptions), FConverted);
    // Marked as a save marks them; the job may go before its end is heard.
    connect(job.get(), &TPreviewJob::Finished, this, [this, job = job.get(), photos] {
        for (const auto& left : job->PhotosLeftOut())
            FPhotos.MarkProblem(photos.at(left.Index), left.Reason);
    });
    job->Start();
    return job;
}

} // namespace lf::maker
