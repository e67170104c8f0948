// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A host's window seen from the GUI thread: a screen-saver daemon's window
// that the hosted show draws into, or a preview pane whose end must close
// our error box. Its X events (size, exposure, destruction) come through the
// Qt event loop, as they arrive.
#include "platform/x11/X11Window.h"

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace lf {

class THostWindow : public QObject {
public:
    // Watches Window; OnEvent gets each event on the GUI thread.
    THostWindow(std::unique_ptr<TX11Window> window, std::function<void(const TX11Event&)> onEvent);
    // The same for a window that the caller keeps.
    THostWindow(TX11Window& window, std::function<void(const TX11Event&)> onEvent);
    ~THostWindow() override;

    TX11Window& Window() { return FWindow; }
    bool Watched() const { return FWatched; }
    // Hands over the events read so far; also the ones that our own
    // requests (a copy's round trip) read from the connection, which the
    // descriptor no longer signals.
    void Poll();
    // The same from any thread: at once on the GUI thread, else queued to
    // it when events wait (a copy's round trip on the pacing thread read
    // them).
    void PollSoon();

private:
    std::unique_ptr<TX11Window> FOwned;
    TX11Window& FWindow;
    std::function<void(const TX11Event&)> FOnEvent;
    QSocketNotifier* FNotifier = nullptr;
    bool FWatched = false;
    bool FPolling = false;
};

} // namespace lf
