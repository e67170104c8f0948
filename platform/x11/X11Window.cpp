// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/X11Window.h"

#include "platform/x11/SharedPixels.h"

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace lf {

namespace {

// Draws bitmaps into an X window over a private xcb connection and queues what the server reports
// about that window. A copy first learns the window's visual and makes a graphics context, then
// tries its paths in turn: in place from a segment the server has attached, through a shared
// staging segment, or in bands through the socket. A round trip ends the copy and also moves
// events and errors off the connection, so events can arrive during a copy and wait in the queue
// for TakeEvents. The copy helpers take no lock and count on their caller to hold FMutex.
const xcb_visualtype_t* FindVisual(const xcb_setup_t* setup, xcb_visualid_t id, uint8_t& depthOut)
{
    for (auto screens = xcb_setup_roots_iterator(setup); screens.rem; xcb_screen_next(&screens))
        for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem; xcb_depth_next(&depths))
            for (auto vis = xcb_depth_visuals_iterator(depths.data); vis.rem; xcb_visualtype_next(&vis))
                if (vis.data->visual_id == id) {
                    // The visual record does not hold its depth, only the list it hangs in does,
                    // so the depth is handed back from here. It stays untouched when the id is not
                    // found.
                    depthOut = depths.data->depth;
                    return vis.data;
                }
    return nullptr;
}

// Depth and storage size differ: a pixel of depth 24 commonly takes 32 bits in an image. 0 means
// the server lists no format for the depth, and LookUpVisual then refuses the visual.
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
    // For the mask 0xF800, shift is 11 and bits is 5: the value 255 becomes 255 >> 3 = 31, and 31
    // << 11 fills the mask. A mask wider than 8 bits gets the value in its upper bits, with zeros
    // below. The mask's bits must be contiguous.
    int shift = std::countr_zero(mask);
    int bits = std::popcount(mask);
    uint32_t v = bits >= 8 ? value8 << (bits - 8) : value8 >> (8 - bits);
    return (v << shift) & mask;
}

} // namespace

bool X11DisplayReachable(const char* display)
{
    // xcb_connect returns an object even when it fails, so the error has to be asked for, and the
    // object is disconnected in both cases.
    xcb_connection_t* c = xcb_connect(display, nullptr);
    bool ok = !xcb_connection_has_error(c);
    xcb_disconnect(c);
    return ok;
}

TX11Window::TX11Window(uint32_t window, const char* display) : FWindow(window) { Connect(display); }

TX11Window::TX11Window(TRoot, const char* display) : FWindow(0)
{
    // xcb_connect writes the default screen's number here, taken from the display name: ":0.1"
    // gives 1, so the loop below steps once. If the list ends first, FWindow stays 0.
    int screen = 0;
    FConnection = xcb_connect(display, &screen);
    if (xcb_connection_has_error(FConnection)) {
        xcb_disconnect(FConnection);
        FConnection = nullptr;
        return;
    }
    auto roots = xcb_setup_roots_iterator(xcb_get_setup(FConnection));
    for (int i = 0; i < screen && roots.rem; ++i)
        xcb_screen_next(&roots);
    if (roots.rem)
        FWindow = roots.data->root;
}

// A failed connection is released at once and kept as null, so the other methods need only test
// the pointer. A connection lost later stays non-null and shows through xcb_connection_has_error.
void TX11Window::Connect(const char* display)
{
    FConnection = xcb_connect(display, nullptr);
    if (xcb_connection_has_error(FConnection)) {
        xcb_disconnect(FConnection);
        FConnection = nullptr;
    }
}

TX11Window::~TX11Window()
{
    // Bitmaps may share ownership of the store and outlive the window, so the store must let go of
    // the connection before it is closed below. This comes ahead of the null test because a store
    // can exist without a connection.
    if (FPixelStore)
        FPixelStore->Disconnect();
    if (!FConnection)
        return;
    // Only a window made by CreateChild is destroyed; one that was passed in, or the root, belongs
    // to someone else.
    if (FOwnWindow)
        xcb_destroy_window(FConnection, FWindow);
    ReleaseMemory();
    if (FGC)
        xcb_free_gc(FConnection, FGC);
    xcb_disconnect(FConnection);
}

