// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Use as screen saver": one button lists a saved album in xscreensaver's
// programs (through lumenfold-xscreensaver-add, run with an argument
// vector, never a shell line), and the lines that start it from xss-lock,
// xautolock and swayidle, each with a Copy button.
#include <QDialog>

class QLabel;
class QLayout;
class QLineEdit;
class QProcess;
class QPushButton;

namespace lf {

class TScreenSaverSetup : public QDialog {
    Q_OBJECT
public:
    explicit TScreenSaverSetup(const QString& album, QWidget* parent = nullptr);
    ~TScreenSaverSetup() override;

    // The command that lists an album: installed beside this program, on
    // the PATH, or the source tree's script for a build tree.
    static QString FindAddCommand();
    void SetAddCommand(const QString& command) { FAddCommand = command; }

    // Runs the add command for the album; Finished follows with its outcome.
    void UseAsScreenSaver();
    QString StatusText() const;
    bool Running() const;
    // The three idle watchers' lines, as shown and copied.
    QLineEdit* Line(int index) const;
    QPushButton* CopyButton(int index) const;
    static constexpr int LineCount = 3;

Q_SIGNALS:
    void Finished(bool listed);

private:
    QLayout* BuildLines();
    void WatchAddCommand();

    QString FAlbum;
    QString FAddCommand;
    QProcess* FProcess = nullptr;
    QPushButton* FUse = nullptr;
    QLabel* FStatus = nullptr;
    QLineEdit* FLines[LineCount] = {};
    QPushButton* FCopy[LineCount] = {};
};

} // namespace lf
