// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes as a caption (its kind and text, as an album
// stores them) and as the sizes of the view and of the photo fitted into
// it, to the caption's text and layout, drawn by Qt on the offscreen
// platform. The caption keeps to its place: right of the photo's middle,
// in the bottom third of the photo; a pixel changed anywhere else, an
// exception or a sanitizer report is a fault.
#include "fuzz/FuzzSupport.h"
#include "album/AlbumExtension.h"
#include "platform/raster/Bitmap.h"
#include "show/Caption.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace lf;

namespace {

// Never destroyed: at exit Qt's own statics are gone before ours.
QGuiApplication* App = nullptr;

uint32_t Pattern(int32_t x, int32_t y) { return uint32_t(x * 2654435761u ^ y * 40503u) & 0xFFFFFFu; }

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    App = new QGuiApplication(*argc, *argv);
    // The fonts are found once, here, not inside the first input.
    TBitmap warm;
    warm.SetSize(200, 200);
    warm.SetPixelFormat(TPixelFormat::pf24bit);
    DrawCaption(warm, {0, 0, 200, 200}, QStringLiteral("2024"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 7)
        return 0;
    // View 8 to 263 pixels each way; the photo a rectangle inside it, as the
    // fit gives one.
    const int32_t width = 8 + data[0], height = 8 + data[1];
    const int32_t photoWidth = 1 + data[2] % width, photoHeight = 1 + data[3] % height;
    const int32_t left = data[4] % (width - photoWidth + 1), top = data[5] % (height - photoHeight + 1);
    const TRect photo{left, top, left + photoWidth, top + photoHeight};
    const auto kind = TCaptionKind(data[6] % (uint8_t(TCaptionKind::DatePlace) + 1));
    // The rest: the stored caption, then (after its first zero byte) the place.
    const std::string_view rest(reinterpret_cast<const char*>(data + 7), size - 7);
    const size_t split = std::min(rest.find('\0'), rest.size());
    const std::string stored = CleanCaption(rest.substr(0, split));
    const std::string place = CleanCaption(rest.substr(std::min(split + 1, rest.size())));

    TBitmap bitmap;
    bitmap.SetSize(width, height);
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    for (int32_t y = 0; y < height; ++y) {
        uint32_t* row = bitmap.ScanLine(y);
        for (int32_t x = 0; x < width; ++x)
            row[x] = Pattern(x, y);
    }
    DrawCaption(bitmap, photo, CaptionText(kind, stored, place, QLocale::c()));

    const int32_t middle = photo.Left + photo.Width() / 2, band = photo.Bottom - photo.Height() / 3;
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* row = bitmap.ScanLine(y);
        for (int32_t x = 0; x < width; ++x)
            if (x < middle || y < band || y >= photo.Bottom)
                fuzz::Check((row[x] & 0xFFFFFFu) == Pattern(x, y));
    }
    return 0;
}
