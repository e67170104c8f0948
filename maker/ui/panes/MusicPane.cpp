// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker/ui/panes/MusicPane.h"

#include "maker/document/ScratchFolder.h"
#include "maker/ui/panes/LiveText.h"
#include "music/PlaySound.h"
#include "albumkit/Music.h"
#include "albumkit/PackError.h"

#include <QDir>
#include <QFile>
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

// The pane's choice lives in FFile (a file picked by the user) or FAlbum (music kept from an
// album), never in both; with neither set the show is silent. FAlbumCopy is just what is played
// for FAlbum, and FSound exists while a player is held.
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
    FName->setTextFormat(Qt::PlainText); // it names a file
    // These three say what they hold: their text is what a screen reader
    // reads, and hears again when it changes.
    FName->setAccessibleDescription(tr("Music file"));
    FStatus = new QLabel(this);
    FStatus->setAccessibleDescription(tr("What the show does with the music"));
    FError = new QLabel(this);
    FError->setTextFormat(Qt::PlainText);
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
    // Removing is choosing an empty path, so it stops the music and reports the change the same
    // way.
    connect(FClear, &QPushButton::clicked, this, [this] { SetMusicFile({}); });
    UpdateButtons();
}

TMusicPane::~TMusicPane() = default;

QString TMusicPane::StartFolder() const
{
    // Only a picked file leads back to its folder; with an album's music or none, the search
    // starts in the user's music folder, or at home when there is none.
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
    // A cancelled dialog gives an empty path, which SetMusicFile would take as a wish to remove
    // the music.
    if (!path.isEmpty())
        SetMusicFile(path);
}

// What Path holds (checked as the packer checks it, by Ext) and whether the
// show loops it; raises when it is not music the packer takes.
void TMusicPane::ShowKind(const QString& path, const std::string& ext)
{
    pack::TMusicKind kind = pack::CheckMusic(path.toStdString(), ext);
    // Both must hold, the content and the name: MIDI music named "tune.midi" would be shown as
    // playing once.
    bool loops = pack::MusicLoops(kind) && LoopsByName(path);
    SetLiveText(*FStatus, loops ? tr("%1 music: it loops.").arg(pack::MusicKindName(kind))
                                : tr("%1 music: it plays once.").arg(pack::MusicKindName(kind)));
}

bool TMusicPane::SetMusicFile(const QString& path)
{
    Stop();
    FError->clear();
    // Kept to compare at the end: choosing the same file again sends no Changed.
    const QString before = FFile, album = FAlbum;
    if (path.isEmpty()) {
        FFile.clear();
        FAlbum.clear();
        SetLiveText(*FName, tr("No music: the show is silent."));
        FStatus->clear();
    } else {
        try {
            const std::string file = path.toStdString();
            // This may throw, so it comes before the fields are set: a refused file leaves the
            // former choice, and its status text, in place.
            ShowKind(path, pack::MusicExtension(file, ""));
            FFile = path;
            FAlbum.clear();
            SetLiveText(*FName, tr("Music: %1").arg(QFileInfo(path).fileName()));
        } catch (const std::exception& e) {
            // The packer's reason names the file too: once is enough.
            QString reason = QString::fromUtf8(e.what());
            // The longer phrase goes first; replacing the bare path first would leave "the music
            // file it".
            reason.replace(QStringLiteral("the music file ") + path, tr("it"));
            reason.replace(path, tr("it"));
            SetLiveText(*FError, tr("%1 cannot be the album's music: %2.").arg(path, reason));
            UpdateButtons();
            return false;
        }
    }
    UpdateButtons();
    if (FFile != before || FAlbum != album)
        Q_EMIT Changed();
    return true;
}

