// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A full-screen show window's input, as Qt delivers it to the application:
// each key press and pointer position goes to the show's host as the facts
// its rules need (show/ShowHost.h).
#include "show/ShowHost.h"

#include <QObject>

class QKeyEvent;

namespace lf {

// What a Qt key event says about Alt.
TKeyPress KeyPressOf(const QKeyEvent& event);

// Where the pointer is, for the pointer rule: where X11 says it is now
// (not the event's copy of it), or, for a Wayland client, which learns
// where the pointer is only from its events, where the event says.
enum class TPointerFrom { Cursor, Events };

class TWindowInput : public QObject {
public:
    // Watches every window of the application from now on, until destroyed.
    TWindowInput(TShowHost& host, TPointerFrom pointer);
    ~TWindowInput() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AppMessage(QEvent* event);

    TShowHost& FHost;
    TPointerFrom FPointer;
};

} // namespace lf
