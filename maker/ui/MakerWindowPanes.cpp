// SPDX-License-Identifier: GPL-3.0-or-later
// The tabs beside the photos (the transitions with the timing, the music,
// the preview) wired to the document: what they change becomes an undo
// step, what the document holds is shown in them, and the preview builds
// its album through the document's jobs.
#include "maker/ui/MakerWindow.h"

#include "maker/document/AlbumDocument.h"
#include "maker/document/PhotoList.h"
#include "maker/document/PreviewBuild.h"
#include "maker/ui/PreviewFrame.h"
#include "maker/ui/panes/MusicPane.h"
#include "maker/ui/panes/PreviewPane.h"
#include "maker/ui/panes/ScreenSaverSetup.h"
#include "maker/ui/panes/TimingBox.h"
#include "maker/ui/panes/TransitionsPane.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lf::maker {

namespace {

// A build of the preview's album as the pane knows it: the document's job.
class TPreviewBuild final : public TPreviewPane::TBuild {
public:
    TPreviewBuild(std::unique_ptr<TPreviewJob> job, TPreviewPane::TBuildProgress progress,
                  TPreviewPane::TBuildDone done)
        : FJob(std::move(job))
    {
        QObject::connect(FJob.get(), &TPreviewJob::Progress, FJob.get(), std::move(progress));
        QObject::connect(FJob.get(), &TPreviewJob::Finished, FJob.get(),
                         [done = std::move(done)](bool cancelled, const QString& error) {
                             done(cancelled ? TMakerWindow::tr("stopped") : error);
                         });
    }
    void Cancel() override { FJob->Cancel(); }

private:
    std::unique_ptr<TPreviewJob> FJob;
};

} // namespace

void TMakerWindow::BuildPanes()
{
    // The transitions with the pace they play at: the user's own timing.
    auto* transitionsPage = new QWidget;
    transitionsPage->setObjectName("TransitionsPage");
    auto* column = new QVBoxLayout(transitionsPage);
    FTiming = new TTimingBox;
    FTransitions = new TTransitionsPane;
    FTransitions->setObjectName("TransitionsPane");
    column->addWidget(FTiming);
    column->addWidget(FTransitions, 1);
    FTabs->addTab(transitionsPage, tr("T&ransitions"));
    connect(FTransitions, &TTransitionsPane::Changed, this, [this] {
        TMakerOptions o = FDocument->Options();
        o.Effects = FTransitions->ChosenEffects();
        o.EffectOrder = FTransitions->EffectOrder();
        o.PhotoOrder = FTransitions->PhotoOrder();
        o.Shuffle = FTransitions->PhotoShuffle();
        FDocument->SetOptions(o);
    });
    connect(FTiming, &TTimingBox::Changed, this, &TMakerWindow::UpdatePreviewSettings);
    FMusic = new TMusicPane;
    FMusic->setObjectName("MusicPane");
    FTabs->addTab(FMusic, tr("&Music"));
    connect(FMusic, &TMusicPane::Changed, this, [this] {
        TMakerOptions o = FDocument->Options();
        o.Music = FMusic->MusicFile().toStdString();
        if (FMusic->AlbumMusic().isEmpty())
            o.MusicAlbum.clear(), o.MusicAlbumFile = {};
        FDocument->SetOptions(o);
    });
    FPreview = new TPreviewPane;
    FPreview->setObjectName("PreviewPane");
    FPreview->SetAlbumBuilder([this](const std::string& path, TPreviewPane::TBuildProgress progress,
                                     TPreviewPane::TBuildDone done) -> std::unique_ptr<TPreviewPane::TBuild> {
        return std::make_unique<TPreviewBuild>(FDocument->StartAlbumCopy(QString::fromStdString(path)),
                                               std::move(progress), std::move(done));
    });
    connect(FDocument.get(), &TAlbumDocument::ShowChanged, FPreview, &TPreviewPane::Invalidate);
    FPreviewMusic = new QCheckBox(tr("Play the al&bum's music"));
    FPreviewMusic->setObjectName("PreviewMusic");
    FPreviewMusic->setToolTip(tr("The preview starts again, with its music or without"));
    connect(FPreviewMusic, &QCheckBox::toggled, this, &TMakerWindow::UpdatePreviewSettings);
    UpdatePreviewSettings();
    FTabs->addTab(new TPreviewFrame(FPreview, FPreviewMusic), tr("Pre&view"));
    // The preview pauses itself out of sight, and keeps what it built.
    connect(FTabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (FTabs->widget(index) == FTransitions->parentWidget())
            ShowTransitionPhotos();
    });
}

// The preview plays at the user's pace, silent unless asked.
void TMakerWindow::UpdatePreviewSettings()
{
    TShowSettings s = FTiming->Settings();
    s.PlaySound = FPreviewMusic->isChecked();
    FPreview->SetSettings(s);
}

// The transitions' and the music's panes show the document's choices (the
// options pane shows its own).
void TMakerWindow::ShowOptions()
{
    const TMakerOptions& o = FDocument->Options();
    const QSignalBlocker b1(FTransitions), b2(FMusic);
    FTransitions->SetChosenEffects(o.Effects);
    FTransitions->SetEffectOrder(o.EffectOrder);
    FTransitions->SetPhotoOrder(o.PhotoOrder, o.Shuffle);
    const QString album = o.Music.empty() ? QString::fromStdString(o.MusicAlbum) : QString();
    if (!album.isEmpty() && album != FMusic->AlbumMusic())
        FMusic->SetAlbumMusic(album, o.MusicAlbumFile);
    else if (album.isEmpty() &&
             (QString::fromStdString(o.Music) != FMusic->MusicFile() || !FMusic->AlbumMusic().isEmpty()))
        FMusic->SetMusicFile(QString::fromStdString(o.Music));
}

void TMakerWindow::ShowTransitionPhotos()
{
    // The user's own first two photos, as far as their thumbnails are in;
    // the demo pictures stand in for the rest.
    QImage photos[2];
    for (int i = 0, row = 0; i < 2 && row < Photos().rowCount(); ++row) {
        QVariant v = Photos().data(Photos().index(row), Qt::DecorationRole);
        if (v.canConvert<QImage>() && !v.value<QImage>().isNull())
            photos[i++] = v.value<QImage>();
    }
    FTransitions->SetPhotos(photos[0], photos[1]);
}

bool TMakerWindow::UseAsScreenSaver()
{
    if (FDocument->FileName().isEmpty() || FDocument->Modified()) {
        ShowError(tr("Save the album first: the screen saver plays the saved file."));
        return false;
    }
    auto* setup = new TScreenSaverSetup(FDocument->FileName(), this);
    setup->setAttribute(Qt::WA_DeleteOnClose);
    setup->show();
    return true;
}

} // namespace lf::maker
