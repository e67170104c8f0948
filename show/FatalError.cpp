// SPDX-License-Identifier: GPL-3.0-or-later
#include "show/FatalError.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cstdio>
#include <new>
#include <unistd.h>

namespace lf {

// Reports the reason on stderr, then queues the exit to the application object's thread, falling
// back to ending the process directly.
void EndOnFatalError(const char* what)
{
    std::fprintf(stderr, "lumenfold: %s: the show cannot go on\n", what);
    QCoreApplication* app = QCoreApplication::instance();
    bool posted = false;
    try {
        // Queuing allocates an event, which can itself throw when memory has run out.
        posted = app && QMetaObject::invokeMethod(
                            app, [] { QCoreApplication::exit(FatalExitCode); }, Qt::QueuedConnection);
    } catch (const std::bad_alloc&) {
        posted = false;
    }
    if (!posted) {
        // _exit skips stdio flushing, atexit handlers and static destructors.
        std::fflush(stderr);
        ::_exit(FatalExitCode);
    }
}

} // namespace lf