bool TX11Window::Connected() const { return FConnection != nullptr; }

// Needs a live pointer in FConnection and the lock held. The result covers errors of any unchecked
// request sent earlier, not just the latest copy.
bool TX11Window::ReadEvents()
{
    bool failed = false;
    while (xcb_generic_event_t* e = xcb_poll_for_event(FConnection)) {
        // The top bit only marks events sent by another client, so it is masked off. Type 0 is an
        // X error rather than an event.
        switch (e->response_type & 0x7F) {
        case 0:
            failed = true;
            break;
        // The server sends this for moves and restacking too, so a Resized event may carry the
        // size the window already had.
        case XCB_CONFIGURE_NOTIFY: {
            auto* c = reinterpret_cast<xcb_configure_notify_event_t*>(e);
            if (FWatched && c->window == FWindow)
                FQueue.push_back({TX11Event::Resized, {0, 0, c->width, c->height}});
            break;
        }
        case XCB_EXPOSE: {
            auto* x = reinterpret_cast<xcb_expose_event_t*>(e);
            if (FWatched && x->window == FWindow)
                FQueue.push_back({TX11Event::Exposed, {x->x, x->y, x->x + x->width, x->y + x->height}});
            break;
        }
        case XCB_DESTROY_NOTIFY:
            if (FWatched && reinterpret_cast<xcb_destroy_notify_event_t*>(e)->window == FWindow)
                FQueue.push_back({TX11Event::Destroyed, {}});
            break;
        default:
            break;
        }
        std::free(e);
    }
    // FLost makes the loss count once, however often this runs afterwards. The event is queued
    // even for a window that is not watched.
    if (xcb_connection_has_error(FConnection) && !FLost) {
        FLost = true;
        FQueue.push_back({TX11Event::Destroyed, {}});
    }
    return failed;
}

bool TX11Window::Exists()
{
    std::lock_guard lock(FMutex);
    if (!FConnection || xcb_connection_has_error(FConnection))
        return false;
    // The error is collected through the pointer, so it does not turn up in the event queue, where
    // ReadEvents would report it as a failed copy.
    xcb_generic_error_t* error = nullptr;
    auto* reply = xcb_get_window_attributes_reply(FConnection, xcb_get_window_attributes(FConnection, FWindow), &error);
    std::free(error);
    bool exists = reply != nullptr;
    std::free(reply);
    // Waiting for the reply may have pulled events off the socket into xcb's own queue, where the
    // descriptor no longer signals them. Moving them to FQueue lets EventsWaiting see them.
    ReadEvents();
    return exists;
}

std::optional<TRect> TX11Window::Geometry()
{
    std::lock_guard lock(FMutex);
    if (!FConnection)
        return std::nullopt;
    xcb_generic_error_t* error = nullptr;
    auto* g = xcb_get_geometry_reply(FConnection, xcb_get_geometry(FConnection, FWindow), &error);
    std::free(error);
    if (!g)
        return std::nullopt;
    // X gives a position and a size, TRect holds edges: x 10 with width 100 becomes Left 10 and
    // Right 110.
    TRect r{g->x, g->y, g->x + g->width, g->y + g->height};
    std::free(g);
    return r;
}

// Can be called again without harm, since the fields are reset, but needs a connection if a
// segment is attached. The last copy's round trip must be over, or the server could still be
// reading the pixels.
void TX11Window::ReleaseMemory()
{
    if (FShmSeg)
        xcb_shm_detach(FConnection, FShmSeg);
    if (FShmAddr)
        shmdt(FShmAddr);
    FShmSeg = 0;
    FShmAddr = nullptr;
    FShmSize = 0;
}

