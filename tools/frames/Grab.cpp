// SPDX-License-Identifier: GPL-3.0-or-later
// grab: the root window of $DISPLAY as a PNG, at once (ImageMagick's import
// takes about a second, far too slow to catch a transition frame).
#include "Frames.h"

#include "platform/core/SysUtils.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace lf::frames {

// Fetches the whole root window from the X server in one request and copies it into a bitmap for
// SavePng. The connection and the reply are C objects, so each is handed to a unique_ptr with its
// own release function.
int RunGrab(const std::vector<std::string>& args)
{
    if (args.size() != 2 || args[0] != "--out")
        throw Exception("usage: grab --out OUT.png");
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even when it fails, and that too must be disconnected, so the
    // guard comes before the error check.
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> guard(c, xcb_disconnect);
    if (xcb_connection_has_error(c))
        throw Exception("cannot connect to the X server");
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // No error pointer is passed, so a failed request shows only as a null reply.
    auto* img = xcb_get_image_reply(c,
                                    xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                                                  screen->width_in_pixels, screen->height_in_pixels, ~0u),
                                    nullptr);
    if (!img || img->depth != 24)
        throw Exception("cannot read the screen (a 24-bit screen is needed)");
    std::unique_ptr<xcb_get_image_reply_t, void (*)(void*)> imgGuard(img, std::free);
    TBitmap bitmap(screen->width_in_pixels, screen->height_in_pixels);
    // Pixels are read as 32-bit words with rows directly after one another: at width 1920, pixel
    // (5, 2) is word 2 * 1920 + 5 = 3845.
    const auto* d = reinterpret_cast<const uint32_t*>(xcb_get_image_data(img));
    for (int32_t y = 0; y < bitmap.Height(); ++y)
        for (int32_t x = 0; x < bitmap.Width(); ++x)
            bitmap.ScanLine(y)[x] = d[size_t(y) * size_t(bitmap.Width()) + size_t(x)];
    SavePng(bitmap, args[1]);
    return 0;
}

} // namespace lf::frames
