// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker/ui/panes/ScreenSaverSetup.h"

#include "maker/ui/panes/IdleLines.h"
#include "platform/core/SysUtils.h"
#include "saver/ServiceState.h"
#include "settings/SaverChoice.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace lf {

namespace {

// Makes one saved album the user's screen saver and tells the outcome in the status label.
// SetSession picks FHost, and UseAsScreenSaver saves the choice and then branches on that host:
// external commands wait in FSteps and run one at a time through FProcess, while the other hosts
// are handled on the spot. Both ways end in Finish, which emits Finished. A second process, FTry,
// plays the album independently of the setup. The constructor has to build the widgets before
// SetSession writes to them, and WatchCommands has to create both processes before a button can
// start one.
const char* const AddCommandName = "lumenfold-xscreensaver-add";
const char* const IdleServiceName = "lumenfold-saver";
// Appended to the program's own directory and then cleaned: /usr/bin gives
// /usr/bin/../libexec/xscreensaver/lumenfold, which becomes /usr/libexec/xscreensaver/lumenfold.
const char* const SaverInLibexec = "/../libexec/xscreensaver/lumenfold";

// The installed theme entry, where mate-screensaver's menu looks for it.
bool MateThemeInstalled()
{
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    // An unset and an empty variable both fall back to the two standard data directories.
    // SkipEmptyParts below drops the gap in a list such as "/a::/b", which would otherwise be
    // looked up from the file system's root.
    const QString list = dirs && *dirs ? QString::fromLocal8Bit(dirs) : QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& dir : list.split(':', Qt::SkipEmptyParts))
        if (QFileInfo::exists(dir + "/applications/screensavers/lumenfold.desktop"))
            return true;
    return false;
}

QString Minutes(int minutes)
{
    return minutes == 1 ? TScreenSaverSetup::tr("1 minute") : TScreenSaverSetup::tr("%1 minutes").arg(minutes);
}

// The build tree's own programs are fallbacks only for a program run from
// that tree: an installed maker never runs what a path of the machine it was
// built on holds now (anyone may have made that path).
bool RunsFromBuildTree()
{
    // The slash at the end makes this a test on whole directory names: with the root /x/build, a
    // program in /x/build/bin matches and one in /x/build-old/bin does not.
    const QString root = QDir::cleanPath(QStringLiteral(LUMENFOLD_BUILD_ROOT)) + "/";
    return QDir::cleanPath(QApplication::applicationDirPath()).startsWith(root);
}

} // namespace

QString TScreenSaverSetup::FindAddCommand()
{
    // The copy beside this program wins over one on the PATH, so a maker installed in its own
    // prefix uses the command that came with it.
    QString beside = QApplication::applicationDirPath() + "/" + AddCommandName;
    if (QFileInfo(beside).isExecutable())
        return beside;
    QString onPath = QStandardPaths::findExecutable(AddCommandName);
    if (!onPath.isEmpty())
        return onPath;
    // An empty string means that no command was found. The script's path is not checked here; if
    // it cannot be started, the errorOccurred handler in WatchCommands reports it.
    return RunsFromBuildTree() ? QStringLiteral(LUMENFOLD_SOURCE_DIR "/scripts/xscreensaver-add.sh") : QString();
}

QString TScreenSaverSetup::FindSaverProgram()
{
    const QString installed = QDir::cleanPath(QApplication::applicationDirPath() + SaverInLibexec);
    if (QFileInfo(installed).isExecutable())
        return installed;
    const QString built = QStringLiteral(LUMENFOLD_BUILD_SAVER);
    // Empty when neither program can be run; UseAsScreenSaver tests for that before it hands the
    // path to xscreensaver's list.
    return RunsFromBuildTree() && QFileInfo(built).isExecutable() ? built : QString();
}

