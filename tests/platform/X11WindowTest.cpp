// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/X11Window.h"
#include "tests/support/TestPicture.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <vector>
#include <memory>

using namespace lf;
using lf::test::Paint;

namespace {

// Plays the owner of a foreign window on an X connection of its own, while the tests draw into
// that window through a TX11Window on another connection. The tests make a window here, hand its
// id to the target, copy a bitmap and read single pixels back to compare. Making and destroying a
// window end in a round trip, so the server has done the work before the other connection asks
// about it. The server object is declared before its clients and so outlives them.
struct TClient {
    xcb_connection_t* C;
    xcb_screen_t* Screen;
    explicit TClient(const std::string& display)
    {
        C = xcb_connect(display.c_str(), nullptr);
        Screen = xcb_setup_roots_iterator(xcb_get_setup(C)).data;
    }
    ~TClient() { xcb_disconnect(C); }

    uint32_t MakeWindow(uint16_t w, uint16_t h)
    {
        uint32_t id = xcb_generate_id(C);
        uint32_t values[] = {Screen->black_pixel};
        // The position 10,20 and the missing border show up in the geometry the first test
        // expects; the black background makes untouched pixels read as 0.
        xcb_create_window(C, XCB_COPY_FROM_PARENT, id, Screen->root, 10, 20, w, h, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          Screen->root_visual, XCB_CW_BACK_PIXEL, values);
        xcb_map_window(C, id);
        RoundTrip();
        return id;
    }
    void DestroyWindow(uint32_t window)
    {
        xcb_destroy_window(C, window);
        RoundTrip();
    }
    // Sends what is queued and waits until the server has done it.
    void RoundTrip()
    {
        xcb_flush(C);
        // The server handles the requests of a connection in order, so this reply proves that the
        // earlier ones are done. The reply is the caller's to free.
        free(xcb_get_input_focus_reply(C, xcb_get_input_focus(C), nullptr));
    }

    // Reads one pixel back as 0xRRGGBB (depth 24 or 16, LSB first).
    uint32_t ReadPixel(uint32_t window, int16_t x, int16_t y)
    {
        auto* img =
            xcb_get_image_reply(C, xcb_get_image(C, XCB_IMAGE_FORMAT_Z_PIXMAP, window, x, y, 1, 1, ~0u), nullptr);
        // Has bits above the lower 24, which no pixel read below can have.
        if (!img)
            return 0xDEADBEEF;
        const uint8_t* d = xcb_get_image_data(img);
        uint32_t v;
        if (img->depth == 16) {
            uint32_t p = uint32_t(d[0] | (d[1] << 8));
            // Widens each channel to 0-255: a 5-bit 16 becomes 16 * 255 / 31 = 131, whose top five
            // bits are 16 again.
            v = ((p >> 11 & 31) * 255 / 31) << 16 | ((p >> 5 & 63) * 255 / 63) << 8 | ((p & 31) * 255 / 31);
        } else {
            v = uint32_t(d[0] | (d[1] << 8) | (d[2] << 16));
        }
        free(img);
        return v;
    }
};

} // namespace

TEST(X11Window, CopiesIntoAForeignWindowAndNoticesItsEnd)
{
    test::TXvfbServer server;
    ASSERT_TRUE(server.Running());
    TClient host(server.Display());
    uint32_t id = host.MakeWindow(152, 112);

    TX11Window target(id, server.Display().c_str());
    ASSERT_TRUE(target.Connected());
    EXPECT_TRUE(target.Exists());
    // Right and bottom are exclusive: 10 + 152 = 162 and 20 + 112 = 132.
    EXPECT_EQ(target.Geometry(), (TRect{10, 20, 162, 132}));

    TBitmap b(152, 112);
    Paint(b);
    ASSERT_TRUE(target.PutBitmap(b, 0, 0));
    for (auto [x, y] : {std::pair{0, 0}, {151, 111}, {75, 40}})
        EXPECT_EQ(host.ReadPixel(id, int16_t(x), int16_t(y)), b.Pixel(x, y)) << x << "," << y;

    host.DestroyWindow(id);
    EXPECT_FALSE(target.Exists());
    EXPECT_FALSE(target.PutBitmap(b, 0, 0)) << "drawing into a gone window draws nothing";
    EXPECT_TRUE(target.Connected()) << "the error must not cost the connection";
    EXPECT_FALSE(TX11Window(0x1234567, server.Display().c_str()).Exists());
}

