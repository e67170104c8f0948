// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/SharedPixels.h"

#include <xcb/shm.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>

namespace lf {

namespace x11 {

// Allocates pixels in memory shared with the X server where that works, and zeroed heap memory
// where not. AttachSegment makes one segment; Share records its address and id in FSegments, by
// which Free and SegmentOf tell shared pixels from heap ones. FMutex guards that map and the
// connection, and is already held when Share runs.
void* AttachSegment(xcb_connection_t* connection, size_t bytes, uint32_t& seg)
{
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(connection, &xcb_shm_id);
    if (!ext || !ext->present)
        return nullptr;
    int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0)
        return nullptr;
    void* addr = shmat(id, nullptr, 0);
    if (addr == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return nullptr;
    }
    seg = xcb_generate_id(connection);
    // Checked, since only the server's answer shows whether it could attach; one on another
    // machine cannot.
    xcb_generic_error_t* error =
        xcb_request_check(connection, xcb_shm_attach_checked(connection, seg, uint32_t(id), 0));
    // With both sides done attaching, the segment is marked for removal: it lasts until the last
    // detach, and cannot outlive a crash.
    shmctl(id, IPC_RMID, nullptr);
    if (error) {
        std::free(error);
        shmdt(addr);
        return nullptr;
    }
    return addr;
}

} // namespace x11

void* TX11Window::TSharedPixels::Allocate(size_t bytes)
{
    std::lock_guard lock(FMutex);
    if (FConnection && !FFailed) {
        if (void* pixels = Share(bytes))
            return pixels;
        // One failure settles it: later calls go straight to the heap.
        FFailed = true;
    }
    return std::calloc(1, bytes);
}

void TX11Window::TSharedPixels::Free(void* pixels)
{
    if (!pixels)
        return;
    std::lock_guard lock(FMutex);
    auto it = FSegments.find(pixels);
    if (it == FSegments.end()) {
        std::free(pixels);
        return;
    }
    // After Disconnect only our own mapping is left to undo.
    if (FConnection)
        xcb_shm_detach(FConnection, it->second);
    shmdt(pixels);
    FSegments.erase(it);
}

uint32_t TX11Window::TSharedPixels::SegmentOf(const void* pixels)
{
    std::lock_guard lock(FMutex);
    auto it = FSegments.find(const_cast<void*>(pixels));
    // 0 says that the pixels are not in a shared segment.
    return it == FSegments.end() ? 0 : it->second;
}

void TX11Window::TSharedPixels::Disconnect()
{
    std::lock_guard lock(FMutex);
    FConnection = nullptr;
}

void* TX11Window::TSharedPixels::Share(size_t bytes)
{
    uint32_t seg = 0;
    void* addr = x11::AttachSegment(FConnection, bytes, seg);
    if (addr)
        FSegments[addr] = seg;
    return addr;
}

} // namespace lf