// The path is made absolute at once, because it goes into start-up lines that other programs run
// from other directories, and is itself the program TryItNow starts.
TScreenSaverSetup::TScreenSaverSetup(const QString& album, QWidget* parent)
    : QDialog(parent), FAlbum(QFileInfo(album).absoluteFilePath()), FAddCommand(FindAddCommand()),
      FSaverProgram(FindSaverProgram())
{
    setWindowTitle(tr("Use as screen saver"));
    // The label's text is rich text, so a file name holding "<" or "&" is escaped to be shown as
    // it is.
    auto* heading = new QLabel(tr("<b>“%1” as your screen saver</b>").arg(AlbumName().toHtmlEscaped()), this);
    FWhere = new QLabel(this);
    FWhere->setWordWrap(true);
    FWhere->setAccessibleName(tr("What the button does here"));

    // The rows are built before the main layout exists; addLayout below hands them over to it, and
    // their widgets already belong to the dialog.
    QLayout* idleRow = BuildIdleRow();
    QLayout* buttons = BuildButtons();

    FStatus = new QLabel(this);
    FStatus->setAccessibleName(tr("Screen saver status"));
    FStatus->setWordWrap(true);
    FStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);

    QLayout* lines = BuildLines();
    auto* others =
        new QLabel(tr("Or start it from another idle watcher, with one of these lines in a start-up file:"), this);
    others->setWordWrap(true);
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(FWhere);
    layout->addLayout(idleRow);
    layout->addLayout(buttons);
    layout->addWidget(FStatus);
    layout->addSpacing(8);
    layout->addWidget(others);
    layout->addLayout(lines);
    layout->addWidget(close);
    resize(720, sizeHint().height());

    connect(FUse, &QPushButton::clicked, this, &TScreenSaverSetup::UseAsScreenSaver);
    connect(FTryButton, &QPushButton::clicked, this, &TScreenSaverSetup::TryItNow);
    WatchCommands();
    // Comes last because DescribeHost, which it calls, writes to FWhere, FIdleMinutes and FStatus.
    SetSession(DetectSession([](const char* name) { return static_cast<const char*>(std::getenv(name)); }),
               RunningSaverDaemons());
}

// The idle time the show starts after, as the saved choice has it.
QLayout* TScreenSaverSetup::BuildIdleRow()
{
    FIdleMinutes = new QSpinBox(this);
    // The division rounds down, so the largest number of minutes, turned back into seconds on
    // saving, stays within MaxIdleSeconds.
    FIdleMinutes->setRange(1, MaxIdleSeconds / 60);
    // Whole minutes only: a saved 90 seconds shows as 1, and pressing the button then saves 60. A
    // saved 30 seconds divides to 0 and is raised to 1.
    FIdleMinutes->setValue(std::max(1, LoadSaverChoice().IdleSeconds / 60));
    FIdleMinutes->setSuffix(tr(" min"));
    FIdleMinutes->setAccessibleName(tr("Minutes without input before the show starts"));
    auto* idleLabel = new QLabel(tr("&Start after"), this);
    idleLabel->setBuddy(FIdleMinutes);
    auto* idleRow = new QHBoxLayout;
    idleRow->addWidget(idleLabel);
    idleRow->addWidget(FIdleMinutes);
    idleRow->addWidget(new QLabel(tr("without input"), this));
    idleRow->addStretch();
    return idleRow;
}

