#include "platform/qt/QtMainLoop.h"

#include "platform/threads/MainThread.h"
#include "platform/threads/MessagePump.h"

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
        if (!IsMainThread()) {
            std::this_thread::yield();
            return;
        }
        ServeMainThreadQueue();
        QCoreApplication::processEvents();
    });
}

} // namespace lf
