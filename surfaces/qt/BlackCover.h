// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The black windows that cover the monitors a full-screen show does not
// play on, the pointer hidden over them. They never take the focus from the
// show's window, and closing one ends nothing.
#include <QRect>
#include <QWidget>

#include <memory>

class QScreen;

namespace lf {

// Over Area of the desktop, above every other window, placed by us (X11).
std::unique_ptr<QWidget> CoverArea(const QRect& area);
// Full screen on Screen, placed by the compositor (Wayland: outputs are
// surfaces of their own, not areas of one desktop).
std::unique_ptr<QWidget> CoverScreen(QScreen* screen);

} // namespace lf
