// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker/ui/panes/BitmapImage.h"

#include "platform/raster/Bitmap.h"

#include <cstring>

namespace lf {

// Copies pixels row by row between the two image types, as both keep 4 bytes a pixel but each has
// its own row addresses.
void CoverBitmap(const QImage& image, int width, int height, TBitmap& bitmap)
{
    // A 400 by 300 image for 160 by 90 becomes 160 by 120, and the cut below takes 15 rows off the
    // top and the bottom.
    QImage scaled = image.scaled(width, height, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    scaled = scaled.copy((scaled.width() - width) / 2, (scaled.height() - height) / 2, width, height)
                 .convertToFormat(QImage::Format_RGB32);
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y)
        std::memcpy(bitmap.ScanLine(y), scaled.constScanLine(y), size_t(width) * 4);
}

QImage BitmapImage(const TBitmap& bitmap)
{
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
    for (int y = 0; y < bitmap.Height(); ++y)
        std::memcpy(image.scanLine(y), bitmap.ScanLine(y), size_t(bitmap.Width()) * 4);
    return image;
}

} // namespace lf
