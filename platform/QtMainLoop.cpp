/*
 * Connects the main-thread queue to Qt: the waker posts a queued call that serves it, the pump
 * serves it directly.
 */
#include "platform/QtMainLoop.h"

#include "platform/MainThread.h"
#include "platform/MessagePump.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <thread>

namespace lf {

void InstallQtMainLoop()
{
    SetMainThreadWaker([] {
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [] { ServeMainThreadQueue(); }, Qt::QueuedConnection);
    });
    SetMessagePump([] {
        // Off the main thread only the time slice is given up.
        if (!IsMainThread()) {
            std::this_thread::yield();
            return;
        }
        ServeMainThreadQueue();
        QCoreApplication::processEvents();
    });
}

} // namespace lf
