// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Use as screen saver": one button makes a saved album the user's screen
// saver on the desktop they run (maker/ui/panes/SaverHosts.h says what each
// needs): it becomes the chosen album (settings/SaverChoice.h) that the
// installed saver plays, and whatever starts screen savers there is set to
// start it. The dialog says in plain words what it did, and "Try it now"
// plays the show at once. External commands run with an argument vector,
// never a shell line. Below, the lines that start the album from xss-lock,
// xautolock and swayidle, each with a Copy button.
#include "maker/ui/panes/SaverHosts.h"

#include <QDialog>
#include <QStringList>

#include <vector>

class QLabel;
class QLayout;
class QLineEdit;
class QProcess;
class QPushButton;
class QSpinBox;

namespace lf {

class TScreenSaverSetup : public QDialog {
    Q_OBJECT
public:
    // The session is the one this program runs in (its environment and the
    // user's running daemons), unless SetSession says otherwise.
    explicit TScreenSaverSetup(const QString& album, QWidget* parent = nullptr);
    ~TScreenSaverSetup() override;

    // The command that lists a program in ~/.xscreensaver: installed beside
    // this program, on the PATH, or the source tree's script for a build
    // tree.
    static QString FindAddCommand();
    void SetAddCommand(const QString& command) { FAddCommand = command; }
    // The installed screen saver (libexec/xscreensaver/lumenfold beside
    // this program's bin, else the build tree's); empty when there is none.
    static QString FindSaverProgram();
    void SetSaverProgram(const QString& program) { FSaverProgram = program; }
    // Decides the host anew, as if the dialog ran in that session.
    void SetSession(const TSession& session, const std::vector<TSaverDaemon>& running);
    TSaverHost Host() const { return FHost; }

    // Makes the album the screen saver; Finished follows with the outcome.
    void UseAsScreenSaver();
    // Plays the album's show now; TryFinished follows with its exit code.
    void TryItNow();
    QString StatusText() const;
    bool Running() const;
    QSpinBox* IdleMinutes() const { return FIdleMinutes; }
    // The three idle watchers' lines, as shown and copied.
    QLineEdit* Line(int index) const;
    QPushButton* CopyButton(int index) const;
    static constexpr int LineCount = 3;

Q_SIGNALS:
    void Finished(bool done);
    void TryFinished(int exitCode);

private:
    struct TStep {
        QString Program;
        QStringList Args;
    };
    QLayout* BuildLines();
    void WatchCommands();
    void DescribeHost();
    // Runs Steps one after another; Done is the status once all succeeded.
    void RunSteps(std::vector<TStep> steps, const QString& done);
    void RunNextStep();
    void Finish(bool done, const QString& text);
    QString TurnOnIdleService(bool& started);
    QString AlbumName() const;

    QString FAlbum;
    QString FAddCommand;
    QString FSaverProgram;
    TSession FSession;
    TSaverHost FHost = TSaverHost::IdleService;
    QProcess* FProcess = nullptr;
    QProcess* FTry = nullptr;
    std::vector<TStep> FSteps;
    QString FDoneText;
    QLabel* FWhere = nullptr;
    QSpinBox* FIdleMinutes = nullptr;
    QPushButton* FUse = nullptr;
    QPushButton* FTryButton = nullptr;
    QLabel* FStatus = nullptr;
    QLineEdit* FLines[LineCount] = {};
    QPushButton* FCopy[LineCount] = {};
};

} // namespace lf
