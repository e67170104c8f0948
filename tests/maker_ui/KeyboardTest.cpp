// SPDX-License-Identifier: GPL-3.0-or-later
// The panes side by side in one window, as the maker shows them: every
// button and order box is reached with its own Alt+letter, and no two
// share one.
#include "maker/ui/panes/MusicPane.h"
#include "maker/ui/panes/PreviewPane.h"
#include "maker/ui/panes/TransitionsPane.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QSet>

#include <gtest/gtest.h>

namespace lf {
namespace {

TEST(PaneKeyboard, EveryButtonHasItsOwnMnemonic)
{
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    layout->addWidget(new TTransitionsPane);
    layout->addWidget(new TMusicPane);
    layout->addWidget(new TPreviewPane);

    QSet<QKeyCombination> seen;
    auto take = [&](const QString& text) {
        QKeySequence key = QKeySequence::mnemonic(text);
        EXPECT_FALSE(key.isEmpty()) << text.toStdString() << " has no Alt+letter";
        if (key.isEmpty())
            return;
        EXPECT_FALSE(seen.contains(key[0])) << text.toStdString() << " shares its Alt+letter";
        seen.insert(key[0]);
    };
    int count = 0;
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        // The transitions' boxes are reached by Tab: 35 letters there are not.
        if (button->text().toInt() > 0)
            continue;
        take(button->text());
        ++count;
    }
    for (QLabel* label : window.findChildren<QLabel*>())
        if (label->buddy()) {
            take(label->text());
            ++count;
        }
    EXPECT_EQ(count, 11) << "All, None, two orders; four music buttons; play, pause, next";
}

} // namespace
} // namespace lf
