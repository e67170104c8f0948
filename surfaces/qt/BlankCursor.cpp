// SPDX-License-Identifier: GPL-3.0-or-later
#include "surfaces/qt/BlankCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace lf {

// Pushes a blank cursor onto Qt's override stack and pops it only once, guarded by a flag.
TBlankCursor::TBlankCursor() { QGuiApplication::setOverrideCursor(Qt::BlankCursor); }

void TBlankCursor::Restore()
{
    if (FHidden)
        QGuiApplication::restoreOverrideCursor();
    FHidden = false;
}

} // namespace lf
