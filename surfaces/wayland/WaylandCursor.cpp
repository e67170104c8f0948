// SPDX-License-Identifier: GPL-3.0-or-later
#include "surfaces/wayland/WaylandCursor.h"

#include "platform/wayland/Seats.h"
#include "platform/wayland/WaylandConnection.h"

#include <QGuiApplication>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

namespace lf {

struct TWaylandCursor::TState final : TWaylandGlobals, TSeatEvents {
    TState(std::function<std::vector<QWindow*>()> windows, std::function<void(double, double)> moved,
           wl_display* display)
        : Windows(std::move(windows)), Moved(std::move(moved)), Connection(display)
    {}

    std::function<std::vector<QWindow*>()> Windows;
    std::function<void(double, double)> Moved;
    TWaylandConnection Connection;
    TSeats Seats{*this, TSeatDevices::Pointer};

    void Global(wl_registry* registry, uint32_t name, const char* interface, uint32_t version) override
    {
        if (IsInterface(interface, wl_seat_interface))
            Seats.Add(registry, name, version);
        else if (Moved)
            Seats.AddRelativePointers(registry, name, interface, version);
    }
    void PointerMoved(double dx, double dy) override { Moved(dx, dy); }
    void GlobalRemove(uint32_t name) override { Seats.Remove(name); }
    bool Ours(wl_surface* surface) override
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

// Qt's connection, where Qt runs on Wayland.
wl_display* QtDisplay()
{
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")) || !native)
        return nullptr;
    return static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
}

} // namespace

TWaylandCursor::TWaylandCursor(std::function<std::vector<QWindow*>()> windows,
                               std::function<void(double dx, double dy)> moved)
    : FState(std::make_unique<TState>(std::move(windows), std::move(moved), QtDisplay()))
{
    TWaylandConnection& connection = FState->Connection;
    if (!connection.Connected())
        return;
    // The seats and their pointers are learnt on a queue of our own, so that
    // waiting for them dispatches none of Qt's events, then handed to the
    // default queue. Nothing of ours is on the screen yet: no enter can be
    // lost on the way.
    connection.Listen(*FState);
    connection.Roundtrip(); // the seats
    connection.Roundtrip(); // what each seat has
    FState->Seats.MoveToQueue(nullptr);
    connection.UseDefaultQueue();
}

TWaylandCursor::~TWaylandCursor() = default;

} // namespace lf