QLayout* TScreenSaverSetup::BuildButtons()
{
    FUse = new QPushButton(tr("&Use as my screen saver"), this);
    FUse->setAccessibleName(tr("Use as screen saver"));
    FUse->setDefault(true);
    FTryButton = new QPushButton(tr("&Try it now"), this);
    FTryButton->setAccessibleName(tr("Try it now"));
    FTryButton->setToolTip(tr("Plays the show now; a key or a move of the mouse ends it"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(FUse);
    buttons->addWidget(FTryButton);
    buttons->addStretch();
    return buttons;
}

// Drops only the last suffix: "Summer.2024.show" gives "Summer.2024".
QString TScreenSaverSetup::AlbumName() const { return QFileInfo(FAlbum).completeBaseName(); }

void TScreenSaverSetup::SetSession(const TSession& session, const std::vector<TSaverDaemon>& running)
{
    FSession = session;
    // The list of running daemons is used here and not kept. A daemon started or stopped later
    // changes nothing until SetSession is called again.
    FHost = ChooseSaverHost(session, running);
    DescribeHost();
}

// What the button will do, before it is pressed.
void TScreenSaverSetup::DescribeHost()
{
    const QString desktop = QString::fromStdString(DesktopName(FSession));
    QString where;
    switch (FHost) {
    case TSaverHost::Xscreensaver:
        where =
            tr("xscreensaver runs here: it will show only this album (its mode “Only One Screen Saver”), "
               "after its own idle time.");
        break;
    case TSaverHost::Mate:
        where =
            tr("MATE's screen saver will show this album (its theme “Lumenfold”), after the idle time in "
               "MATE's Screensaver preferences.");
        break;
    case TSaverHost::Xfce:
        where =
            tr("xfce4-screensaver runs here: the album becomes the one its theme “Lumenfold” plays; choose "
               "that theme in its settings.");
        break;
    case TSaverHost::IdleService:
        where = tr("This session is %1: Lumenfold's own idle service will show the album after the time below, "
                   "from now on and at every log-in.")
                    .arg(desktop);
        break;
    }
    FWhere->setText(where);
    // The other hosts go by their own idle time, so the box is greyed out for them. Its value is
    // still saved with the album.
    FIdleMinutes->setEnabled(FHost == TSaverHost::IdleService);
    // Also wipes the outcome of an earlier press, since the text belongs to the host chosen
    // before.
    FStatus->setText(tr("Nothing changed yet."));
}

// The idle watchers' lines, each with its label and a Copy button.
QLayout* TScreenSaverSetup::BuildLines()
{
    const std::string path = FAlbum.toStdString();
    // The array and the grid both go by LineCount, as do FLines and FCopy, so another idle watcher
    // needs that constant raised along with its row here.
    const struct {
        QString Label;
        std::string Text;
    } lines[LineCount] = {
        {tr("xss-lock (with xset s 300):"), XssLockLine(path)},
        {tr("xautolock:"), XautolockLine(path)},
        {tr("swayidle (Wayland):"), SwayidleLine(path)},
    };
    auto* grid = new QGridLayout;
    for (int i = 0; i < LineCount; ++i) {
        auto* label = new QLabel(lines[i].Label, this);
        FLines[i] = new QLineEdit(QString::fromStdString(lines[i].Text), this);
        FLines[i]->setReadOnly(true);
        FLines[i]->setAccessibleName(lines[i].Label);
        // A long command then shows its beginning, with the program's name, rather than its end.
        FLines[i]->setCursorPosition(0);
        label->setBuddy(FLines[i]);
        FCopy[i] = new QPushButton(tr("Copy"), this);
        // The name is the label up to its first space, without the colon: "xss-lock (with xset s
        // 300):" gives "xss-lock", and "xautolock:" gives "xautolock".
        FCopy[i]->setAccessibleName(tr("Copy the %1 line").arg(lines[i].Label.section(' ', 0, 0).remove(':')));
        // The index is captured by value because the loop is over by the time of a click.
        connect(FCopy[i], &QPushButton::clicked, this,
                [this, i] { QGuiApplication::clipboard()->setText(FLines[i]->text()); });
        grid->addWidget(label, i, 0);
        grid->addWidget(FLines[i], i, 1);
        grid->addWidget(FCopy[i], i, 2);
    }
    return grid;
}

// Each step's end, or its failure to start, moves on or says why.
void TScreenSaverSetup::WatchCommands()
{
    FProcess = new QProcess(this);
    // With both channels merged, readAll below also picks up what a command wrote to standard
    // error, which is where the reason for a failure usually is.
    FProcess->setProcessChannelMode(QProcess::MergedChannels);
    connect(FProcess, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        const QString said = QString::fromUtf8(FProcess->readAll()).trimmed();
        // A crash counts as a failure whatever the code says, since the exit code means something
        // only after a normal exit.
        if (status != QProcess::NormalExit || code != 0) {
            Finish(false, tr("It could not be done: %1").arg(said.isEmpty() ? tr("exit code %1").arg(code) : said));
            return;
        }
        RunNextStep();
    });
    connect(FProcess, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // A program that cannot be started gives no finished signal, so it is reported here. A
        // crash raises both signals and is left to the handler above, or it would be reported
        // twice.
        if (error != QProcess::FailedToStart)
            return;
        Finish(
            false,
            tr("It could not be done: %1 cannot be started (%2).").arg(FProcess->program(), FProcess->errorString()));
    });

    FTry = new QProcess(this);
    FTry->setProcessChannelMode(QProcess::SeparateChannels);
    connect(FTry, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        FTryButton->setEnabled(true);
        // A crash is passed on as 128, so that listeners to TryFinished do not take it for
        // success.
        const int exitCode = status == QProcess::NormalExit ? code : 128;
        if (exitCode != 0) {
            const QString said = QString::fromUtf8(FTry->readAllStandardError()).trimmed();
            FStatus->setText(
                tr("The show could not play: %1").arg(said.isEmpty() ? tr("exit code %1").arg(code) : said));
        }
        Q_EMIT TryFinished(exitCode);
    });
    connect(FTry, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        FTryButton->setEnabled(true);
        // The album is named as the program because it is the file TryItNow runs. The 127 below is
        // the code a shell gives for a command it cannot find.
        FStatus->setText(tr("The show could not play: %1 cannot be started (%2).").arg(FAlbum, FTry->errorString()));
        Q_EMIT TryFinished(127);
    });
}

