// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker/ui/panes/ScreenSaverSetup.h"

#include "maker/ui/panes/IdleLines.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace lf {

namespace {

const char* const AddCommandName = "lumenfold-xscreensaver-add";

} // namespace

QString TScreenSaverSetup::FindAddCommand()
{
    QString beside = QApplication::applicationDirPath() + "/" + AddCommandName;
    if (QFileInfo(beside).isExecutable())
        return beside;
    QString onPath = QStandardPaths::findExecutable(AddCommandName);
    if (!onPath.isEmpty())
        return onPath;
    return QStringLiteral(LUMENFOLD_SOURCE_DIR "/scripts/xscreensaver-add.sh");
}

TScreenSaverSetup::TScreenSaverSetup(const QString& album, QWidget* parent)
    : QDialog(parent), FAlbum(QFileInfo(album).absoluteFilePath()), FAddCommand(FindAddCommand())
{
    setWindowTitle(tr("Use as screen saver"));
    FUse = new QPushButton(tr("&Use as screen saver"), this);
    FUse->setAccessibleName(tr("Use as screen saver"));
    FUse->setToolTip(tr("Lists the album in xscreensaver's screen savers (~/.xscreensaver)"));
    FStatus = new QLabel(tr("Adds %1 to xscreensaver's list; choose it in xscreensaver-settings afterwards.")
                             .arg(FAlbum.toHtmlEscaped()),
                         this);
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
    layout->addWidget(FUse, 0, Qt::AlignLeft);
    layout->addWidget(FStatus);
    layout->addSpacing(8);
    layout->addWidget(others);
    layout->addLayout(lines);
    layout->addWidget(close);
    resize(720, sizeHint().height());

    connect(FUse, &QPushButton::clicked, this, &TScreenSaverSetup::UseAsScreenSaver);
    WatchAddCommand();
}

// The idle watchers' lines, each with its label and a Copy button.
QLayout* TScreenSaverSetup::BuildLines()
{
    const std::string path = FAlbum.toStdString();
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
        FLines[i]->setCursorPosition(0);
        label->setBuddy(FLines[i]);
        FCopy[i] = new QPushButton(tr("Copy"), this);
        FCopy[i]->setAccessibleName(tr("Copy the %1 line").arg(lines[i].Label.section(' ', 0, 0).remove(':')));
        connect(FCopy[i], &QPushButton::clicked, this,
                [this, i] { QGuiApplication::clipboard()->setText(FLines[i]->text()); });
        grid->addWidget(label, i, 0);
        grid->addWidget(FLines[i], i, 1);
        grid->addWidget(FCopy[i], i, 2);
    }
    return grid;
}

// The add command's end, or its failure to start, in the status line.
void TScreenSaverSetup::WatchAddCommand()
{
    FProcess = new QProcess(this);
    FProcess->setProcessChannelMode(QProcess::MergedChannels);
    connect(FProcess, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        const QString said = QString::fromUtf8(FProcess->readAll()).trimmed();
        const bool listed = status == QProcess::NormalExit && code == 0;
        FStatus->setText(
            listed ? tr("Done. %1").arg(said)
                   : tr("The album could not be listed: %1").arg(said.isEmpty() ? tr("exit code %1").arg(code) : said));
        FUse->setEnabled(true);
        Q_EMIT Finished(listed);
    });
    connect(FProcess, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        FStatus->setText(
            tr("The album could not be listed: %1 cannot be started (%2).").arg(FAddCommand, FProcess->errorString()));
        FUse->setEnabled(true);
        Q_EMIT Finished(false);
    });
}

TScreenSaverSetup::~TScreenSaverSetup()
{
    if (FProcess->state() != QProcess::NotRunning) {
        FProcess->disconnect(this);
        FProcess->waitForFinished(5000);
    }
}

void TScreenSaverSetup::UseAsScreenSaver()
{
    if (FProcess->state() != QProcess::NotRunning)
        return;
    FUse->setEnabled(false);
    FStatus->setText(tr("Listing the album..."));
    // The album as one argument: whatever its name holds, no shell reads it.
    FProcess->start(FAddCommand, {"--", FAlbum});
}

QString TScreenSaverSetup::StatusText() const { return FStatus->text(); }
bool TScreenSaverSetup::Running() const { return FProcess->state() != QProcess::NotRunning; }
QLineEdit* TScreenSaverSetup::Line(int index) const
{
    return index >= 0 && index < LineCount ? FLines[index] : nullptr;
}
QPushButton* TScreenSaverSetup::CopyButton(int index) const
{
    return index >= 0 && index < LineCount ? FCopy[index] : nullptr;
}

} // namespace lf
