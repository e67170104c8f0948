// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/WaylandConnection.h"

#include <cerrno>

namespace lf {

namespace {

// Opens or borrows a display, learns its globals and moves messages over its socket. Listen asks
// for the registry, whose events reach the TWaylandGlobals given as listener data. A borrowed
// display gets a private queue, which Roundtrip waits on until UseDefaultQueue gives it up.
// Dispatch and Flush report failures through Broken, while Roundtrip only returns false.
const wl_registry_listener RegistryListener = {
    .global = [](void* data, wl_registry* registry, uint32_t name, const char* interface,
                 uint32_t version) { static_cast<TWaylandGlobals*>(data)->Global(registry, name, interface, version); },
    .global_remove = [](void* data, wl_registry*,
                        uint32_t name) { static_cast<TWaylandGlobals*>(data)->GlobalRemove(name); },
};

} // namespace

TWaylandConnection::TWaylandConnection() : FDisplay(wl_display_connect(nullptr)), FOwned(true) {}

TWaylandConnection::TWaylandConnection(wl_display* display) : FDisplay(display)
{
    if (!FDisplay)
        return;
    FQueue = wl_display_create_queue(FDisplay);
    // Through the wrapper the registry is born on the private queue. Moved there only after the
    // request, it could have its first events filed on the owner's queue by another thread's read.
    FWrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(FDisplay));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(FWrapper), FQueue);
}

TWaylandConnection::~TWaylandConnection()
{
    if (FRegistry)
        wl_registry_destroy(FRegistry);
    UseDefaultQueue();
    if (FDisplay && FOwned)
        wl_display_disconnect(FDisplay);
    else if (FDisplay)
        wl_display_flush(FDisplay); // what we let go of, told to the owner's compositor
}

void TWaylandConnection::Listen(TWaylandGlobals& globals)
{
    // A second call changes nothing: the first listener stays.
    if (!FDisplay || FRegistry)
        return;
    FGlobals = &globals;
    FRegistry = wl_display_get_registry(FWrapper ? FWrapper : FDisplay);
    wl_registry_add_listener(FRegistry, &RegistryListener, FGlobals);
}

bool TWaylandConnection::Roundtrip()
{
    if (!FDisplay)
        return false;
    return (FQueue ? wl_display_roundtrip_queue(FDisplay, FQueue) : wl_display_roundtrip(FDisplay)) >= 0;
}

bool TWaylandConnection::Dispatch()
{
    // Anything but 0 means that events already wait in the default queue; then nothing is read and
    // they are dispatched below. After a 0 the read has to follow, as it ends the announced intent
    // to read.
    if (wl_display_prepare_read(FDisplay) == 0) {
        // The socket said it has something; a read that finds nothing is no error.
        if (wl_display_read_events(FDisplay) < 0 && errno != EAGAIN)
            return Broken(errno);
    }
    if (wl_display_dispatch_pending(FDisplay) < 0)
        return Broken(wl_display_get_error(FDisplay));
    return true;
}

TFlushResult TWaylandConnection::Flush()
{
    if (wl_display_flush(FDisplay) >= 0)
        return TFlushResult::Sent;
    // What was not sent stays in libwayland's buffer for the next call.
    if (errno == EAGAIN)
        return TFlushResult::SocketFull;
    Broken(errno);
    return TFlushResult::Broken;
}

void TWaylandConnection::UseDefaultQueue()
{
    if (!FQueue)
        return;
    if (FRegistry)
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(FRegistry), nullptr);
    // The wrapper is on the private queue, so it goes before the queue does.
    wl_proxy_wrapper_destroy(FWrapper);
    wl_event_queue_destroy(FQueue);
    FWrapper = nullptr;
    FQueue = nullptr;
}

bool TWaylandConnection::Broken(int error)
{
    if (OnBroken)
        OnBroken(std::strerror(error));
    return false;
}

} // namespace lf
