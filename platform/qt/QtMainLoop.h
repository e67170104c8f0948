// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Hooks the main-thread call queue and the message pump into Qt: queued
// calls are served by the Qt event loop, ProcessMessages on the main thread
// also handles Qt's pending events, and WaitMessage there rests in Qt's own
// wait, so an event ends it. Call once, on the main thread,
// after the QApplication exists. (No Qt header here: the caller need not be
// Qt code.)

namespace lf {

void InstallQtMainLoop();

} // namespace lf
