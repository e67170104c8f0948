// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker/document/AlbumDocument.h"

#include "maker/document/AlbumJob.h"
#include "albumkit/AlbumInput.h"
#include "albumkit/Inputs.h"

#include <QEventLoop>
#include <QFileInfo>

#include <stdexcept>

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
}

// The grid shows what the options will store: the places of a place
// caption, the pairs of portrait pairs.
void TAlbumDocument::ShowFacts()
{
    const TCaptionKind caption = FOptions.Caption;
    FPhotos.ShowFacts(caption == TCaptionKind::Place || caption == TCaptionKind::DatePlace, FOptions.Pairs);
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

bool TAlbumDocument::SaveTo(const QString& path)
{
    if (Saving())
        return false;
    auto photos = FPhotos.Usable();
    if (photos.empty()) {
        Q_EMIT Error(tr("There are no photos to save yet."));
        return false;
    }
    const QString target = QFileInfo(path).absoluteFilePath();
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
    FJob.release()->deleteLater();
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

void TAlbumDocument::WriteAlbumCopy(const QString& path)
{
    auto photos = FPhotos.Usable();
    if (photos.empty())
        throw std::runtime_error(tr("Add photos to see the show.").toStdString());
    // The same pipeline as saving, off the GUI thread; a window stays live
    // meanwhile.
    TSaveJob job(SaveOptions(path, photos, FOptions));
    QEventLoop loop;
    QString failure;
    connect(&job, &TSaveJob::Finished, &loop, [&](bool cancelled, const QString& error) {
        failure = cancelled ? tr("The preview was stopped.") : error;
        loop.quit();
    });
    job.Start();
    loop.exec();
    if (!failure.isEmpty())
        throw std::runtime_error(failure.toStdString());
}

} // namespace lf::maker
