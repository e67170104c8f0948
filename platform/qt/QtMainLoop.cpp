// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtMainLoop.h"

#include "platform/threads/MainThread.h"
#include "platform/threads/MessagePump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

#include <thread>

namespace lf {

void InstallQtMainLoop()
{
    SetMainThreadWaker([] {
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [] { ServeMainThreadQueue(); }, Qt::QueuedConnection);
    });
    SetMessagePump([] {
        if (!IsMainThread()) {
            std::this_thread::yield();
            return;
        }
        ServeMainThreadQueue();
        QCoreApplication::processEvents();
    });
    SetMessageWait([](uint32_t milliseconds, const std::function<bool()>& wake) {
        if (!IsMainThread() || !QCoreApplication::instance()) {
            MainThreadWaitFor(milliseconds, wake);
            return;
        }
        if ((wake && wake()) || ServeMainThreadQueue())
            return;
        // Qt's own wait: it ends at the first event, and a queued call or a
        // WakeMessageWaits posts one through the waker. The timer bounds it.
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(int(milliseconds));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    });
}

} // namespace lf
