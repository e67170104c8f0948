// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A private folder (0700, the user's alone) in the temporary directory for
// what the maker writes only to show or play it: the preview's album, an
// album's music. It goes with everything in it when the object goes, and
// when the maker ends on a signal or a lost display (maker/document/Termination).
#include <QString>
#include <QTemporaryDir>

namespace lf::maker {

class TScratchFolder {
public:
    // Prefix names it: "lumenfold-preview" gives /tmp/lumenfold-preview-XXXXXX.
    explicit TScratchFolder(const QString& prefix);
    ~TScratchFolder();
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    bool Valid() const { return FFolder.isValid(); }
    QString ErrorText() const { return FFolder.errorString(); }
    QString Path() const { return FFolder.path(); }
    QString FilePath(const QString& name) const { return FFolder.filePath(name); }

private:
    QTemporaryDir FFolder;
    int FSlot = -1;
};

} // namespace lf::maker
