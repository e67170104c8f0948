// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/Seats.h"

#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandProxies.h"

#include "relative-pointer-client.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>

namespace lf {

namespace {

// Release (version 3) lets a device go at once; version 5 is the newest
// whose events the listeners know.
constexpr uint32_t SeatVersion = 5;

// The null test matters, as a seat may lack some of its devices and wl_proxy_set_queue needs a
// real proxy.
template <typename T>
void MoveProxy(T* proxy, wl_event_queue* queue)
{
    if (proxy)
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(proxy), queue);
}

} // namespace

// One seat with the devices made from it. Its address is the data of its listeners, so it lives on
// the heap and stays put while FSeats grows or shrinks around it.
struct TSeats::TSeat {
    TSeats& Owner;
    // The registry's number for the global, by which Remove finds the seat.
    const uint32_t Name;
    wl_seat* Seat = nullptr;
    wl_pointer* Pointer = nullptr;
    zwp_relative_pointer_v1* Relative = nullptr;
    wl_keyboard* Keyboard = nullptr;
    // The user's surface the pointer is over (the compositor said so).
    wl_surface* PointerOn = nullptr;
    TKeymap Keys;

    TSeat(TSeats& owner, uint32_t name) : Owner(owner), Name(name) {}
    // The devices go before the seat they were made from.
    ~TSeat()
    {
        DropPointer();
        DropKeyboard();
        DropProxy(Seat);
    }
    // Also runs when there is no pointer, so each step copes with null. The relative pointer goes
    // before the pointer it belongs to. No leave event can follow for a dropped pointer, so
    // PointerOn is cleared here.
    void DropPointer()
    {
        if (Relative)
            zwp_relative_pointer_v1_destroy(Relative);
        Relative = nullptr;
        DropProxy(Pointer);
        PointerOn = nullptr;
    }
    void DropKeyboard()
    {
        DropProxy(Keyboard);
        Keys.Use(nullptr);
    }
};

// The listeners' functions: free ones, with the seat as their data.
struct TSeatListeners {
    using TSeat = TSeats::TSeat;
    static TSeat& Of(void* data) { return *static_cast<TSeat*>(data); }

