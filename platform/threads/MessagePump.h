#pragma once
// The application's message pump: handles the calling thread's pending
// messages and returns. Replaceable, so that a test can drive time and count
// the pumps of a waiting loop.
#include <functional>

namespace lf {

// By default: on the main thread, serves the main-thread queue (and, once
// the Qt adapter is installed, Qt's pending events); on any other thread,
// which has no messages of its own, yields the processor.
void ProcessMessages();

// Replaces the pump; an empty function restores the default.
void SetMessagePump(std::function<void()> pump);

} // namespace lf
