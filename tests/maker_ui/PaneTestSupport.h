// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finding a control the way a screen reader does, by its accessible name.
#include "tests/support/PumpUntil.h"

#include <QWidget>

namespace lf::test {

// The one child of Parent with this accessible name, or null.
template <class TWidget>
TWidget* Named(QWidget& parent, const QString& name)
{
    TWidget* found = nullptr;
    for (TWidget* w : parent.findChildren<TWidget*>())
        if (w->accessibleName() == name) {
            if (found)
                return nullptr;
            found = w;
        }
    return found;
}

} // namespace lf::test