    // Motion events do not name their surface, so the one entered is remembered for them. For a
    // surface that is not the user's nothing is stored: PointerOn stays null after the last leave,
    // which silences both kinds of motion.
    static void PointerEnter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface* surface, wl_fixed_t x,
                             wl_fixed_t y)
    {
        TSeat& seat = Of(data);
        if (!seat.Owner.FEvents.Ours(surface))
            return;
        seat.PointerOn = surface;
        // A null surface hides the cursor. The request needs the serial of this enter, and has to
        // be made again at each one.
        wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
        // A compositor that hides an idle cursor takes the pointer away from
        // the surface, and the next move brings it back as an enter.
        seat.Owner.FEvents.PointerAt(surface, wl_fixed_to_double(x), wl_fixed_to_double(y));
    }
    // The position is relative to the surface's top left corner, in fixed point with 8 fraction
    // bits: a raw 2560 is 10.0.
    static void PointerMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y)
    {
        TSeat& seat = Of(data);
        if (seat.PointerOn)
            seat.Owner.FEvents.PointerAt(seat.PointerOn, wl_fixed_to_double(x), wl_fixed_to_double(y));
    }
    // Comes only with PointerAndKeyboard, the case for which the constructor makes FXkb. The
    // descriptor goes on to Load and is not touched here again.
    static void Keymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size)
    {
        TSeat& seat = Of(data);
        seat.Keys.Load(seat.Owner.FXkb, format, fd, size);
    }
    // Releases are dropped. No modifier state is kept here: Keys is asked, which the Modifiers
    // events feed. The values fill TSeatKey by position, so a change in the order of its fields
    // has to be made here too.
    static void Key(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state)
    {
        TSeat& seat = Of(data);
        if (state == WL_KEYBOARD_KEY_STATE_PRESSED)
            seat.Owner.FEvents.KeyPressed({key, seat.Keys.IsAlt(key), seat.Keys.AltHeld()});
    }
    static void Modifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked,
                          uint32_t group)
    {
        Of(data).Keys.Modifiers(depressed, latched, locked, group);
    }
    // The first pair of distances has pointer acceleration applied, as the cursor has; the unnamed
    // second pair is the motion without it.
    static void RelativeMotion(void* data, zwp_relative_pointer_v1*, uint32_t, uint32_t, wl_fixed_t dx, wl_fixed_t dy,
                               wl_fixed_t, wl_fixed_t)
    {
        // Sent only to the client the pointer is over, after the enter that
        // brought it there.
        TSeat& seat = Of(data);
        if (seat.PointerOn)
            seat.Owner.FEvents.PointerMoved(wl_fixed_to_double(dx), wl_fixed_to_double(dy));
    }
    static void Capabilities(void* data, wl_seat*, uint32_t capabilities);
    // Needs both the manager and the pointer, which may come in either order. So Capabilities
    // calls it for a new pointer and AddRelativePointers for the seats already there; whichever
    // comes second does the work. The last test keeps a pointer from getting two.
    static void FollowRelative(TSeat& seat)
    {
        if (!seat.Owner.FRelative || !seat.Pointer || seat.Relative)
            return;
        seat.Relative = zwp_relative_pointer_manager_v1_get_relative_pointer(seat.Owner.FRelative, seat.Pointer);
        zwp_relative_pointer_v1_add_listener(seat.Relative, &Relative, &seat);
    }

    // For a pointer of version 5 or below: where it goes; nothing else.
    static constexpr wl_pointer_listener Pointer = {
        .enter = PointerEnter,
        .leave = [](void* data, wl_pointer*, uint32_t, wl_surface*) { Of(data).PointerOn = nullptr; },
        .motion = PointerMotion,
        .button = [](void*, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t) {},
        .axis = [](void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {},
        .frame = [](void*, wl_pointer*) {},
        .axis_source = [](void*, wl_pointer*, uint32_t) {},
        .axis_stop = [](void*, wl_pointer*, uint32_t, uint32_t) {},
        .axis_discrete = [](void*, wl_pointer*, uint32_t, int32_t) {},
        .axis_value120 = nullptr,
    };
    static constexpr zwp_relative_pointer_v1_listener Relative = {.relative_motion = RelativeMotion};
    // The empty handlers have to stay, since libwayland aborts when an event arrives for a null
    // one.
    static constexpr wl_keyboard_listener Keyboard = {
        .keymap = Keymap,
        .enter = [](void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {},
        .leave = [](void*, wl_keyboard*, uint32_t, wl_surface*) {},
        .key = Key,
        .modifiers = Modifiers,
        .repeat_info = [](void*, wl_keyboard*, int32_t, int32_t) {},
    };
    static constexpr wl_seat_listener Seat = {
        .capabilities = Capabilities,
        .name = [](void*, wl_seat*, const char*) {},
    };
};

// Each event carries the whole set of capabilities, not a change, so it is compared with the
// devices held: new ones are made, missing ones dropped, the rest left alone. With pointer and
// keyboard (1 + 2 = 3) both are made; a later 2 drops the pointer and keeps the keyboard.
void TSeatListeners::Capabilities(void* data, wl_seat*, uint32_t capabilities)
{
    TSeat& seat = Of(data);
    const bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    // A user who asked for pointers only never gets a keyboard, whatever the seat offers.
    const bool keyboard =
        (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && seat.Owner.FDevices == TSeatDevices::PointerAndKeyboard;
    if (pointer && !seat.Pointer) {
        seat.Pointer = wl_seat_get_pointer(seat.Seat);
        wl_pointer_add_listener(seat.Pointer, &Pointer, &seat);
        FollowRelative(seat);
    } else if (!pointer) {
        seat.DropPointer();
    }
    if (keyboard && !seat.Keyboard) {
        seat.Keyboard = wl_seat_get_keyboard(seat.Seat);
        wl_keyboard_add_listener(seat.Keyboard, &Keyboard, &seat);
    } else if (!keyboard) {
        seat.DropKeyboard();
    }
}

TSeats::TSeats(TSeatEvents& events, TSeatDevices devices) : FEvents(events), FDevices(devices)
{
    // Without keyboards no keymap ever arrives, so no context is made.
    if (devices == TSeatDevices::PointerAndKeyboard)
        FXkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
}

TSeats::~TSeats()
{
    // The seats go first, while the context their keymaps were loaded with is still held.
    FSeats.clear();
    if (FRelative)
        zwp_relative_pointer_manager_v1_destroy(FRelative);
    if (FXkb)
        xkb_context_unref(FXkb);
}

void TSeats::Add(wl_registry* registry, uint32_t name, uint32_t version)
{
    auto seat = std::make_unique<TSeat>(*this, name);
    // Bound at the lower of the two versions: offered 9 gives 5, offered 2 gives 2. In the second
    // case DropProxy finds no release request and only forgets the proxy.
    seat->Seat = BindGlobal<wl_seat>(registry, name, wl_seat_interface, version, SeatVersion);
    // The heap address given here stays valid when the pointer moves into FSeats below.
    wl_seat_add_listener(seat->Seat, &TSeatListeners::Seat, seat.get());
    FSeats.push_back(std::move(seat));
}

bool TSeats::AddRelativePointers(wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    // A second manager is turned down like a foreign interface, so the first one stays in use.
    if (!IsInterface(interface, zwp_relative_pointer_manager_v1_interface) || FRelative)
        return false;
    FRelative = BindGlobal<zwp_relative_pointer_manager_v1>(registry, name, zwp_relative_pointer_manager_v1_interface,
                                                            version, 1);
    // Seats whose pointers came before the manager catch up here.
    for (const auto& seat : FSeats)
        TSeatListeners::FollowRelative(*seat);
    return true;
}

bool TSeats::Remove(uint32_t name)
{
    // Erasing a seat runs its destructor, which lets go of its devices as well. An unknown name
    // erases nothing and gives false.
    return std::erase_if(FSeats, [name](const auto& seat) { return seat->Name == name; }) > 0;
}

void TSeats::MoveToQueue(wl_event_queue* queue)
{
    // Relative pointers made later come on their manager's queue.
    MoveProxy(FRelative, queue);
    // A device made later takes over the queue of the seat it is made from, so moving the seat
    // covers those too.
    for (const auto& seat : FSeats) {
        MoveProxy(seat->Seat, queue);
        MoveProxy(seat->Pointer, queue);
        MoveProxy(seat->Relative, queue);
        MoveProxy(seat->Keyboard, queue);
    }
}

} // namespace lf
