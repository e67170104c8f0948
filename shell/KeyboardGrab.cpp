#include "shell/KeyboardGrab.h"

#include <QGuiApplication>
#include <xcb/xcb.h>

#include <cstdlib>
#include <thread>

namespace lf {

bool GrabX11Keyboard(uint32_t window, std::chrono::milliseconds patience, const std::function<bool()>& stop)
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11)
        return true;
    // The grab goes through Qt's own connection: the key events of a grab
    // go to the client that made it, and Qt must be the one to see them.
    xcb_connection_t* c = x11->connection();
    // Only a viewable window can take the keyboard, and Qt maps a window
    // after its show event: map it now (Qt's own map then changes nothing).
    xcb_map_window(c, window);
    auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        auto* reply = xcb_grab_keyboard_reply(
            c, xcb_grab_keyboard(c, 0, window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
        // AlreadyGrabbed and Frozen pass when the other client lets go;
        // NotViewable until the server has mapped the window.
        bool held = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
        if (held)
            return true;
        if (xcb_connection_has_error(c) || (stop && stop()) || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

} // namespace lf