bool TX11Window::ShareMemory(size_t bytes)
{
    if (FShmFailed)
        return false;
    // The segment only ever grows: after a 200x100 copy (80000 bytes) a 50x50 one (10000 bytes)
    // reuses it, and a larger one replaces it.
    if (FShmAddr && FShmSize >= bytes)
        return true;
    ReleaseMemory();
    uint32_t seg = 0;
    void* addr = x11::AttachSegment(FConnection, bytes, seg);
    if (!addr) {
        // Remembered so that later copies go straight to the socket instead of trying to attach
        // each time.
        FShmFailed = true;
        return false;
    }
    FShmSeg = seg;
    FShmAddr = static_cast<uint8_t*>(addr);
    FShmSize = bytes;
    return true;
}

std::shared_ptr<TPixelStore> TX11Window::SharedPixelStore()
{
    std::lock_guard lock(FMutex);
    // The choice is made once, at the first call: a store made while sharing is off gets no
    // connection, and a later UseSharedMemory(true) does not change it.
    if (!FPixelStore)
        FPixelStore = std::make_shared<TSharedPixels>(FShmFailed ? nullptr : FConnection);
    return FPixelStore;
}

bool TX11Window::CreateChild(uint32_t parent, const TRect& rect)
{
    std::lock_guard lock(FMutex);
    // An id of 0 marks an object that has no window yet. A failed creation leaves it at 0, so the
    // call can be repeated.
    if (!FConnection || FWindow != 0)
        return false;
    uint32_t window = xcb_generate_id(FConnection);
    // No background: nothing is cleared before an exposure is repainted.
    // No input is asked for, so keys and pointer go on to the parent.
    const uint32_t values[] = {XCB_BACK_PIXMAP_NONE};
    // The checked request waits for the server's verdict, so FWindow and FOwnWindow are set only
    // for a window that exists. X refuses a width or height of 0, hence the minimum of 1.
    xcb_generic_error_t* error = xcb_request_check(
        FConnection, xcb_create_window_checked(FConnection, XCB_COPY_FROM_PARENT, window, parent, int16_t(rect.Left),
                                               int16_t(rect.Top), uint16_t(std::max(rect.Width(), 1)),
                                               uint16_t(std::max(rect.Height(), 1)), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                                               XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXMAP, values));
    if (error) {
        std::free(error);
        return false;
    }
    FWindow = window;
    FOwnWindow = true;
    xcb_map_window(FConnection, FWindow);
    xcb_flush(FConnection);
    return true;
}

