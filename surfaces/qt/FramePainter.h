// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Painting a show's frame into a Qt widget: shared by the widgets that
// present through Qt's own backing store.
#include "platform/core/Rect.h"

#include <QRect>

class QWidget;

namespace lf {

class TBitmap;

// Device pixels to the widget's logical ones, rounded outwards.
QRect LogicalArea(const TRect& device, double pixelRatio);
// Inside a paint event of Widget: the whole frame at (0, 0), read under the
// frame's lock.
void PaintFrame(QWidget& widget, TBitmap& frame, double pixelRatio);

} // namespace lf
