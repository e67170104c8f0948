// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker/ui/panes/PreviewPane.h"

#include "maker/ui/panes/LiveText.h"
#include "surfaces/qt/ShowWidget.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <exception>

namespace lf {

namespace {

// Edits come in runs (a box ticked after another): one build for the run.
constexpr int RebuildDelayMs = 150;

} // namespace

// Lays out the show, the error line, the progress row and the buttons, and connects them. Nothing
// is built or played yet: FWant starts as Nothing, and the first Play leads through StartBuild and
// BuildDone to StartShow.
TPreviewPane::TPreviewPane(QWidget* parent) : QWidget(parent)
{
    // The photos in the album are the user's own: a folder of theirs alone.
    setAccessibleName(tr("Preview"));
    FShowWidget = new TShowWidget(this);
    FShowWidget->setMinimumSize(160, 90);
    FPlay = new QPushButton(style()->standardIcon(QStyle::SP_MediaPlay), tr("P&lay"), this);
    FPause = new QPushButton(style()->standardIcon(QStyle::SP_MediaPause), tr("Pau&se"), this);
    FNext = new QPushButton(style()->standardIcon(QStyle::SP_MediaSkipForward), tr("Ne&xt"), this);
    FPlay->setAccessibleName(tr("Play the preview"));
    FPause->setAccessibleName(tr("Pause the preview"));
    FNext->setAccessibleName(tr("Next photo"));
    FError = new QLabel(this);
    FError->setTextFormat(Qt::PlainText);                  // errors name files
    FError->setAccessibleDescription(tr("Preview error")); // its text is what a screen reader reads
    FError->setWordWrap(true);
    FError->hide();
    FProgressText = new QLabel(this);
    FProgressText->setTextFormat(Qt::PlainText);
    FProgressText->setAccessibleDescription(tr("Preparing the preview")); // its text is news
    FProgress = new QProgressBar(this);
    FProgress->setAccessibleName(tr("Preparing the preview: progress"));
    FProgress->setMaximumWidth(240);
    // Their room stays when they go: the show keeps its size.
    for (QWidget* w : {static_cast<QWidget*>(FProgressText), static_cast<QWidget*>(FProgress)}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
        w->hide();
    }

    auto* progress = new QHBoxLayout;
    progress->addStretch();
    progress->addWidget(FProgressText);
    progress->addWidget(FProgress);
    progress->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {FPlay, FPause, FNext})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FShowWidget, 1);
    layout->addWidget(FError);
    layout->addLayout(progress);
    layout->addLayout(buttons);

    connect(FPlay, &QPushButton::clicked, this, &TPreviewPane::Play);
    connect(FPause, &QPushButton::clicked, this, &TPreviewPane::Pause);
    connect(FNext, &QPushButton::clicked, this, &TPreviewPane::Next);
    // Each start begins the wait anew: three edits 100 ms apart give one build, 150 ms after the
    // last.
    FRebuild.setSingleShot(true);
    FRebuild.setInterval(RebuildDelayMs);
    connect(&FRebuild, &QTimer::timeout, this, &TPreviewPane::StartBuild);
    FSettings.PlaySound = false;
    UpdateButtons();
}

TPreviewPane::~TPreviewPane()
{
    // Waited for: they write into the folder.
    FBuild.reset();
    // Members are destroyed after this body, so the folder is still there until the last build has
    // ended.
    FRetiring.clear();
    FShowWidget->Stop();
}

// Sets the running build aside under its own number instead of destroying it, which would wait.
// Must run before FBuildNumber goes up: the key has to be the number the build's callbacks carry,
// or BuildDone could not find it to erase.
void TPreviewPane::RetireBuild()
{
    if (!FBuild)
        return;
    FBuild->Cancel();
    FRetiring[FBuildNumber] = std::move(FBuild);
}

void TPreviewPane::SetAlbumBuilder(TAlbumBuilder builder)
{
    FBuilder = std::move(builder);
    Invalidate();
}

void TPreviewPane::SetSettings(const TShowSettings& settings)
{
    // Equal settings must not start the show over from its first photo.
    if (settings == FSettings)
        return;
    FSettings = settings;
    // The album itself is unchanged, so it is only played again. During a build nothing is needed
    // here: StartShow reads FSettings when the build ends.
    if (FBuilt && Playing())
        StartShow();
}

std::string TPreviewPane::AlbumPath() const { return FFolder.FilePath(QStringLiteral("preview.scr")).toStdString(); }

void TPreviewPane::Invalidate()
{
    FBuilt = false;
    // Watched (playing or paused on screen): built again now. Else when it
    // is next played or comes on screen.
    if (FWant != TWant::Nothing && isVisible())
        FRebuild.start();
}

bool TPreviewPane::Play()
{
    // Noted before anything else, because BuildDone reads it later to decide whether to start the
    // show.
    FWant = TWant::Play;
    if (Playing() && FBuilt) {
        FShowWidget->Show()->SetPaused(false);
        UpdateButtons();
        return true;
    }
    if (Preparing())
        return true; // it plays when it is built
    if (FBuilt && StartShow())
        return true;
    StartBuild();
    // False when StartBuild got nothing under way: no valid folder, no builder, or a builder that
    // threw.
    return Preparing();
}

// During a build only the wish is noted; StartShow then starts the new show paused.
void TPreviewPane::Pause()
{
    FWant = TWant::Pause;
    if (Playing())
        FShowWidget->Show()->SetPaused(true);
    UpdateButtons();
}

void TPreviewPane::Next()
{
    if (Playing())
        FShowWidget->Show()->SkipToNext();
}

