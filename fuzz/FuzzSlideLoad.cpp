// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes, as a whole program file, to the show's slide load:
// the container, each photo's block, the JPEG decoder with its limits and
// the fitting into a small view. A load may fail with the stream's or the
// decoder's error; anything else thrown, a sanitizer report or a fitted
// photo of the wrong size is a fault.
#include "fuzz/FuzzSupport.h"
#include "album/AlbumBrowser.h"
#include "platform/raster/JpegImage.h"
#include "platform/core/SysUtils.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace lf;

namespace {

constexpr int32_t ViewWidth = 64, ViewHeight = 48;

void CheckShown(TAlbumBrowser& browser)
{
    TBitmap shown;
    browser.AssignPhotoTo(&shown);
    fuzz::Check(shown.Empty() || (shown.Width() == ViewWidth && shown.Height() == ViewHeight));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::FileOf("slide-load", data, size);
    try {
        TScreenBrowser browser(path, ViewWidth, ViewHeight);
        CheckShown(browser);
        // The show's own way through the album, a few steps of it.
        int steps = std::min(browser.GetPhotoCount(), 4);
        for (int i = 1; i < steps; ++i) {
            try {
                browser.GoTo(i);
                CheckShown(browser);
            } catch (const EJpegError&) {
            } catch (const EReadError&) {
            }
        }
    } catch (const EJpegError&) {
    } catch (const EReadError&) {
    }
    return 0;
}
