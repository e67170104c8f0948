// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Between Qt's images and the show's bitmaps (xRGB, 32 bits a pixel).
#include <QImage>

namespace lf {

class TBitmap;

// Image scaled to cover Width x Height (cut to the middle), into Bitmap.
void CoverBitmap(const QImage& image, int width, int height, TBitmap& bitmap);
QImage BitmapImage(const TBitmap& bitmap);

} // namespace lf