TScreenSaverSetup::~TScreenSaverSetup()
{
    if (FProcess->state() != QProcess::NotRunning) {
        // Waiting can itself emit finished, whose handler would start the next step and write to
        // the dialog while it is being destroyed. Once disconnected, the running command gets up
        // to five seconds to end and the steps still queued are not run.
        FProcess->disconnect(this);
        FProcess->waitForFinished(5000);
    }
    // A show still playing ends as a daemon ends it.
    if (FTry->state() != QProcess::NotRunning) {
        FTry->disconnect(this);
        FTry->terminate();
        if (!FTry->waitForFinished(5000))
            FTry->kill();
    }
}

// The one end of a setup, good or bad. Clearing the steps drops those after a failed one, and the
// button is enabled before the signal goes out, so a slot finds the dialog ready for another
// press.
void TScreenSaverSetup::Finish(bool done, const QString& text)
{
    FSteps.clear();
    FStatus->setText(text);
    FUse->setEnabled(true);
    Q_EMIT Finished(done);
}

void TScreenSaverSetup::RunSteps(std::vector<TStep> steps, const QString& done)
{
    FSteps = std::move(steps);
    // RunNextStep takes steps from the back, so the order is turned round: for MATE, {mode,
    // themes} is held as {themes, mode} and mode runs first.
    std::reverse(FSteps.begin(), FSteps.end());
    FDoneText = done;
    RunNextStep();
}

// Called once by RunSteps and then by the finished handler after each command that succeeded. An
// empty queue therefore means that all steps went well.
void TScreenSaverSetup::RunNextStep()
{
    if (FSteps.empty()) {
        Finish(true, FDoneText);
        return;
    }
    TStep step = std::move(FSteps.back());
    FSteps.pop_back();
    FProcess->start(step.Program, step.Args);
}

// Finished may be emitted before this returns, as with Xfce, the idle service and the early
// refusals; where commands run, it comes later from the process handlers.
void TScreenSaverSetup::UseAsScreenSaver()
{
    if (FProcess->state() != QProcess::NotRunning)
        return;
    FUse->setEnabled(false);
    FStatus->setText(tr("Setting it up..."));
    // First the choice the installed saver and the idle service play by.
    try {
        // Saved before the host is touched, so a refusal further down leaves the album chosen and
        // a second press has only the rest to do. Five minutes are stored as 300 seconds.
        SaveSaverChoice({.Album = FAlbum.toStdString(), .IdleSeconds = FIdleMinutes->value() * 60});
    } catch (const Exception& e) {
        Finish(false, tr("It could not be done: %1").arg(QString::fromStdString(e.what())));
        return;
    }
    const QString name = AlbumName();
    switch (FHost) {
    case TSaverHost::Xscreensaver:
        if (FSaverProgram.isEmpty()) {
            Finish(false, tr("The screen saver program (/usr/libexec/xscreensaver/lumenfold) is not installed: "
                             "install the Lumenfold package, then press again."));
            return;
        }
        // The program as one argument: whatever its path holds, no shell
        // reads it.
        RunSteps({{FAddCommand, {"--select", "--name", "Lumenfold", "--", FSaverProgram}}},
                 tr("Done. xscreensaver now shows only “%1” (its mode “Only One Screen Saver”, after its own idle "
                    "time); its other settings are as they were, and the file as it was is ~/.xscreensaver.bak.")
                     .arg(name));
        return;
    case TSaverHost::Mate:
        if (!MateThemeInstalled()) {
            Finish(false, tr("MATE's screen saver plays only savers installed with the package: install the "
                             "Lumenfold package, then press again. (“%1” is chosen already.)")
                              .arg(name));
            return;
        }
        // The second value reaches gsettings as ['screensavers-lumenfold'], a list of one string
        // in its own notation; the quotes are part of the argument, as no shell strips them.
        RunSteps({{"gsettings", {"set", "org.mate.screensaver", "mode", "single"}},
                  {"gsettings", {"set", "org.mate.screensaver", "themes", QString("['%1']").arg(MateThemeId)}}},
                 tr("Done. MATE's screen saver now shows “%1” (the theme “Lumenfold”), after the idle time in "
                    "MATE's Screensaver preferences.")
                     .arg(name));
        return;
    case TSaverHost::Xfce:
        Finish(true, tr("Done. “%1” is the album the theme “Lumenfold” plays: choose that theme in "
                        "xfce4-screensaver's settings.")
                         .arg(name));
        return;
    case TSaverHost::IdleService:
        UseIdleService();
        return;
    }
}

