// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The album's music: a file chosen in a dialog, checked by its opening bytes
// exactly as the packer checks it, played and stopped here, with a line
// saying what the show does with it (only MIDI loops).
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;

namespace lf {

class TPlaySound;

class TMusicPane : public QWidget {
    Q_OBJECT
public:
    explicit TMusicPane(QWidget* parent = nullptr);
    ~TMusicPane() override;

    // The chosen file, or empty. A file the packer would refuse is not
    // taken: the pane keeps no music and says why (ErrorText).
    QString MusicFile() const { return FFile; }
    // True when Path was taken (an empty path clears the music).
    bool SetMusicFile(const QString& path);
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

    QString FFile;
    std::unique_ptr<TPlaySound> FSound;
    QLabel* FName = nullptr;
    QLabel* FStatus = nullptr;
    QLabel* FError = nullptr;
    QPushButton* FPlay = nullptr;
    QPushButton* FStop = nullptr;
    QPushButton* FClear = nullptr;
};

} // namespace lf