TEST(X11Window, SplitsLargeCopiesAndConvertsToOtherDepths)
{
    for (const char* screen : {"2400x2200x24", "800x600x16"}) {
        test::TXvfbServer server(screen);
        ASSERT_TRUE(server.Running()) << screen;
        TClient host(server.Display());
        bool big = std::string(screen).starts_with("2400");
        uint16_t w = big ? 2300 : 300, h = big ? 2100 : 200; // 2300x2100x4 is over 16 MiB: many requests
        uint32_t id = host.MakeWindow(w, h);
        // Through the socket in bands, and (24 bits) through shared memory.
        for (bool shared : {false, true}) {
            TX11Window target(id, server.Display().c_str());
            target.UseSharedMemory(shared);
            TBitmap b(w, h);
            Paint(b);
            // The window still holds the picture of the socket pass, so one probed pixel is
            // changed; otherwise a shared-memory copy that did nothing would pass on the large
            // screen.
            if (shared)
                b.ScanLine(h / 2 + 1)[w / 2] = RGB(1, 2, 3);
            ASSERT_TRUE(target.PutBitmap(b, 0, 0)) << screen;
            for (auto [x, y] : {std::pair{0, 0}, {w - 1, h - 1}, {w / 2, h / 2 + 1}}) {
                uint32_t want = b.Pixel(x, y), got = host.ReadPixel(id, int16_t(x), int16_t(y));
                if (big) {
                    EXPECT_EQ(got, want) << screen << " " << x << "," << y << (shared ? " shared" : "");
                } else { // 5-6-5 keeps the top bits of each channel
                    EXPECT_EQ(got & 0xF8FCF8, want & 0xF8FCF8) << screen << " " << x << "," << y;
                }
            }
        }
    }
}

// A watched window reports its size, its exposed parts and its end; a part
// of a bitmap lands where it is asked to, nothing around it changes.
TEST(X11Window, WatchesItsWindowAndCopiesAPart)
{
    test::TXvfbServer server;
    ASSERT_TRUE(server.Running());
    TClient host(server.Display());
    uint32_t id = host.MakeWindow(200, 100);
    TX11Window target(id, server.Display().c_str());
    // X reports a window's events to clients that have selected them, so this comes before the
    // resize and the end below.
    ASSERT_TRUE(target.Watch());
    EXPECT_GE(target.FileDescriptor(), 0);

    TBitmap b(64, 48);
    Paint(b);
    // The part is 30 x 22 pixels and lands on 100-129 by 50-71, so source pixel 39,29 ends up at
    // 129,71.
    ASSERT_TRUE(target.PutBitmap(b, TRect{10, 8, 40, 30}, 100, 50));
    EXPECT_EQ(host.ReadPixel(id, 100, 50), b.Pixel(10, 8));
    EXPECT_EQ(host.ReadPixel(id, 129, 71), b.Pixel(39, 29));
    EXPECT_EQ(host.ReadPixel(id, 130, 71), 0u) << "past the part: the window's own black";
    EXPECT_EQ(host.ReadPixel(id, 99, 50), 0u);

    uint32_t size[] = {320, 240};
    // Needs no round trip of its own: it goes out ahead of the destroy on the same connection, so
    // the server resizes first.
    xcb_configure_window(host.C, id, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    host.DestroyWindow(id);
    std::vector<TX11Event> events;
    // Events may come in over several rounds; the loop ends once Destroyed is the last one, or
    // after 200 rounds, so a lost event fails the test instead of hanging it.
    for (int i = 0; i < 200 && (events.empty() || events.back().Kind != TX11Event::Destroyed); ++i) {
        target.Exists(); // a round trip reads what has come
        for (const auto& e : target.TakeEvents())
            events.push_back(e);
    }
    ASSERT_FALSE(events.empty());
    // Searched for, not taken as the first event, because exposures may be in the list as well.
    auto resized =
        std::find_if(events.begin(), events.end(), [](const TX11Event& e) { return e.Kind == TX11Event::Resized; });
    ASSERT_NE(resized, events.end());
    EXPECT_EQ(resized->Rect, (TRect{0, 0, 320, 240}));
    EXPECT_EQ(events.back().Kind, TX11Event::Destroyed);
}