// Lumenfold's own idle service, turned on and told of.
void TScreenSaverSetup::UseIdleService()
{
    const QString name = AlbumName();
    // Stays false when a service runs already, when none is installed and when the start fails;
    // only the message depends on it.
    bool started = false;
    const QString refused = TurnOnIdleService(started);
    if (!refused.isEmpty()) {
        Finish(false, refused);
        return;
    }
    QString done = tr("Done. After %1 without input, Lumenfold's idle service shows “%2”, from now on and at "
                      "every log-in.")
                       .arg(Minutes(FIdleMinutes->value()), name);
    if (started)
        done += " " + tr("It runs now.");
    // Replaces the whole message: the entry is written, but there is no program yet for it to
    // start. This still counts as done, since the entry names the program without a path and finds
    // it once it is on the PATH.
    if (QStandardPaths::findExecutable(IdleServiceName).isEmpty())
        done = tr("“%1” is chosen and the idle service will start at every log-in, but it is not installed "
                  "(lumenfold-saver): install the Lumenfold package.")
                   .arg(name);
    else if (FSession.Desktop == TDesktop::Gnome)
        done += " " + tr("GNOME blanks the screen by itself: set Settings, Power, Screen Blank to longer than "
                         "%1, or the album never shows.")
                          .arg(Minutes(FIdleMinutes->value()));
    Finish(true, done);
}

// The autostart entry written (replaced whole); the service started now
// when none runs in this session, so that it runs without a log-out. Gives why it
// was refused, or nothing.
QString TScreenSaverSetup::TurnOnIdleService(bool& started)
{
    const QString file = QString::fromStdString(IdleServiceEntryFile());
    // QSaveFile does not create directories. The result needs no check here, because a missing
    // directory makes the open below fail with a message.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSaveFile entry(file);
    const QByteArray text = QByteArray::fromStdString(IdleServiceEntry());
    // The text goes to a temporary file that commit renames into place, so a failure at any of the
    // three steps leaves an earlier entry as it was. On refusal the started flag is not touched;
    // the caller sets it first.
    if (!entry.open(QIODevice::WriteOnly) || entry.write(text) != text.size() || !entry.commit())
        return tr("It could not be done: %1 cannot be written (%2).").arg(file, entry.errorString());
    // Started whenever none runs in this session: one turned on before may
    // have stood aside on another desktop, or ended.
    const QString service = QStandardPaths::findExecutable(IdleServiceName);
    // The tests run from left to right, so nothing is started without a program or beside a
    // running service. It is detached because it has to outlive this dialog and the maker.
    started = !service.isEmpty() && RunningServices(ServiceSessionKey(std::getenv)).empty() &&
              QProcess::startDetached(service, {});
    return {};
}

void TScreenSaverSetup::TryItNow()
{
    if (FTry->state() != QProcess::NotRunning)
        return;
    FTryButton->setEnabled(false);
    // Runs the album file itself, so a try needs neither the installed saver nor a saved choice.
    // Both handlers of FTry enable the button again.
    FTry->start(FAlbum, {"/s"});
}

QString TScreenSaverSetup::StatusText() const { return FStatus->text(); }
// Tells of the setup commands alone, not of a show being tried or of the idle service.
bool TScreenSaverSetup::Running() const { return FProcess->state() != QProcess::NotRunning; }
QLineEdit* TScreenSaverSetup::Line(int index) const
{
    // An index outside 0 to 2 gives null, so callers test the result.
    return index >= 0 && index < LineCount ? FLines[index] : nullptr;
}
QPushButton* TScreenSaverSetup::CopyButton(int index) const
{
    return index >= 0 && index < LineCount ? FCopy[index] : nullptr;
}

} // namespace lf
