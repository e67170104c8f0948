// SPDX-License-Identifier: GPL-3.0-or-later
#include "surfaces/x11/HostWindow.h"

#include <QSocketNotifier>
#include <QThread>

namespace lf {

// Passes an X window's events to a handler through the Qt event loop. A notifier on the
// connection's descriptor triggers Poll when data arrives, and PollSoon serves events that other
// requests have already read.
THostWindow::THostWindow(std::unique_ptr<TX11Window> window, std::function<void(const TX11Event&)> onEvent)
    : THostWindow(*window, std::move(onEvent))
{
    // FWindow already refers to the object itself, so moving its pointer here leaves the reference
    // valid.
    FOwned = std::move(window);
}

THostWindow::THostWindow(TX11Window& window, std::function<void(const TX11Event&)> onEvent)
    : FWindow(window), FOnEvent(std::move(onEvent))
{
    FWatched = FWindow.Watch();
    if (int fd = FWindow.FileDescriptor(); fd >= 0) {
        FNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(FNotifier, &QSocketNotifier::activated, this, [this] { Poll(); });
    }
}

THostWindow::~THostWindow() = default;

void THostWindow::PollSoon()
{
    if (QThread::currentThread() == thread()) {
        Poll();
        return;
    }
    // The queued call is bound to this object: Qt discards it if the object is destroyed first.
    if (FWindow.EventsWaiting())
        QMetaObject::invokeMethod(
            this, [this] { Poll(); }, Qt::QueuedConnection);
}

void THostWindow::Poll()
{
    if (FPolling)
        return; // a handler's own copy reads events: the loop below takes them
    FPolling = true;
    // Events that a handler's requests read come out with the next take, after the current batch.
    for (auto events = FWindow.TakeEvents(); !events.empty(); events = FWindow.TakeEvents())
        for (const TX11Event& e : events)
            if (FOnEvent)
                FOnEvent(e);
    FPolling = false;
}

} // namespace lf
