// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The live preview: the show itself, played by the engine in the pane at
// the pane's size, with play, pause and next. The album it plays is built
// by the caller (the maker packs its current photos and choices, off the
// GUI thread) into a private folder of the pane's, so that the preview
// shows the album exactly as it will be stored.
//
// It never plays something stale: told that what the show is made of has
// changed (Invalidate), it builds the album again at once when it is on
// screen and playing or paused, else the next time it is played; while it
// builds it says so, with the progress, and the show it had stops. What was
// built stays while the pane is out of sight: a show is paused then, and
// goes on where it was when the pane comes back.
#include "maker/document/ScratchFolder.h"
#include "show/Show.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

namespace lf {

class TShowWidget;

class TPreviewPane : public QWidget {
    Q_OBJECT
public:
    // One build of the album to preview, under way. Cancel asks it to stop
    // (its Done still comes); destroying it stops it and waits for it.
    class TBuild {
    public:
        virtual ~TBuild() = default;
        virtual void Cancel() = 0;
    };
    // Done of Total photos ready.
    using TBuildProgress = std::function<void(int done, int total)>;
    // The end: Error empty when the album is in place, else a message for
    // the user.
    using TBuildDone = std::function<void(const QString& error)>;
    // Starts building the album to preview into Path; Progress and Done
    // come on the GUI thread, Done once (it may come before the builder
    // has returned: it is handled after).
    using TAlbumBuilder =
        std::function<std::unique_ptr<TBuild>(const std::string& path, TBuildProgress progress, TBuildDone done)>;

    explicit TPreviewPane(QWidget* parent = nullptr);
    ~TPreviewPane() override;

    void SetAlbumBuilder(TAlbumBuilder builder);
    // The pace of the preview (delays, orders); the album's music plays
    // only when PlaySound is set. A show on screen starts again from what
    // was built, at the new pace (paused, if it was).
    void SetSettings(const TShowSettings& settings);

    // What the album is made of has changed: what was built is stale.
    void Invalidate();

    // Plays: a paused show goes on, a built album starts from its first
    // photo, else the album is built first. False (ErrorText says why) when
    // there is nothing to build it with or the build cannot be started.
    bool Play();
    void Pause();
    void Next();
    // Stops the show and any build; what was built stays.
    void Stop();

    bool Playing() const;
    bool Paused() const;
    // Building the album to play.
    bool Preparing() const { return FBuild != nullptr; }
    QString ErrorText() const;
    // "Preparing… 12 of 200 photos" while it builds.
    QString ProgressText() const;
    TShowWidget* ShowWidget() const { return FShowWidget; }
    // The private folder the album to play is written into.
    QString FolderPath() const { return FFolder.Path(); }

Q_SIGNALS:
    // A build ended: the show plays (or waits paused), or ErrorText says why not.
    void Built();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    enum class TWant { Nothing, Play, Pause };
    void StartBuild();
    void RetireBuild();
    void BuildDone(unsigned build, const QString& error);
    bool StartShow();
    void ShowError(const QString& text);
    void UpdateButtons();
    std::string AlbumPath() const;

    TAlbumBuilder FBuilder;
    TShowSettings FSettings;
    maker::TScratchFolder FFolder{QStringLiteral("lumenfold-preview")};
    std::unique_ptr<TBuild> FBuild;
    unsigned FBuildNumber = 0; // Done of a build replaced since is passed over
    // Builds replaced or stopped, until their Done: waiting for one could
    // hold the GUI thread for as long as a large photo takes.
    std::map<unsigned, std::unique_ptr<TBuild>> FRetiring;
    bool FBuilt = false; // the album in the folder is current
    TWant FWant = TWant::Nothing;
    bool FResume = false; // paused as the pane went out of sight
    QTimer FRebuild;      // edits in a row make one build
    TShowWidget* FShowWidget = nullptr;
    QLabel *FError = nullptr, *FProgressText = nullptr;
    QProgressBar* FProgress = nullptr;
    QPushButton* FPlay = nullptr;
    QPushButton* FPause = nullptr;
    QPushButton* FNext = nullptr;
};

} // namespace lf
