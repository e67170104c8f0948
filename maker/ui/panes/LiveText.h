// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A label whose text is news (a count, an error, a save's progress): set
// so that a screen reader hears the change. Its text is its accessible
// name (so it carries no fixed name of its own), and the change is sent
// as a name change, which this Qt's label does not send by itself.
#include <QAccessible>
#include <QLabel>

namespace lf {

inline void SetLiveText(QLabel& label, const QString& text)
{
    if (label.text() == text)
        return;
    label.setText(text);
    QAccessibleEvent changed(&label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

} // namespace lf