void TPreviewPane::Stop()
{
    FWant = TWant::Nothing;
    FRebuild.stop();
    RetireBuild();
    // Callbacks still to come carry the old number: progress is ignored, and BuildDone only erases
    // the retired build.
    ++FBuildNumber;
    FProgressText->hide();
    FProgress->hide();
    FShowWidget->Stop();
    UpdateButtons();
}

void TPreviewPane::StartBuild()
{
    // Play can come here while the timer still counts; left running, it would start a second build
    // for the same edits.
    FRebuild.stop();
    FError->hide();
    FError->clear();
    if (!FFolder.Valid())
        return ShowError(tr("no private folder for the preview: %1").arg(FFolder.ErrorText()));
    if (!FBuilder)
        return ShowError(tr("there is nothing to preview yet"));
    // A show of what is stale stops; its last picture stays until the new
    // one starts.
    FShowWidget->Stop();
    RetireBuild();
    // Both callbacks capture this number. If build 4 is replaced by 5, the end of 4 finds 4 != 5
    // and touches nothing but FRetiring.
    const unsigned build = ++FBuildNumber;
    SetLiveText(*FProgressText, tr("Preparing…"));
    // An empty range shows a busy bar until the first progress call brings the total.
    FProgress->setRange(0, 0);
    FProgressText->show();
    FProgress->show();
    UpdateButtons();
    auto progress = [this, build](int done, int total) {
        if (build != FBuildNumber)
            return;
        FProgress->setRange(0, total);
        FProgress->setValue(done);
        SetLiveText(*FProgressText, tr("Preparing… %1 of %2 photos").arg(done).arg(total));
    };
    // Handled on a turn of its own: the build goes then, not while it calls.
    auto done = [this, build](const QString& error) {
        // Queued even on the same thread, as done may come before FBuilder returns. Handled at
        // once, BuildDone would reset a still empty FBuild, the finished build would be stored
        // after it, and Preparing would stay true.
        QMetaObject::invokeMethod(
            this, [this, build, error] { BuildDone(build, error); }, Qt::QueuedConnection);
    };
    try {
        FBuild = FBuilder(AlbumPath(), progress, done);
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    }
    // Once more, because Preparing looks at FBuild, which is set only now.
    UpdateButtons();
}

void TPreviewPane::BuildDone(unsigned build, const QString& error)
{
    if (build != FBuildNumber) {
        FRetiring.erase(build); // it has stopped: going costs no wait
        return;
    }
    // Before StartShow, whose UpdateButtons would otherwise still see a build under way.
    FBuild.reset();
    FProgressText->hide();
    FProgress->hide();
    if (!error.isEmpty()) {
        ShowError(error);
    } else {
        FBuilt = true;
        if (FWant != TWant::Nothing && !StartShow())
            FWant = TWant::Nothing;
    }
    UpdateButtons();
    // Last, so that a listener finds the final state. Sent after a failed build too, but not for
    // one replaced or stopped.
    Q_EMIT Built();
}

bool TPreviewPane::StartShow()
{
    if (!FShowWidget->Play(AlbumPath(), FSettings,
                           FSettings.PlaySound ? TShowMusic::AsSettingsSay : TShowMusic::Silent)) {
        FShowWidget->Stop();
        FBuilt = false; // built again when asked again
        ShowError(tr("the preview album holds no show"));
        return false;
    }
    if (FWant == TWant::Pause || !isVisible())
        FShowWidget->Show()->SetPaused(true);
    // Only a show held back for being out of sight goes on by itself in showEvent; one the user
    // paused stays paused.
    FResume = FWant == TWant::Play && !isVisible();
    UpdateButtons();
    return true;
}

// Drops the wish to play, so that neither Invalidate nor showEvent tries again by itself; it takes
// a new Play.
void TPreviewPane::ShowError(const QString& text)
{
    FWant = TWant::Nothing;
    SetLiveText(*FError, tr("The preview cannot play: %1").arg(text));
    FError->show();
    UpdateButtons();
}

void TPreviewPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (FWant == TWant::Nothing || Preparing())
        return;
    // The album went stale out of sight, so it is built now, after the usual short delay.
    if (!FBuilt) {
        FRebuild.start();
    } else if (FResume && Playing()) {
        FShowWidget->Show()->SetPaused(false);
        UpdateButtons();
    }
    FResume = false;
}

void TPreviewPane::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A show playing out of sight costs for nothing: it waits where it is.
    if (Playing() && !Paused()) {
        // Not through Pause, which would record a pause as the user's wish. FWant stays as it was,
        // and FResume tells showEvent to go on.
        FShowWidget->Show()->SetPaused(true);
        FResume = true;
    }
}

// A paused show counts as playing; one that is ending does not.
bool TPreviewPane::Playing() const
{
    TShow* show = FShowWidget->Show();
    return show && !show->Ending();
}

bool TPreviewPane::Paused() const { return Playing() && FShowWidget->Show()->Paused(); }
QString TPreviewPane::ErrorText() const { return FError->text(); }
QString TPreviewPane::ProgressText() const { return Preparing() ? FProgressText->text() : QString(); }

// Works from the state as it is now, so it has to run after each change to the show or to FBuild.
// A paused show offers Play and Next, a running one Pause and Next; a build turns Play and Next
// off.
void TPreviewPane::UpdateButtons()
{
    FPlay->setEnabled(!Preparing() && (!Playing() || Paused()));
    FPause->setEnabled(Playing() && !Paused());
    FNext->setEnabled(Playing() && !Preparing());
}

} // namespace lf
