// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/raster/Bitmap.h"

#include <memory>

class QGuiApplication;

namespace lf::frames {

// Text needs a GUI application object; this makes an offscreen one unless
// one exists (the result keeps it alive).
std::shared_ptr<QGuiApplication> NeedGuiApplication();

// A colourful picture that shows where every part of it went: a hue ramp
// across, brightness down, a grid every 1/8 of the side, a circle, and the
// four quadrants marked so that slides and mirrors are easy to tell.
void MakeTestCard(TBitmap& bitmap, int32_t width, int32_t height);

} // namespace lf::frames
