// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The preview: a new photo of the album, fitted to the host's small window,
// painted into that window about every 2 seconds until the host destroys it.
// No transitions, no music, no settings.
#include "platform/threads/Thread.h"
#include "platform/x11/X11Window.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace lf {

class TAlbumBrowser;
using TScreenBrowser = TAlbumBrowser;

class TPreviewThread : public TThread {
public:
    // Builds everything on the calling thread, then starts the thread. It
    // ends when the host's window is gone, or once StopRequested (asked
    // from the thread) says so: the daemon that started us stopped us.
    TPreviewThread(uint32_t wnd, const std::string& fileName, std::function<bool()> stopRequested);
    ~TPreviewThread() override;

protected:
    void Execute() override;

private:
    std::unique_ptr<TScreenBrowser> FBrowser;
    uint32_t FWnd;
    std::function<bool()> FStopRequested;
    // The size the photos are fitted to: the window's, followed as it changes.
    int32_t FWidth = 0, FHeight = 0;
    // The thread's own connection to the display and the window's "device
    // context" on it.
    std::unique_ptr<TX11Window> FWindow;
    std::unique_ptr<TX11DC> FDC;
};

} // namespace lf
