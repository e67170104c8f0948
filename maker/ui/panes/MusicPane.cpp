// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker/ui/panes/MusicPane.h"

#include "maker/ui/panes/LiveText.h"
#include "music/PlaySound.h"
#include "albumkit/Music.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <exception>

namespace lf {

namespace {

// The player loops a file by its name: only ".mid" starts again at its end.
bool LoopsByName(const QString& path) { return QFileInfo(path).suffix().compare("mid", Qt::CaseInsensitive) == 0; }

} // namespace

TMusicPane::TMusicPane(QWidget* parent) : QWidget(parent)
{
    setAccessibleName(tr("Music"));
    auto* choose = new QPushButton(tr("Choose mus&ic…"), this);
    choose->setAccessibleName(tr("Choose a music file"));
    FPlay = new QPushButton(tr("P&lay music"), this);
    FStop = new QPushButton(tr("S&top music"), this);
    FClear = new QPushButton(tr("Rem&ove music"), this);
    FPlay->setAccessibleName(tr("Play the music"));
    FStop->setAccessibleName(tr("Stop the music"));
    FClear->setAccessibleName(tr("Remove the music"));
    FName = new QLabel(tr("No music: the show is silent."), this);
    // These three say what they hold: their text is what a screen reader
    // reads, and hears again when it changes.
    FName->setAccessibleDescription(tr("Music file"));
    FStatus = new QLabel(this);
    FStatus->setAccessibleDescription(tr("What the show does with the music"));
    FError = new QLabel(this);
    FError->setAccessibleDescription(tr("Music error"));
    FError->setWordWrap(true);
    FError->setStyleSheet("color: #b00020");
    auto* loops =
        new QLabel(tr("Only MIDI music (.mid) loops; other music plays once, then the show goes on silent."), this);
    loops->setWordWrap(true);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {choose, FPlay, FStop, FClear})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(FName);
    layout->addWidget(FStatus);
    layout->addWidget(FError);
    layout->addWidget(loops);
    layout->addStretch();

    connect(choose, &QPushButton::clicked, this, &TMusicPane::Choose);
    connect(FPlay, &QPushButton::clicked, this, &TMusicPane::Play);
    connect(FStop, &QPushButton::clicked, this, &TMusicPane::Stop);
    connect(FClear, &QPushButton::clicked, this, [this] { SetMusicFile({}); });
    UpdateButtons();
}

TMusicPane::~TMusicPane() = default;

QString TMusicPane::StartFolder() const
{
    if (!FFile.isEmpty())
        return QFileInfo(FFile).absolutePath();
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    return QFileInfo(music).isDir() ? music : QDir::homePath();
}

void TMusicPane::Choose()
{
    QStringList patterns;
    for (const std::string& ext : pack::MusicExtensions())
        patterns << "*" + QString::fromStdString(ext);
    QString path =
        QFileDialog::getOpenFileName(this, tr("Choose music"), StartFolder(), tr("Music (%1)").arg(patterns.join(' ')));
    if (!path.isEmpty())
        SetMusicFile(path);
}

bool TMusicPane::SetMusicFile(const QString& path)
{
    Stop();
    FError->clear();
    QString before = FFile;
    if (path.isEmpty()) {
        FFile.clear();
        SetLiveText(*FName, tr("No music: the show is silent."));
        FStatus->clear();
    } else {
        try {
            const std::string file = path.toStdString();
            pack::TMusicKind kind = pack::CheckMusic(file, pack::MusicExtension(file, ""));
            FFile = path;
            SetLiveText(*FName, tr("Music: %1").arg(QFileInfo(path).fileName()));
            bool loops = pack::MusicLoops(kind) && LoopsByName(path);
            SetLiveText(*FStatus, loops ? tr("%1 music: it loops.").arg(pack::MusicKindName(kind))
                                        : tr("%1 music: it plays once.").arg(pack::MusicKindName(kind)));
        } catch (const std::exception& e) {
            // The packer's reason names the file too: once is enough.
            QString reason = QString::fromUtf8(e.what());
            reason.replace(QStringLiteral("the music file ") + path, tr("it"));
            reason.replace(path, tr("it"));
            SetLiveText(*FError, tr("%1 cannot be the album's music: %2.").arg(path, reason));
            UpdateButtons();
            return false;
        }
    }
    UpdateButtons();
    if (FFile != before)
        Q_EMIT Changed();
    return true;
}

QString TMusicPane::ErrorText() const { return FError->text(); }
QString TMusicPane::LoopText() const { return FStatus->text(); }

bool TMusicPane::Play()
{
    Stop();
    if (FFile.isEmpty())
        return false;
    auto sound = std::make_unique<TPlaySound>(FFile.toStdString());
    if (!sound->Opened() || !sound->Play()) {
        SetLiveText(*FError, tr("The music cannot be played here (no sound device, or no MIDI soundfont)."));
        UpdateButtons();
        return false;
    }
    FSound = std::move(sound);
    UpdateButtons();
    return true;
}

void TMusicPane::Stop()
{
    // Closing the device stops the music.
    FSound.reset();
    UpdateButtons();
}

void TMusicPane::UpdateButtons()
{
    FPlay->setEnabled(!FFile.isEmpty() && !FSound);
    FStop->setEnabled(FSound != nullptr);
    FClear->setEnabled(!FFile.isEmpty());
}

} // namespace lf
