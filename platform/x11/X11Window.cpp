#include "platform/x11/X11Window.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <vector>

namespace lf {

namespace {

const xcb_visualtype_t* FindVisual(const xcb_setup_t* setup, xcb_visualid_t id, uint8_t& depthOut)
{
    for (auto screens = xcb_setup_roots_iterator(setup); screens.rem; xcb_screen_next(&screens))
        for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem; xcb_depth_next(&depths))
            for (auto vis = xcb_depth_visuals_iterator(depths.data); vis.rem; xcb_visualtype_next(&vis))
                if (vis.data->visual_id == id) {
                    depthOut = depths.data->depth;
                    return vis.data;
                }
    return nullptr;
}

int BitsPerPixel(const xcb_setup_t* setup, uint8_t depth)
{
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth)
            return f.data->bits_per_pixel;
    return 0;
}

// Places an 8-bit channel into a visual's mask (masks of any width/offset).
uint32_t Channel(uint32_t value8, uint32_t mask)
{
    if (!mask)
        return 0;
    int shift = std::countr_zero(mask);
    int bits = std::popcount(mask);
    uint32_t v = bits >= 8 ? value8 << (bits - 8) : value8 >> (8 - bits);
    return (v << shift) & mask;
}

} // namespace

TX11Window::TX11Window(uint32_t window, const char* display) : FWindow(window)
{
    FConnection = xcb_connect(display, nullptr);
    if (xcb_connection_has_error(FConnection)) {
        xcb_disconnect(FConnection);
        FConnection = nullptr;
    }
}

TX11Window::~TX11Window()
{
    if (!FConnection)
        return;
    if (FGC)
        xcb_free_gc(FConnection, FGC);
    xcb_disconnect(FConnection);
}

bool TX11Window::Connected() const { return FConnection != nullptr; }

void TX11Window::DropEvents()
{
    while (xcb_generic_event_t* e = xcb_poll_for_event(FConnection))
        std::free(e);
}

bool TX11Window::Exists()
{
    if (!FConnection || xcb_connection_has_error(FConnection))
        return false;
    xcb_generic_error_t* error = nullptr;
    auto* reply = xcb_get_window_attributes_reply(
        FConnection, xcb_get_window_attributes(FConnection, FWindow), &error);
    std::free(error);
    bool exists = reply != nullptr;
    std::free(reply);
    DropEvents();
    return exists;
}

std::optional<TRect> TX11Window::Geometry()
{
    if (!FConnection)
        return std::nullopt;
    xcb_generic_error_t* error = nullptr;
    auto* g = xcb_get_geometry_reply(FConnection, xcb_get_geometry(FConnection, FWindow), &error);
    std::free(error);
    if (!g)
        return std::nullopt;
    TRect r{g->x, g->y, g->x + g->width, g->y + g->height};
    std::free(g);
    return r;
}

bool TX11Window::PutBitmap(const TBitmap& bitmap, int32_t x, int32_t y)
{
    if (!FConnection || bitmap.Empty())
        return false;
    xcb_generic_error_t* error = nullptr;
    auto* attrs = xcb_get_window_attributes_reply(
        FConnection, xcb_get_window_attributes(FConnection, FWindow), &error);
    std::free(error);
    if (!attrs)
        return false;
    xcb_visualid_t visualId = attrs->visual;
    std::free(attrs);

    const xcb_setup_t* setup = xcb_get_setup(FConnection);
    uint8_t depth = 0;
    const xcb_visualtype_t* visual = FindVisual(setup, visualId, depth);
    if (!visual || (visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR && visual->_class != XCB_VISUAL_CLASS_DIRECT_COLOR))
        return false;
    int bpp = BitsPerPixel(setup, depth);
    if (bpp != 16 && bpp != 32)
        return false;
    bool msbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;

    if (!FGC) {
        FGC = xcb_generate_id(FConnection);
        xcb_create_gc(FConnection, FGC, FWindow, 0, nullptr);
    }

    const int32_t w = bitmap.Width();
    const size_t bytesPerPixel = size_t(bpp / 8);
    const size_t stride = (size_t(w) * bytesPerPixel + 3) & ~size_t(3);
    // The request length counts 4-byte units. A PutImage request's header
    // is 24 bytes (28 with a big-requests length); 64 are kept back for it.
    constexpr size_t HeaderRoom = 64;
    const size_t maxBytes = size_t(xcb_get_maximum_request_length(FConnection)) * 4;
    const int32_t bandRows = int32_t(std::max<size_t>(1, (maxBytes - HeaderRoom) / stride));
    if (stride > maxBytes - HeaderRoom)
        return false; // one row alone is larger than any request
    // Straight x8r8g8b8 words when the visual is the common 24-bit layout.
    const bool direct = bpp == 32 && !msbFirst && visual->red_mask == 0xFF0000 &&
                        visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;

    std::vector<uint8_t> band;
    for (int32_t top = 0; top < bitmap.Height(); top += bandRows) {
        int32_t rows = std::min(bandRows, bitmap.Height() - top);
        band.assign(stride * size_t(rows), 0);
        for (int32_t r = 0; r < rows; ++r) {
            const uint32_t* src = bitmap.ScanLine(top + r);
            uint8_t* dst = band.data() + stride * size_t(r);
            for (int32_t i = 0; i < w; ++i) {
                uint32_t p = src[i];
                uint32_t v = direct ? (p & 0xFFFFFF)
                                    : Channel(RedOf(p), visual->red_mask) | Channel(GreenOf(p), visual->green_mask) |
                                          Channel(BlueOf(p), visual->blue_mask);
                for (size_t b = 0; b < bytesPerPixel; ++b) {
                    size_t shift = msbFirst ? 8 * (bytesPerPixel - 1 - b) : 8 * b;
                    dst[size_t(i) * bytesPerPixel + b] = uint8_t(v >> shift);
                }
            }
        }
        xcb_put_image(FConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, FWindow, FGC, uint16_t(w), uint16_t(rows),
                      int16_t(x), int16_t(y + top), 0, depth, uint32_t(band.size()), band.data());
    }
    // A round trip: the copy is on the window when this returns, and any
    // error the server raised for it (the window gone meanwhile) is here.
    std::free(xcb_get_input_focus_reply(FConnection, xcb_get_input_focus(FConnection), nullptr));
    bool failed = false;
    while (xcb_generic_event_t* e = xcb_poll_for_event(FConnection)) {
        failed |= e->response_type == 0;
        std::free(e);
    }
    return !failed && !xcb_connection_has_error(FConnection);
}

} // namespace lf
