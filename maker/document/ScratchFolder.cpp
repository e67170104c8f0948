// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker/document/ScratchFolder.h"

#include "maker/document/Termination.h"

#include <QDir>
#include <QFile>

namespace lf::maker {

TScratchFolder::TScratchFolder(const QString& prefix) : FFolder(QDir::tempPath() + "/" + prefix + "-XXXXXX")
{
    // QTemporaryDir makes its folder for the owner alone (0700).
    if (FFolder.isValid())
        FSlot = RememberScratchFolder(QFile::encodeName(FFolder.path()).toStdString());
}

TScratchFolder::~TScratchFolder() { ForgetScratchFolder(FSlot); } // then QTemporaryDir removes it

} // namespace lf::maker
