// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes, as a whole program file, to the show's slide load:
// the container, each photo's block, the JPEG decoder with its limits and
// the fitting into a small view. A load may fail with the stream's or the
// decoder's error; anything else thrown, a sanitizer report or a fitted
// photo of the wrong size is a fault.
#include "album/AlbumBrowser.h"
#include "platform/raster/JpegImage.h"
#include "platform/core/SysUtils.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace lf;

namespace {

constexpr int32_t ViewWidth = 64, ViewHeight = 48;

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

// One file for every input, rewritten each time: the browser reads a path.
int File()
{
    static int fd = memfd_create("slide-load", MFD_CLOEXEC);
    return fd;
}

void CheckShown(TAlbumBrowser& browser)
{
    TBitmap shown;
    browser.AssignPhotoTo(&shown);
    Check(shown.Empty() || (shown.Width() == ViewWidth && shown.Height() == ViewHeight));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int fd = File();
    Check(fd >= 0 && ftruncate(fd, 0) == 0);
    for (size_t done = 0; done < size;) {
        ssize_t n = pwrite(fd, data + done, size - done, off_t(done));
        Check(n > 0);
        done += size_t(n);
    }
    std::string path = "/proc/self/fd/" + std::to_string(fd);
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
