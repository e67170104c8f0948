// SPDX-License-Identifier: GPL-3.0-or-later
#include "surfaces/qt/WindowInput.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>

namespace lf {

TKeyPress KeyPressOf(const QKeyEvent& event)
{
    return {.Alt = event.key() == Qt::Key_Alt || event.key() == Qt::Key_AltGr,
            .AltHeld = (event.modifiers() & Qt::AltModifier) != 0};
}

TWindowInput::TWindowInput(TShowHost& host, TPointerFrom pointer) : FHost(host), FPointer(pointer)
{
    qApp->installEventFilter(this);
}

TWindowInput::~TWindowInput() { qApp->removeEventFilter(this); }

bool TWindowInput::eventFilter(QObject* watched, QEvent* event)
{
    // Qt hands an input event to the window first and then to its widgets;
    // looking at the window's copy sees each event once. The filter belongs
    // to the show's own loop: while a modal box (the error box) runs its
    // loop, the key that dismisses it is the box's, not the end of the show.
    if (watched->isWindowType() && !QApplication::activeModalWidget())
        AppMessage(event);
    return false; // key and mouse events are dispatched as usual
}

void TWindowInput::AppMessage(QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        FHost.KeyPressed(KeyPressOf(*static_cast<QKeyEvent*>(event)));
        break;
    case QEvent::MouseMove: {
        QPoint pos = FPointer == TPointerFrom::Events ? static_cast<QMouseEvent*>(event)->globalPosition().toPoint()
                                                      : QCursor::pos();
        FHost.PointerAt(pos.x(), pos.y());
        break;
    }
    case QEvent::Enter:
        // A compositor that hides an idle cursor (sway's hide_cursor) takes
        // the pointer away from the surface, and the next move brings it
        // back as an enter, with no motion of its own.
        if (FPointer == TPointerFrom::Events) {
            QPoint pos = static_cast<QEnterEvent*>(event)->globalPosition().toPoint();
            FHost.PointerAt(pos.x(), pos.y());
        }
        break;
    default:
        break;
    }
}

} // namespace lf