void TX11Window::SetBounds(const TRect& rect)
{
    std::lock_guard lock(FMutex);
    if (!FConnection || !FOwnWindow)
        return;
    // The values must stand in the order of the mask's bits, lowest first: x, y, width, height. A
    // negative position keeps its bits in the cast and is read as signed by the server.
    const uint32_t values[] = {uint32_t(rect.Left), uint32_t(rect.Top), uint32_t(std::max(rect.Width(), 1)),
                               uint32_t(std::max(rect.Height(), 1))};
    xcb_configure_window(FConnection, FWindow,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(FConnection);
}

void TX11Window::BlackBackground(uint32_t window)
{
    if (!FConnection)
        return;
    auto roots = xcb_setup_roots_iterator(xcb_get_setup(FConnection));
    const uint32_t values[] = {roots.rem ? roots.data->black_pixel : 0};
    xcb_change_window_attributes(FConnection, window, XCB_CW_BACK_PIXEL, values);
    // Setting a background does not repaint what is already shown, so the window is cleared once.
    // A width and height of 0 reach to its far edges.
    xcb_clear_area(FConnection, 0, window, 0, 0, 0, 0);
    xcb_flush(FConnection);
}

bool TX11Window::Watch()
{
    std::lock_guard lock(FMutex);
    if (!FConnection)
        return false;
    // Our own interest only: every client has its own event mask on a
    // window, and these three kinds may be asked for by anyone.
    uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_EXPOSURE;
    xcb_void_cookie_t cookie = xcb_change_window_attributes_checked(FConnection, FWindow, XCB_CW_EVENT_MASK, &mask);
    xcb_generic_error_t* error = xcb_request_check(FConnection, cookie);
    std::free(error);
    FWatched = error == nullptr;
    return FWatched;
}

int TX11Window::FileDescriptor() const { return FConnection ? xcb_get_file_descriptor(FConnection) : -1; }

// Events that a copy's round trip has already read come out first. They no longer make the
// descriptor readable, so a caller that only polls it should also ask EventsWaiting.
std::vector<TX11Event> TX11Window::TakeEvents()
{
    std::lock_guard lock(FMutex);
    if (FConnection)
        ReadEvents();
    std::vector<TX11Event> events(FQueue.begin(), FQueue.end());
    FQueue.clear();
    return events;
}

bool TX11Window::PutBitmap(const TBitmap& bitmap, int32_t x, int32_t y)
{
    return PutBitmap(bitmap, TRect{0, 0, bitmap.Width(), bitmap.Height()}, x, y);
}

// Has to succeed before any of the copy paths: they use FGC, and DirectLayout is false until the
// visual's fields are filled.
bool TX11Window::ReadyToCopy()
{
    if (!LookUpVisual())
        return false;
    if (!FGC) {
        FGC = xcb_generate_id(FConnection);
        xcb_create_gc(FConnection, FGC, FWindow, 0, nullptr);
    }
    return true;
}

bool TX11Window::LookUpVisual()
{
    if (FVisualKnown)
        return true;
    xcb_generic_error_t* error = nullptr;
    auto* attrs = xcb_get_window_attributes_reply(FConnection, xcb_get_window_attributes(FConnection, FWindow), &error);
    std::free(error);
    if (!attrs)
        return false;
    xcb_visualid_t visualId = attrs->visual;
    std::free(attrs);
    const xcb_setup_t* setup = xcb_get_setup(FConnection);
    const xcb_visualtype_t* visual = FindVisual(setup, visualId, FDepth);
    // Only these two classes describe a pixel by channel masks, which is what ConvertRow builds
    // on.
    if (!visual || (visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR && visual->_class != XCB_VISUAL_CLASS_DIRECT_COLOR))
        return false;
    FBitsPerPixel = BitsPerPixel(setup, FDepth);
    if (FBitsPerPixel != 16 && FBitsPerPixel != 32)
        return false;
    FMsbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    FRedMask = visual->red_mask;
    FGreenMask = visual->green_mask;
    FBlueMask = visual->blue_mask;
    // Set last, so that after any refusal above the next copy looks the visual up again.
    FVisualKnown = true;
    return true;
}

bool TX11Window::DirectLayout() const
{
    // Our x8r8g8b8 words go out as they are when the visual is the common
    // 24-bit layout: the server ignores the unused top byte.
    return FDepth == 24 && FBitsPerPixel == 32 && !FMsbFirst && FRedMask == 0xFF0000 && FGreenMask == 0xFF00 &&
           FBlueMask == 0xFF;
}

void TX11Window::ConvertRow(const uint32_t* source, int32_t width, uint8_t* target) const
{
    if (DirectLayout()) {
        std::memcpy(target, source, size_t(width) * 4);
        return;
    }
    const size_t bytesPerPixel = size_t(FBitsPerPixel / 8);
    for (int32_t i = 0; i < width; ++i) {
        uint32_t p = source[i];
        uint32_t v = Channel(RedOf(p), FRedMask) | Channel(GreenOf(p), FGreenMask) | Channel(BlueOf(p), FBlueMask);
        for (size_t b = 0; b < bytesPerPixel; ++b) {
            // For a 16-bit pixel 0xF81F the bytes go out as F8 1F when the server wants the most
            // significant first, else as 1F F8.
            size_t shift = FMsbFirst ? 8 * (bytesPerPixel - 1 - b) : 8 * b;
            target[size_t(i) * bytesPerPixel + b] = uint8_t(v >> shift);
        }
    }
}

void TX11Window::PutShared(const TBitmap& bitmap, const TRect& area, int32_t x, int32_t y)
{
    const int32_t w = area.Width(), h = area.Height();
    // Rows are packed without gaps, each w * 4 bytes, matching the image width given to the server
    // below. The caller has made the segment large enough through ShareMemory.
    for (int32_t r = 0; r < h; ++r)
        std::memcpy(FShmAddr + size_t(r) * size_t(w) * 4, bitmap.ScanLine(area.Top + r) + area.Left, size_t(w) * 4);
    xcb_shm_put_image(FConnection, FWindow, FGC, uint16_t(w), uint16_t(h), 0, 0, uint16_t(w), uint16_t(h), int16_t(x),
                      int16_t(y), FDepth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, FShmSeg, 0);
    // The round trip that follows every copy is also what keeps the next
    // copy from overwriting pixels the server has not read yet.
}

bool TX11Window::PutBands(const TBitmap& bitmap, const TRect& area, int32_t x, int32_t y)
{
    const int32_t w = area.Width();
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 16 bits take 10 bytes and get a stride
    // of 12.
    const size_t stride = (size_t(w) * size_t(FBitsPerPixel / 8) + 3) & ~size_t(3);
    // The request length counts 4-byte units. A PutImage request's header
    // is 24 bytes (28 with a big-requests length); 64 are kept back for it.
    constexpr size_t HeaderRoom = 64;
    const size_t maxBytes = size_t(xcb_get_maximum_request_length(FConnection)) * 4;
    if (stride > maxBytes - HeaderRoom)
        return false; // one row alone is larger than any request
    // With a limit of 65535 units, maxBytes is 262140. A row of 1920 pixels at 32 bits takes 7680
    // bytes, so a band holds 262076 / 7680 = 34 rows, and 1080 rows go out in 32 bands, the last
    // of 26.
    const int32_t bandRows = int32_t(std::max<size_t>(1, (maxBytes - HeaderRoom) / stride));
    for (int32_t top = area.Top; top < area.Bottom; top += bandRows) {
        int32_t rows = std::min(bandRows, area.Bottom - top);
        FBand.resize(stride * size_t(rows));
        for (int32_t r = 0; r < rows; ++r)
            ConvertRow(bitmap.ScanLine(top + r) + area.Left, w, FBand.data() + stride * size_t(r));
        xcb_put_image(FConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, FWindow, FGC, uint16_t(w), uint16_t(rows), int16_t(x),
                      int16_t(y + (top - area.Top)), 0, FDepth, uint32_t(FBand.size()), FBand.data());
    }
    return true;
}

// X and Y are where the area's own corner lands. The server is told the whole bitmap's size at
// offset 0, so its first row must start the segment. False sends nothing and leaves the copy to
// another path.
bool TX11Window::PutInPlace(const TBitmap& bitmap, const TRect& area, int32_t x, int32_t y)
{
    if (!FPixelStore || bitmap.PixelStore() != FPixelStore.get() || !DirectLayout())
        return false;
    uint32_t seg = FPixelStore->SegmentOf(bitmap.ScanLine(0));
    if (!seg)
        return false;
    xcb_shm_put_image(FConnection, FWindow, FGC, uint16_t(bitmap.Width()), uint16_t(bitmap.Height()),
                      uint16_t(area.Left), uint16_t(area.Top), uint16_t(area.Width()), uint16_t(area.Height()),
                      int16_t(x), int16_t(y), FDepth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, seg, 0);
    return true;
}

bool TX11Window::RoundTrip()
{
    // The copy is on the window when this returns, and any error the server
    // raised for it (the window gone meanwhile) is here.
    std::free(xcb_get_input_focus_reply(FConnection, xcb_get_input_focus(FConnection), nullptr));
    return !ReadEvents() && !xcb_connection_has_error(FConnection);
}

bool TX11Window::PutBitmap(const TBitmap& bitmap, const TRect& source, int32_t x, int32_t y)
{
    std::lock_guard lock(FMutex);
    return PutBitmapLocked(bitmap, source, x, y);
}

bool TX11Window::EventsWaiting()
{
    std::lock_guard lock(FMutex);
    return !FQueue.empty();
}

void TX11Window::SetClip(const std::vector<TRect>& rects)
{
    // An empty rectangle list would stop all drawing in X, so no clip is expressed by removing the
    // mask.
    if (rects.empty()) {
        const uint32_t none[] = {XCB_NONE};
        xcb_change_gc(FConnection, FGC, XCB_GC_CLIP_MASK, none);
        return;
    }
    std::vector<xcb_rectangle_t> clip;
    clip.reserve(rects.size());
    for (const TRect& r : rects)
        clip.push_back({int16_t(r.Left), int16_t(r.Top), uint16_t(r.Width()), uint16_t(r.Height())});
    xcb_set_clip_rectangles(FConnection, XCB_CLIP_ORDERING_UNSORTED, FGC, 0, 0, uint32_t(clip.size()), clip.data());
}

bool TX11Window::PutArea(const TBitmap& bitmap, const TRegion& area)
{
    std::lock_guard lock(FMutex);
    if (!FConnection || bitmap.Empty())
        return false;
    const TRect whole{0, 0, bitmap.Width(), bitmap.Height()};
    std::vector<TRect> rects;
    area.ForEachPiece([&](const TRect& r) {
        // Cut to the bitmap first, because the server refuses an image source that reaches outside
        // the shared image.
        if (const TRect c = Intersection(r, whole); !c.Empty())
            rects.push_back(c);
    });
    if (rects.empty())
        return true;
    if (!ReadyToCopy())
        return false;
    const bool inPlace = FPixelStore && bitmap.PixelStore() == FPixelStore.get() && DirectLayout() &&
                         FPixelStore->SegmentOf(bitmap.ScanLine(0));
    if (!inPlace) {
        // Not in memory the server reads: each rectangle on its own.
        bool ok = true;
        for (const TRect& r : rects) {
            if (OnSent)
                OnSent(r);
            // The copy stands before "&& ok" so that the remaining rectangles are still sent after
            // one has failed.
            ok = PutBitmapLocked(bitmap, r, r.Left, r.Top) && ok;
        }
        return ok;
    }
    // One copy of the extent through a clip of exactly the area: the server
    // reads and writes only the area's pixels. A clip request holds a few
    // thousand rectangles at most without big requests: more go in groups.
    constexpr size_t ClipGroup = 8000;
    for (size_t first = 0; first < rects.size(); first += ClipGroup) {
        const std::vector<TRect> group(rects.begin() + long(first),
                                       rects.begin() + long(std::min(rects.size(), first + ClipGroup)));
        TRect extent;
        for (const TRect& r : group) {
            extent = Bounds(extent, r);
            if (OnSent)
                OnSent(r);
        }
        // A single rectangle is its own extent and needs no clip; passing none also removes the
        // clip of the group before it. 20000 rectangles go as groups of 8000, 8000 and 4000.
        SetClip(group.size() == 1 ? std::vector<TRect>{} : group);
        PutInPlace(bitmap, extent, extent.Left, extent.Top);
    }
    // The same graphics context serves later PutBitmap calls, which a clip left behind would cut.
    if (rects.size() > 1)
        SetClip({});
    return RoundTrip();
}

bool TX11Window::PutBitmapLocked(const TBitmap& bitmap, const TRect& source, int32_t x, int32_t y)
{
    if (!FConnection || bitmap.Empty())
        return false;
    // Never a pixel outside the bitmap, whatever the caller asks for.
    const TRect area = ClampTo(source, bitmap.Width(), bitmap.Height());
    if (area.Empty())
        return true;
    if (!ReadyToCopy())
        return false;
    // Where the cut area lands on the window.
    x += area.Left - source.Left;
    y += area.Top - source.Top;
    if (PutInPlace(bitmap, area, x, y))
        return RoundTrip();
    const bool shared = DirectLayout() && ShareMemory(size_t(area.Width()) * size_t(area.Height()) * 4);
    if (shared)
        PutShared(bitmap, area, x, y);
    else if (!PutBands(bitmap, area, x, y))
        return false;
    bool ok = RoundTrip();
    if (!ok && shared && !xcb_connection_has_error(FConnection)) {
        // A server may refuse shared memory only when it is used: copy
        // through the socket from now on.
        ReleaseMemory();
        FShmFailed = true;
        // Runs at most once more, since ShareMemory now refuses. X and Y are already moved, and
        // passing the cut area as source makes the shift zero this time.
        return PutBitmapLocked(bitmap, area, x, y);
    }
    return ok;
}

} // namespace lf
