// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The album's music: a file chosen in a dialog, checked by its opening bytes
// exactly as the packer checks it, played and stopped here, with a line
// saying what the show does with it (only MIDI loops). An opened album's own
// music shows as such and plays from a private copy.
#include "albumkit/AlbumInput.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;

namespace lf {

class TPlaySound;
namespace maker {
class TScratchFolder;
}

class TMusicPane : public QWidget {
    Q_OBJECT
public:
    explicit TMusicPane(QWidget* parent = nullptr);
    ~TMusicPane() override;

    // The chosen file, or empty. A file the packer would refuse is not
    // taken: the pane keeps no music and says why (ErrorText).
    QString MusicFile() const { return FFile; }
    // True when Path was taken (an empty path clears the music, the
    // album's own too).
    bool SetMusicFile(const QString& path);
    // The music Album carries (as it was opened: Identity) is the album's:
    // no file is chosen. True when it carries music that could be read.
    bool SetAlbumMusic(const QString& album, const pack::TFileIdentity& identity = {});
    // The album whose own music is kept, or empty.
    QString AlbumMusic() const { return FAlbum; }
    QString ErrorText() const;
    // What the show does with the music: "... loops" or "... plays once".
    QString LoopText() const;

    // Through the media device, as the show plays it; false when it cannot.
    bool Play();
    void Stop();
    bool Playing() const { return FSound != nullptr; }
    // Where the file dialog opens: the chosen music's folder, else the
    // user's music folder, else home (never the photos' folder).
    QString StartFolder() const;

Q_SIGNALS:
    void Changed();

private:
    void Choose();
    void UpdateButtons();
    void ShowKind(const QString& path, const std::string& ext);
    QString Playable() const;

    QString FFile;
    QString FAlbum, FAlbumCopy; // the album's music and where it was copied to play
    std::unique_ptr<maker::TScratchFolder> FScratch;
    std::unique_ptr<TPlaySound> FSound;
    QLabel* FName = nullptr;
    QLabel* FStatus = nullptr;
    QLabel* FError = nullptr;
    QPushButton* FPlay = nullptr;
    QPushButton* FStop = nullptr;
    QPushButton* FClear = nullptr;
};

} // namespace lf
