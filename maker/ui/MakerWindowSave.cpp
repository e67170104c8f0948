// SPDX-License-Identifier: GPL-3.0-or-later
// The save as the window leads it: the name it proposes, the progress in
// the status bar, what it says at the end, and a close that waits for it.
#include "maker/ui/MakerWindow.h"

#include "maker/document/AlbumDocument.h"
#include "maker/document/PhotoList.h"
#include "maker/ui/panes/LiveText.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>

namespace lf::maker {

// Saving is started here and finished later: Save and SaveAs settle on a path and SaveTo hands it
// to the document, while ShowSaving, SaveProgress and SaveFinished show how that save goes. A true
// from Save therefore does not mean that the album is written; SaveFinished reports that.
// FCloseAfterSave links the save to closeEvent, which refuses to close for now and leaves
// SaveFinished to close the window after a good save.
QString TMakerWindow::AlbumFileName(const QString& path)
{
    return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".scr") : path;
}

QString TMakerWindow::SuggestedPath() const
{
    if (!FDocument->FileName().isEmpty())
        return FDocument->FileName();
    // Holiday/IMG_1.jpg: Holiday.scr beside the folder Holiday.
    for (const auto& item : FDocument->Photos().Items()) {
        // Stored items are passed over; the first item that is not stored decides alone, and the
        // loop ends with it.
        if (item.Source.Stored)
            continue;
        const QFileInfo folder(QFileInfo(QString::fromStdString(item.Source.Path)).absolutePath());
        const QFileInfo parent(folder.absolutePath());
        // A photo directly in the root has a folder without a name, and a parent that cannot be
        // written to is no place to propose. Both fall through to the pictures folder below.
        if (!folder.fileName().isEmpty() && parent.isDir() && parent.isWritable())
            return QDir(parent.absoluteFilePath()).filePath(folder.fileName() + QStringLiteral(".scr"));
        break;
    }
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!QFileInfo(pictures).isDir())
        pictures = QDir::homePath();
    return QDir(pictures).filePath(tr("Album") + QStringLiteral(".scr"));
}

bool TMakerWindow::Save() { return FDocument->FileName().isEmpty() ? SaveAs() : SaveTo(FDocument->FileName()); }

bool TMakerWindow::SaveAs()
{
    QStringList paths = Choose(TChoice::SaveAs);
    if (paths.isEmpty())
        return false;
    // "Holiday" would be written as it is and then hidden by the Open
    // dialog's filter: an album's name ends in .scr. The file dialog asked
    // about the name given, not about the one made here.
    const QString path = AlbumFileName(paths.front());
    // Asks just when the suffix was added here: for "Holiday" the dialog never saw "Holiday.scr".
    // A name that came back unchanged needs no second question.
    if (path != paths.front() && QFileInfo::exists(path) &&
        Ask(TQuestion::Replace, tr("%1 exists already. Replace it?").arg(QFileInfo(path).fileName())) !=
            QMessageBox::Yes)
        return false;
    return SaveTo(path);
}

bool TMakerWindow::SaveTo(const QString& path) { return FDocument->SaveTo(path); }

void TMakerWindow::ShowSaving(bool saving)
{
    for (QWidget* w :
         {static_cast<QWidget*>(FSaveLabel), static_cast<QWidget*>(FSaveBar), static_cast<QWidget*>(FCancelButton)})
        w->setVisible(saving);
    if (saving) {
        // A range of 0 to 0 makes the bar a busy indicator until SaveProgress brings a real total.
        FSaveBar->setRange(0, 0);
        SetLiveText(*FSaveLabel, tr("Saving…"));
    }
}

void TMakerWindow::SaveProgress(int done, int total, const QString& current, int secondsLeft)
{
    FSaveBar->setRange(0, total);
    FSaveBar->setValue(done);
    QString text = current;
    // A negative time means no estimate, and nothing is added. 125 seconds read as "2:05", the
    // seconds padded to two digits.
    if (secondsLeft >= 0)
        text += tr(" — %1:%2 left").arg(secondsLeft / 60).arg(secondsLeft % 60, 2, 10, QLatin1Char('0'));
    SetLiveText(*FSaveLabel, text);
}

void TMakerWindow::SaveFinished(const QString& path, bool cancelled, const QString& error)
{
    ShowSaving(false);
    const bool ok = !cancelled && error.isEmpty();
    const QStringList& leftOut = FDocument->LeftOutAtSave();
    const QString& music = FDocument->MusicLeftOutAtSave();
    QStringList said;
    // Photos left out do not make the save a failure. The singular text has one place, for the
    // names; in the plural the count fills %1 first and the names then fill %2.
    if (!leftOut.isEmpty())
        said << (leftOut.size() == 1 ? tr("without 1 photo that could not be read:\n%1")
                                     : tr("without %1 photos that could not be read:\n%2").arg(leftOut.size()))
                    .arg(leftOut.join('\n'));
    if (!music.isEmpty())
        said << music;
    if (ok && !said.isEmpty())
        ShowError(tr("Saved %1 %2").arg(QFileInfo(path).fileName(), said.join(QStringLiteral(";\n"))));
    else if (ok)
        SetLiveText(*FStatus, FStatus->text() + tr(" — saved as %1").arg(QFileInfo(path).fileName()));
    else if (!cancelled)
        ShowError(tr("The album was not saved: %1").arg(error));
    // Sent before the window may close below, so listeners hear the result first.
    Q_EMIT Saved(ok, cancelled ? tr("cancelled") : error);
    if (FCloseAfterSave) {
        // Cleared whatever the result: after a failed or cancelled save the window stays open, and
        // a later save must not close it unexpectedly.
        FCloseAfterSave = false;
        if (ok)
            close();
    }
}

void TMakerWindow::closeEvent(QCloseEvent* event)
{
    // This comes before the question about changes, so closing during a save asks nothing and just
    // waits for the result.
    if (FDocument->Saving()) {
        FCloseAfterSave = true;
        event->ignore();
        return;
    }
    if (!FDocument->Modified()) {
        event->accept();
        return;
    }
    const QMessageBox::StandardButton answer =
        Ask(TQuestion::Close, tr("The album has changes that are not saved. Save them?"));
    if (answer == QMessageBox::Discard) {
        // Discard closes at once. Any other answer keeps the window open for now, and so does a
        // Save whose file dialog was cancelled.
        event->accept();
    } else if (answer == QMessageBox::Save && Save()) {
        FCloseAfterSave = true; // closes when the save ends well
        event->ignore();
    } else {
        event->ignore();
    }
}

} // namespace lf::maker
