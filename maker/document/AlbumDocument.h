// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The album being made, apart from any window: its photos (the list model
// and their thumbnails), its options, the undo history of every edit,
// the file it was opened from or saved to, whether it has changes that are
// not saved, and what a save leaves behind. A window shows it and listens
// to its signals; tests drive it without one.
#include "maker/document/MakerOptions.h"
#include "maker/document/PhotoList.h"
#include "maker/document/Thumbnailer.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUndoStack>

#include <memory>

namespace lf::maker {

class TSaveJob;

class TAlbumDocument : public QObject {
    Q_OBJECT
public:
    explicit TAlbumDocument(QObject* parent = nullptr);
    ~TAlbumDocument() override; // cancels a save and waits for the workers

    TPhotoList& Photos() { return FPhotos; }
    const TPhotoList& Photos() const { return FPhotos; }
    QUndoStack& Undo() { return FUndo; }

    TThumbnailer& Thumbnailer() { return FThumbnailer; }

    const TMakerOptions& Options() const { return FOptions; }
    // An undo step when they differ from the current ones; OptionsChanged
    // follows, and again when it is undone or redone.
    void SetOptions(const TMakerOptions& options);

    // The album file it stands for; empty for a new album.
    const QString& FileName() const { return FFileName; }
    // A photo edit since the last save or opening, or other options.
    bool Modified() const;

    // The command line's and a drop's rule: the first path, when it is an
    // album and there are no photos yet, is opened for editing; the rest
    // (photos, folders, other albums' photos) are added.
    void OpenPaths(const QStringList& paths);
    // Takes an album's photos and choices as the document's own, with no
    // history; false (Error says why) when it carries none.
    bool Open(const QString& path);

    // Starts saving into Path; false when a save is running or there is no
    // photo to save (Error says so). SaveFinished tells the end.
    bool SaveTo(const QString& path);
    void CancelSave();
    bool Saving() const;

    // The album as it would be saved, written into Path (the preview's
    // copy) while the caller's event loop runs; the document's file stays
    // as it is. Raises std::runtime_error with a message for the user.
    void WriteAlbumCopy(const QString& path);

Q_SIGNALS:
    // The photos, the options, the file or the modified state changed.
    void Changed();
    void OptionsChanged();
    // Something the user must be told: a folder not listed, an album not
    // opened, nothing to save.
    void Error(const QString& text);
    void SaveStarted();
    // Done of Total photos; SecondsLeft < 0 while unknown.
    void SaveProgress(int done, int total, const QString& current, int secondsLeft);
    // After the document took in the save's end; Error is empty on success.
    void SaveFinished(const QString& path, bool cancelled, const QString& error);

private:
    friend class TSetOptionsCommand;
    void ApplyOptions(const TMakerOptions& options);
    void SaveDone(bool cancelled, const QString& error, const QString& path);
    void ShowFacts();
    bool ReadsFrom(const QString& path) const;

    TThumbnailer FThumbnailer;
    QUndoStack FUndo;
    TPhotoList FPhotos; // after what it refers to: it goes first
    TMakerOptions FOptions, FSavedOptions;
    QString FFileName;
    std::unique_ptr<TSaveJob> FJob;
};

} // namespace lf::maker
