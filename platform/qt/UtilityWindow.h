// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Hidden utility windows: an object without anything on screen whose
// messages all go to one method, called on the thread that created it.
// Anyone may post to it from any thread; the message waits in the owning
// thread's queue and is handled there by its event loop, never on the
// poster's thread. Handles are never reused, so a post to a window that has
// been released fails instead of reaching a stranger, and messages still
// queued for a released window are dropped unhandled.
#include <cstdint>
#include <functional>

namespace lf {

using TWindowHandle = std::uintptr_t; // 0 = no window

struct TMessage {
    uint32_t Msg = 0;
    std::uintptr_t WParam = 0;
    std::intptr_t LParam = 0;
    std::intptr_t Result = 0;
};

using TWndMethod = std::function<void(TMessage&)>;

// Creates a window owned by the calling thread; its messages go to Method.
TWindowHandle AllocateHWnd(TWndMethod method);
// Releases the window at once, on the calling thread, which must be the
// thread that created it (its object is deleted right here); messages still
// queued for it are dropped. A zero or unknown handle is ignored.
void DeallocateHWnd(TWindowHandle window);
// Queues a message for the window from any thread. False when there is no
// such window (never created, or already released).
bool PostMessage(TWindowHandle window, uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam);
// True while the window exists.
bool IsWindow(TWindowHandle window);

} // namespace lf
