// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker/document/AlbumJob.h"

#include "albumkit/AlbumInput.h"
#include "albumkit/PackError.h"
#include "albumkit/Packer.h"

#include <QFileInfo>

namespace lf::maker {

// What lumenfold-pack gives an album where nothing else decides.
TMakerOptions DefaultOptions()
{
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
    auto album = pack::ReadAlbumInput(file);
    if (!album)
        throw pack::EPackError(file + " carries no album");
    TOpenedAlbum opened;
    opened.Photos = CollectItems({path}, false);
    const TAlbumHeader& h = album->Header;
    opened.Options = DefaultOptions();
    opened.Options.Effects.assign(h.EffectList.begin(), h.EffectList.begin() + h.EffectCount);
    opened.Options.PhotoOrder = h.PhotoOrder;
    opened.Options.EffectOrder = h.EffectOrder;
    if (h.MusicSize > 0)
        opened.Options.MusicAlbum = file;
    const TPresentation presentation = pack::ReadAlbumInputPresentation(file, *album);
    opened.Options.Backdrop = presentation.Backdrop;
    opened.Options.Caption = presentation.Caption;
    opened.Options.Shuffle = presentation.Shuffle;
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
    if (options.Music.empty())
        o.MusicAlbum = options.MusicAlbum;
    o.PhotoOrder = options.PhotoOrder;
    o.Shuffle = options.Shuffle;
    o.EffectOrder = options.EffectOrder;
    o.Effects = options.Effects;
    o.Photo = {options.MaxWidth, options.MaxHeight, options.Quality, options.KeepMetadata};
    o.GeneratorName = "lumenfold-maker"; // the maker by the name it runs as; the rest as lumenfold-pack
    o.Presentation = TPresentation{.Backdrop = options.Backdrop,
                                   .Caption = options.Caption,
                                   .EveryScreen = options.EveryScreen,
                                   .Motion = options.Motion};
    o.Pairs = options.Pairs;
    return o;
}

TSaveJob::TSaveJob(pack::TPackOptions options, QObject* parent) : QObject(parent), FOptions(std::move(options)) {}

TSaveJob::~TSaveJob()
{
    FCancel = true;
    if (FThread.joinable())
        FThread.join();
}

void TSaveJob::Start()
{
    FOptions.Listener = this;
    FOptions.Cancel = &FCancel;
    FStart = std::chrono::steady_clock::now();
    FThread = std::thread([this] {
        bool cancelled = false;
        QString error;
        try {
            pack::Pack(FOptions);
        } catch (const pack::EPackCancelled&) {
            cancelled = true;
        } catch (const std::exception& e) {
            error = QString::fromStdString(e.what());
        }
        FDone = true;
        QMetaObject::invokeMethod(
            this, [this, cancelled, error] { Q_EMIT Finished(cancelled, error); }, Qt::QueuedConnection);
    });
}

void TSaveJob::Update(size_t done, size_t total, const std::string& current)
{
    // At most ten posts a second: the GUI thread has no use for more.
    auto now = std::chrono::steady_clock::now();
    if (done != total && now - FLastPost < std::chrono::milliseconds(100))
        return;
    FLastPost = now;
    int left = -1;
    if (done > 0 && done < total) {
        double elapsed = std::chrono::duration<double>(now - FStart).count();
        left = int(elapsed / double(done) * double(total - done) + 0.5);
    }
    QString name = QFileInfo(QString::fromStdString(current)).fileName();
    QMetaObject::invokeMethod(
        this, [this, done, total, name, left] { Q_EMIT Progress(int(done), int(total), name, left); },
        Qt::QueuedConnection);
}

} // namespace lf::maker