// Takes over the music an album carries. The album becomes the choice even when its music cannot
// be copied out or checked; the error is then shown, and the result is false because there is
// nothing to play.
bool TMusicPane::SetAlbumMusic(const QString& album, const pack::TFileIdentity& identity)
{
    Stop();
    FError->clear();
    try {
        // A copy of its own to play: the player reads a file, by its name.
        const std::string file = album.toStdString();
        auto container = pack::ReadAlbumInput(file);
        // Thrown to reach the catch below, which shows each failure in the same way.
        if (!container || container->Header.MusicSize == 0)
            throw pack::EPackError("it carries no music");
        const TAlbumHeader& h = container->Header;
        // The copy takes the album's own music extension, because ShowKind and the player go by
        // the name.
        const std::string ext = MusicExtText(h);
        // The folder is made on first need and then reused; a later album's music with the same
        // extension overwrites the copy. The Stop above has closed the player by then.
        if (!FScratch)
            FScratch = std::make_unique<maker::TScratchFolder>(QStringLiteral("lumenfold-music"));
        if (!FScratch->Valid())
            throw pack::EPackError("no private folder to play it from: " + FScratch->ErrorText().toStdString());
        const QString copy = FScratch->FilePath(QStringLiteral("album") + QString::fromStdString(ext));
        const auto bytes = pack::ReadAlbumBlock(file, identity, h.MusicOffset, int32_t(h.MusicSize));
        QFile out(copy);
        // A short write, as on a full disk, counts as a failure too.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size()))
            throw pack::EPackError("cannot copy it to play: " + out.errorString().toStdString());
        // Closed before ShowKind reads the copy, so that no bytes are still waiting in the buffer.
        out.close();
        ShowKind(copy, ext);
        // Set last, so it names just a copy that was written whole and passed the check.
        FAlbumCopy = copy;
    } catch (const std::exception& e) {
        SetLiveText(*FError, tr("The music of %1 cannot be played here: %2.").arg(album, QString::fromUtf8(e.what())));
        FAlbumCopy.clear();
        FStatus->clear();
    }
    // Compared before the fields are overwritten. A picked file being replaced counts as a change
    // even if the album is the same.
    const bool changed = FAlbum != album || !FFile.isEmpty();
    FAlbum = album;
    FFile.clear();
    SetLiveText(*FName, tr("Music: the album's own, kept from %1").arg(QFileInfo(album).fileName()));
    UpdateButtons();
    if (changed)
        Q_EMIT Changed();
    return !FAlbumCopy.isEmpty();
}

// A picked file comes first. FAlbumCopy may still name an earlier album's copy after SetMusicFile,
// so it counts only while FAlbum is set.
QString TMusicPane::Playable() const { return !FFile.isEmpty() ? FFile : FAlbum.isEmpty() ? QString() : FAlbumCopy; }

QString TMusicPane::ErrorText() const { return FError->text(); }
QString TMusicPane::LoopText() const { return FStatus->text(); }

bool TMusicPane::Play()
{
    // Ends what is playing first, so that two players never sound together.
    Stop();
    if (Playable().isEmpty())
        return false;
    auto sound = std::make_unique<TPlaySound>(Playable().toStdString());
    if (!sound->Opened() || !sound->Play()) {
        SetLiveText(*FError, tr("The music cannot be played here (no sound device, or no MIDI soundfont)."));
        UpdateButtons();
        return false;
    }
    // Kept only once it plays; a player that failed is destroyed on return, and FSound stays
    // empty.
    FSound = std::move(sound);
    UpdateButtons();
    return true;
}

void TMusicPane::Stop()
{
    // Closing the device stops the music.
    FSound.reset();
    // Stop is also called with nothing playing; the buttons are then simply set again.
    UpdateButtons();
}

void TMusicPane::UpdateButtons()
{
    FPlay->setEnabled(!Playable().isEmpty() && !FSound);
    FStop->setEnabled(FSound != nullptr);
    // An album's music can be removed even when no copy of it could be made to play.
    FClear->setEnabled(!FFile.isEmpty() || !FAlbum.isEmpty());
}

} // namespace lf
