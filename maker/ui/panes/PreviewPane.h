// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The live preview: the show itself, played by the engine in the pane at
// the pane's size, with play, pause and next. The album it plays is written
// by the caller (the maker packs its current photos and choices) into a
// private folder of the pane's, so that the preview shows the album exactly
// as it will be stored.
#include "maker/document/ScratchFolder.h"
#include "show/Show.h"

#include <QWidget>

#include <functional>
#include <string>

class QLabel;
class QPushButton;

namespace lf {

class TShowWidget;

class TPreviewPane : public QWidget {
    Q_OBJECT
public:
    // Writes the album to preview into Path; raises std::exception with a
    // message for the user when it cannot.
    using TAlbumWriter = std::function<void(const std::string& path)>;

    explicit TPreviewPane(QWidget* parent = nullptr);
    ~TPreviewPane() override;

    void SetAlbumWriter(TAlbumWriter writer) { FWriter = std::move(writer); }
    // The pace of the preview (delays, orders); no music plays here.
    void SetSettings(const TShowSettings& settings) { FSettings = settings; }

    // Writes the album afresh and plays it from its first photo; false (and
    // ErrorText says why) when it cannot be written or played.
    bool Restart();
    // Resumes a paused show, or starts one.
    bool Play();
    void Pause();
    void Next();
    void Stop();

    bool Playing() const;
    bool Paused() const;
    QString ErrorText() const;
    TShowWidget* ShowWidget() const { return FShowWidget; }
    // The private folder the album to play is written into.
    QString FolderPath() const { return FFolder.Path(); }

private:
    void UpdateButtons();

    TAlbumWriter FWriter;
    TShowSettings FSettings;
    maker::TScratchFolder FFolder{QStringLiteral("lumenfold-preview")};
    TShowWidget* FShowWidget = nullptr;
    QLabel* FError = nullptr;
    QPushButton* FPlay = nullptr;
    QPushButton* FPause = nullptr;
    QPushButton* FNext = nullptr;
};

} // namespace lf
