// SPDX-License-Identifier: GPL-3.0-or-later
#include "surfaces/wayland/WaylandCursor.h"

#include "platform/wayland/WaylandProxies.h"

#include <QGuiApplication>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <algorithm>
#include <cstring>

namespace lf {

namespace {

// Release (version 3) lets go of a pointer at once; nothing newer is used.
constexpr uint32_t SeatVersion = WL_POINTER_RELEASE_SINCE_VERSION;

template <typename T>
void MoveToDefaultQueue(T* proxy)
{
    if (proxy)
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(proxy), nullptr);
}

} // namespace

struct TWaylandSeat {
    TWaylandCursor::TState* Owner = nullptr;
    uint32_t Name = 0;
    wl_seat* Seat = nullptr;
    wl_pointer* Pointer = nullptr;

    ~TWaylandSeat()
    {
        DropProxy(Pointer);
        DropProxy(Seat);
    }
};

struct TWaylandCursor::TState {
    std::function<std::vector<QWindow*>()> Windows;
    wl_display* Display = nullptr;
    wl_registry* Registry = nullptr;
    std::vector<std::unique_ptr<TWaylandSeat>> Seats;

    bool Ours(wl_surface* surface) const
    {
        QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
        if (!surface || !native)
            return false;
        for (QWindow* window : Windows())
            if (window && window->handle() && native->nativeResourceForWindow("surface", window) == surface)
                return true;
        return false;
    }
};

namespace {

void PointerEnter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface* surface, wl_fixed_t, wl_fixed_t)
{
    auto* seat = static_cast<TWaylandSeat*>(data);
    if (seat->Owner->Ours(surface))
        wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
}

const wl_pointer_listener PointerListener = PointerListenerFor(PointerEnter, nullptr, nullptr);

void SeatCapabilities(void* data, wl_seat*, uint32_t capabilities)
{
    auto* seat = static_cast<TWaylandSeat*>(data);
    bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    if (pointer && !seat->Pointer) {
        seat->Pointer = wl_seat_get_pointer(seat->Seat);
        wl_pointer_add_listener(seat->Pointer, &PointerListener, seat);
    } else if (!pointer) {
        DropProxy(seat->Pointer);
    }
}
void SeatName(void*, wl_seat*, const char*) {}

const wl_seat_listener SeatListener = {
    .capabilities = SeatCapabilities,
    .name = SeatName,
};

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    if (std::strcmp(interface, wl_seat_interface.name) != 0)
        return;
    auto* state = static_cast<TWaylandCursor::TState*>(data);
    auto seat = std::make_unique<TWaylandSeat>();
    seat->Owner = state;
    seat->Name = name;
    seat->Seat =
        static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, SeatVersion)));
    wl_seat_add_listener(seat->Seat, &SeatListener, seat.get());
    state->Seats.push_back(std::move(seat));
}

void GlobalRemove(void* data, wl_registry*, uint32_t name)
{
    auto& seats = static_cast<TWaylandCursor::TState*>(data)->Seats;
    std::erase_if(seats, [name](const auto& seat) { return seat->Name == name; });
}

const wl_registry_listener RegistryListener = {
    .global = Global,
    .global_remove = GlobalRemove,
};

} // namespace

TWaylandCursor::TWaylandCursor(std::function<std::vector<QWindow*>()> windows) : FState(std::make_unique<TState>())
{
    FState->Windows = std::move(windows);
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")) || !native)
        return;
    FState->Display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
    if (!FState->Display)
        return;
    // The seats and their pointers are learnt on a queue of our own, so that
    // waiting for them dispatches none of Qt's events, then handed to the
    // default queue. Nothing of ours is on the screen yet: no enter can be
    // lost on the way.
    wl_event_queue* queue = wl_display_create_queue(FState->Display);
    auto* display = static_cast<wl_display*>(wl_proxy_create_wrapper(FState->Display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(display), queue);
    FState->Registry = wl_display_get_registry(display);
    wl_registry_add_listener(FState->Registry, &RegistryListener, FState.get());
    wl_display_roundtrip_queue(FState->Display, queue); // the seats
    wl_display_roundtrip_queue(FState->Display, queue); // what each seat has
    MoveToDefaultQueue(FState->Registry);
    for (const auto& seat : FState->Seats) {
        MoveToDefaultQueue(seat->Seat);
        MoveToDefaultQueue(seat->Pointer);
    }
    wl_proxy_wrapper_destroy(display);
    wl_event_queue_destroy(queue);
}

TWaylandCursor::~TWaylandCursor()
{
    FState->Seats.clear();
    if (FState->Registry)
        wl_registry_destroy(FState->Registry);
    if (FState->Display)
        wl_display_flush(FState->Display);
}

bool TWaylandCursor::Active() const { return !FState->Seats.empty(); }

} // namespace lf
