// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Memory the X server shares with us (MIT-SHM), inside platform/x11 only:
// one segment attached to the server, and the window's pixel store whose
// every allocation is such a segment, so that a bitmap in it goes to the
// window in place.
#include "platform/x11/X11Window.h"

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>

namespace lf {

namespace x11 {

// A shared-memory segment of Bytes, zeroed by the system, that the server
// has attached as Seg; null when the server cannot share memory with us
// (another machine, no extension). Private to us (0600), and marked for
// removal as soon as the server holds it, so that it goes with the last of
// us however we end.
void* AttachSegment(xcb_connection_t* connection, size_t bytes, uint32_t& seg);

} // namespace x11

// Segments attached to the server, each holding one bitmap's pixels. The
// window's end detaches the server's side; the memory itself stays until the
// bitmap frees it. Where the server cannot share memory, the heap.
class TX11Window::TSharedPixels : public TPixelStore {
public:
    explicit TSharedPixels(xcb_connection_t* connection) : FConnection(connection) {}

    void* Allocate(size_t bytes) override;
    void Free(void* pixels) override;
    // The segment that holds Pixels, or 0.
    uint32_t SegmentOf(const void* pixels);
    // The window's connection is gone: what is freed from now on only goes
    // back to the system.
    void Disconnect();

private:
    void* Share(size_t bytes);

    std::mutex FMutex;
    xcb_connection_t* FConnection;
    bool FFailed = false;
    std::map<void*, uint32_t> FSegments;
};

} // namespace lf
