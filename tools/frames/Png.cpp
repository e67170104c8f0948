// SPDX-License-Identifier: GPL-3.0-or-later
#include "Frames.h"

#include "platform/core/SysUtils.h"

#include <QImage>

namespace lf::frames {

// Carries pixels between TBitmap and Qt's image files, and parses the sizes given on the command
// line. Both directions go row by row through 32-bit RGB: the top byte is set to 0xFF on the way
// to Qt and cleared on the way back. SavePng builds on ToImage, and failures are thrown with the
// path in the message.
QImage ToImage(const TBitmap& bitmap)
{
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
        auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int32_t x = 0; x < bitmap.Width(); ++x)
            line[x] = 0xFF000000u | bitmap.Pixel(x, y);
    }
    return image;
}

void SavePng(const TBitmap& bitmap, const std::string& path)
{
    if (bitmap.Empty())
        throw Exception("nothing to write to " + path + ": the bitmap is empty");
    if (!ToImage(bitmap).save(QString::fromStdString(path), "PNG"))
        throw Exception("cannot write " + path);
}

void LoadImage(const std::string& path, TBitmap& bitmap)
{
    QImage image;
    if (!image.load(QString::fromStdString(path)))
        throw Exception("cannot read image " + path);
    // The loop below reads each pixel as one 32-bit word, which holds only after this conversion;
    // a file may load as palette or grey.
    image = image.convertToFormat(QImage::Format_RGB32);
    bitmap.SetSize(image.width(), image.height());
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
        auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        for (int32_t x = 0; x < bitmap.Width(); ++x)
            bitmap.ScanLine(y)[x] = line[x] & 0xFFFFFFu;
    }
}

void ParseSize(const std::string& text, int32_t& width, int32_t& height)
{
    // "1920x1080" splits at index 4. Without a separator both halves stay empty and the size is
    // refused.
    auto x = text.find_first_of("xX");
    auto w = x == std::string::npos ? std::nullopt : TryStrToInt(text.substr(0, x));
    auto h = x == std::string::npos ? std::nullopt : TryStrToInt(text.substr(x + 1));
    if (!w || !h || *w <= 0 || *h <= 0 || *w > 16384 || *h > 16384)
        throw Exception("bad size '" + text + "': expected WxH, e.g. 1920x1080");
    // Assigned only once both numbers have passed, so the caller's values are untouched on a
    // throw.
    width = *w;
    height = *h;
}

} // namespace lf::frames
