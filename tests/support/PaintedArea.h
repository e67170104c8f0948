// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a Qt window repaints, handed to a present check: each paint event's
// region as presented, each paint the end of a present.
#include "tests/support/PresentCheck.h"

#include <QObject>
#include <QPaintEvent>

namespace lf::test {

struct TPaintedArea : QObject {
    TPresentCheck& Check;
    explicit TPaintedArea(TPresentCheck& check) : Check(check) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
            Check.Presented({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
        Check.Evaluate();
        return false;
    }
};

} // namespace lf::test
