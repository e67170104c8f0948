// SPDX-License-Identifier: GPL-3.0-or-later
#include "surfaces/x11/KeyboardGrab.h"

#include <QGuiApplication>
#include <xcb/xcb.h>

#include <cstdlib>

namespace lf {

namespace {

// The grab goes through Qt's own connection: the key events of a grab go to
// the client that made it, and Qt must be the one to see them.
xcb_connection_t* QtConnection()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace

TKeyboardGrab::TKeyboardGrab()
{
    FRetry.setInterval(std::chrono::milliseconds(25));
    FRetry.callOnTimeout([this] { Retry(); });
}

void TKeyboardGrab::Take(uint32_t window, std::chrono::milliseconds patience, std::function<void(bool held)> done)
{
    Release();
    if (!QtConnection()) {
        done(true);
        return;
    }
    FWindow = window;
    FDeadline = std::chrono::steady_clock::now() + patience;
    FDone = std::move(done);
    // Qt maps the window after its show event: the first try comes from the
    // event loop, once the map request has gone out.
    FRetry.start();
}

void TKeyboardGrab::Retry()
{
    bool held = TryOnce();
    if (!held && std::chrono::steady_clock::now() < FDeadline && !xcb_connection_has_error(QtConnection()))
        return;
    FRetry.stop();
    // Done may release the keyboard or take it again: it runs last.
    auto done = std::move(FDone);
    FDone = nullptr;
    if (done)
        done(held);
}

bool TKeyboardGrab::TryOnce()
{
    xcb_connection_t* c = QtConnection();
    // Owner events: a key for another window of ours (an error box over the
    // show) is that window's; every other key is reported to Window.
    auto* reply = xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 1, FWindow, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
    // AlreadyGrabbed and Frozen pass when the other client lets go;
    // NotViewable until the server has mapped the window.
    FHeld = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    return FHeld;
}

void TKeyboardGrab::Release()
{
    FRetry.stop();
    FDone = nullptr;
    if (!FHeld)
        return;
    FHeld = false;
    if (xcb_connection_t* c = QtConnection()) {
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        xcb_flush(c);
    }
}

} // namespace lf
