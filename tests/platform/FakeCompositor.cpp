// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/platform/FakeCompositor.h"

#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wayland-server.h>
#include <xkbcommon/xkbcommon.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace lf::test {

namespace {

// Runs a small Wayland server inside the test process, joined to one client by a socket pair. Each
// added global has a TGlobal record whose address travels as user data, which is how bind and
// request handlers find its settings and live objects. The sending methods walk those lists and
// queue events, which wait for Serving to flush them. Serving dispatches on a second thread while
// the test's work runs on the caller's, and Stop is the only atomic field in the state they share.
struct TGlobal {
    TFakeCompositor::TState* State = nullptr;
    wl_global* Global = nullptr;
    int32_t X = 0, Y = 0, Scale = 1; // an output's
    uint32_t Capabilities = 0;       // a seat's
    // The client's objects of the global, and a seat's devices, while they live.
    std::vector<wl_resource*> Objects, Pointers, Keyboards;
};

// Only for resources created through Made: the compositor object and its surfaces carry null user
// data.
TGlobal& GlobalOf(wl_resource* resource) { return *static_cast<TGlobal*>(wl_resource_get_user_data(resource)); }

// A new object of the client, kept in List (one of Global's) while it lives.
wl_resource* Made(TGlobal& global, std::vector<wl_resource*>& list, wl_client* client, const wl_interface* interface,
                  int version, uint32_t id, const void* requests)
{
    wl_resource* resource = wl_resource_create(client, interface, version, id);
    list.push_back(resource);
    // The callback runs however the resource ends, by the client's request or with the client
    // itself. It isn't told which list holds the resource, so it tries all three; erasing from a
    // list without it does nothing. The global's record must outlive the resource.
    wl_resource_set_implementation(resource, requests, &global, [](wl_resource* gone) {
        TGlobal& of = GlobalOf(gone);
        for (auto* from : {&of.Objects, &of.Pointers, &of.Keyboards})
            std::erase(*from, gone);
    });
    return resource;
}

void Destroy(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

} // namespace

struct TFakeCompositor::TState {
    wl_display* Display = wl_display_create();
    wl_client* Client = nullptr;
    // The client's end of the socket pair, or -1 once ClientSocket has handed it out.
    int ClientFd = -1;
    // Nonblocking, so a read with nothing pending fails at once and can't hang the serving thread.
    int WakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    wl_event_source* Wake = nullptr;
    std::atomic<bool> Stop{false};
    // Held by pointer because libwayland keeps each record's address, which must not move when the
    // vector grows.
    std::vector<std::unique_ptr<TGlobal>> Globals;
    xkb_context* Xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* Keymap = nullptr;
    uint32_t Serial = 0, EnterSerial = 0;
    int CursorsHidden = 0;

    ~TState()
    {
        if (Client)
            wl_client_destroy(Client); // its objects, while their globals' records are here
        // The source belongs to the display's event loop, so it has to go before the display does.
        if (Wake)
            wl_event_source_remove(Wake);
        wl_display_destroy(Display);
        if (ClientFd >= 0)
            close(ClientFd);
        close(WakeFd);
        xkb_keymap_unref(Keymap);
        xkb_context_unref(Xkb);
    }
    TGlobal& Add(const wl_interface* interface, int version, wl_global_bind_func_t bind)
    {
        // The record comes first because its address is the bind data. Callers fill in the
        // settings after the global exists, which works because a bind is handled only when
        // Serving dispatches.
        Globals.push_back(std::make_unique<TGlobal>());
        Globals.back()->State = this;
        Globals.back()->Global = wl_global_create(Display, interface, version, Globals.back().get(), bind);
        return *Globals.back();
    }
    std::vector<wl_resource*> All(std::vector<wl_resource*> TGlobal::*list) const
    {
        // A removed global keeps its record, so devices made from it are still included until the
        // client drops them.
        std::vector<wl_resource*> all;
        for (const auto& global : Globals)
            all.insert(all.end(), ((*global).*list).begin(), ((*global).*list).end());
        return all;
    }
    void SendKeymap(wl_resource* keyboard) const
    {
        char* text = xkb_keymap_get_as_string(Keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        // The size counts the terminating null, which is sent as part of the keymap.
        const size_t size = std::strlen(text) + 1;
        int fd = memfd_create("fake-keymap", MFD_CLOEXEC);
        if (fd < 0 || write(fd, text, size) != ssize_t(size))
            throw std::runtime_error("no keymap to send");
        wl_keyboard_send_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, uint32_t(size));
        close(fd); // the message holds a copy
        std::free(text);
    }
};

namespace {

const struct wl_output_interface OutputRequests = {.release = Destroy};
const struct wl_keyboard_interface KeyboardRequests = {.release = Destroy};
const struct wl_surface_interface SurfaceRequests = [] {
    struct wl_surface_interface requests {}; // none but destroy is ever sent
    requests.destroy = Destroy;
    return requests;
}();

const struct wl_pointer_interface PointerRequests = {
    .set_cursor =
        [](wl_client*, wl_resource* pointer, uint32_t serial, wl_resource* surface, int32_t, int32_t) {
            TFakeCompositor::TState& state = *GlobalOf(pointer).State;
            // A null surface means "hide the cursor". It counts only with the serial of the latest
            // Enter: if that was 7, a request quoting 6 is ignored.
            if (serial == state.EnterSerial && !surface)
                ++state.CursorsHidden;
        },
    .release = Destroy,
};

const struct wl_seat_interface SeatRequests = {
    .get_pointer =
        [](wl_client* client, wl_resource* seat, uint32_t id) {
            TGlobal& global = GlobalOf(seat);
            Made(global, global.Pointers, client, &wl_pointer_interface, wl_resource_get_version(seat), id,
                 &PointerRequests);
        },
    .get_keyboard =
        [](wl_client* client, wl_resource* seat, uint32_t id) {
            TGlobal& global = GlobalOf(seat);
            // The keymap goes out as soon as the keyboard exists, ahead of any key event, since
            // the client can't interpret key codes without it.
            global.State->SendKeymap(Made(global, global.Keyboards, client, &wl_keyboard_interface,
                                          wl_resource_get_version(seat), id, &KeyboardRequests));
        },
    .get_touch = [](wl_client*, wl_resource*, uint32_t) {},
    .release = Destroy,
};

const struct wl_compositor_interface CompositorRequests = {
    .create_surface =
        [](wl_client* client, wl_resource* compositor, uint32_t id) {
            // Surfaces are in no list; Enter and Leave look them up by the client's object id.
            wl_resource_set_implementation(
                wl_resource_create(client, &wl_surface_interface, wl_resource_get_version(compositor), id),
                &SurfaceRequests, nullptr, nullptr);
        },
    .create_region = [](wl_client*, wl_resource*, uint32_t) {},
};

void SendOutput(wl_resource* object, const TGlobal& output)
{
    // An object must not get events newer than its version. Scale and done both arrived in version
    // 2, so a version 1 output gets its geometry and nothing more.
    if (wl_resource_get_version(object) >= WL_OUTPUT_SCALE_SINCE_VERSION)
        wl_output_send_scale(object, output.Scale);
    if (wl_resource_get_version(object) >= WL_OUTPUT_DONE_SINCE_VERSION)
        wl_output_send_done(object);
}

void BindOutput(wl_client* client, void* data, uint32_t version, uint32_t id)
{
    auto& output = *static_cast<TGlobal*>(data);
    wl_resource* object = Made(output, output.Objects, client, &wl_output_interface, int(version), id, &OutputRequests);
    wl_output_send_geometry(object, output.X, output.Y, 0, 0, WL_OUTPUT_SUBPIXEL_UNKNOWN, "fake", "fake",
                            WL_OUTPUT_TRANSFORM_NORMAL);
    SendOutput(object, output);
}

void BindSeat(wl_client* client, void* data, uint32_t version, uint32_t id)
{
    auto& seat = *static_cast<TGlobal*>(data);
    wl_seat_send_capabilities(Made(seat, seat.Objects, client, &wl_seat_interface, int(version), id, &SeatRequests),
                              seat.Capabilities);
}

void BindCompositor(wl_client* client, void*, uint32_t version, uint32_t id)
{
    wl_resource_set_implementation(wl_resource_create(client, &wl_compositor_interface, int(version), id),
                                   &CompositorRequests, nullptr, nullptr);
}

} // namespace

TFakeCompositor::TFakeCompositor() : FState(std::make_unique<TState>())
{
    int fds[2];
    if (!FState->Display || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        throw std::runtime_error("no compositor");
    // The client object owns fds[0] from here and closes it when destroyed, so only the other end
    // is stored.
    FState->Client = wl_client_create(FState->Display, fds[0]);
    FState->ClientFd = fds[1];
    // Offers shared memory to the client, the source of the buffers that FirstPixel can read.
    wl_display_init_shm(FState->Display);
    xkb_rule_names names{};
    names.layout = "us";
    FState->Keymap = xkb_keymap_new_from_names(FState->Xkb, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    // A write to WakeFd ends the serving thread's wait.
    FState->Wake = wl_event_loop_add_fd(
        wl_display_get_event_loop(FState->Display), FState->WakeFd, WL_EVENT_READABLE,
        [](int fd, uint32_t, void*) {
            uint64_t count;
            // Reading resets the counter. Otherwise the descriptor would stay readable and every
            // later dispatch would return at once.
            [[maybe_unused]] ssize_t got = read(fd, &count, sizeof count);
            return 0;
        },
        nullptr);
}

TFakeCompositor::~TFakeCompositor() = default;

// Good for one call: a second returns "-1".
std::string TFakeCompositor::ClientSocket()
{
    // The client's connect keeps it from here on.
    return std::to_string(std::exchange(FState->ClientFd, -1));
}

// Returns only after the server thread has joined, so the caller can then inspect the state
// without a race. The work must not throw, because destroying an unjoined thread ends the process.
void TFakeCompositor::Serving(const std::function<void()>& work)
{
    FState->Stop = false;
    std::thread server([state = FState.get()] {
        while (!state->Stop) {
            // Flushing comes before the wait, which has no timeout; events queued earlier would
            // otherwise sit unsent while both sides wait.
            wl_display_flush_clients(state->Display);
            wl_event_loop_dispatch(wl_display_get_event_loop(state->Display), -1);
        }
        // The last dispatch may have queued replies after the loop's own flush.
        wl_display_flush_clients(state->Display);
    });
    work();
    // Stop is set before the wake-up. In the other order the thread could wake, find it still
    // false and go back to waiting for good.
    FState->Stop = true;
    const uint64_t one = 1;
    // Without the wake-up the join might never return, so a failed write ends the process.
    if (write(FState->WakeFd, &one, sizeof one) != sizeof one)
        std::abort();
    server.join();
}

int TFakeCompositor::AddOutput(uint32_t version, int32_t x, int32_t y, int32_t scale)
{
    TGlobal& output = FState->Add(&wl_output_interface, int(version), BindOutput);
    output.X = x;
    output.Y = y;
    output.Scale = scale;
    // The handle is an index shared by all kinds of global: an output, the surfaces and then a
    // seat take 0, 1 and 2, though AddSurfaces returns nothing.
    return int(FState->Globals.size()) - 1;
}

int TFakeCompositor::AddSeat(uint32_t capabilities)
{
    FState->Add(&wl_seat_interface, 5, BindSeat).Capabilities = capabilities;
    return int(FState->Globals.size()) - 1;
}

void TFakeCompositor::AddSurfaces() { FState->Add(&wl_compositor_interface, 4, BindCompositor); }

void TFakeCompositor::RemoveGlobal(int handle)
{
    // The record stays in place, so other handles keep their meaning and the client's remaining
    // objects can still reach it. An unknown handle throws.
    TGlobal& global = *FState->Globals.at(size_t(handle));
    wl_global_destroy(global.Global);
    global.Global = nullptr;
}

void TFakeCompositor::Rescale(int output, int32_t scale)
{
    TGlobal& global = *FState->Globals.at(size_t(output));
    // Stored as well as sent, so a later bind gets the new scale too.
    global.Scale = scale;
    for (wl_resource* object : global.Objects)
        SendOutput(object, global);
}

void TFakeCompositor::SetCapabilities(int seat, uint32_t capabilities)
{
    TGlobal& global = *FState->Globals.at(size_t(seat));
    global.Capabilities = capabilities;
    // Only the announcement changes; pointers and keyboards already made stay listed until the
    // client releases them.
    for (wl_resource* object : global.Objects)
        wl_seat_send_capabilities(object, capabilities);
}

void TFakeCompositor::Key(uint32_t key)
{
    for (wl_resource* keyboard : FState->All(&TGlobal::Keyboards)) {
        // Press and release take a serial each, so two keyboards use up four.
        wl_keyboard_send_key(keyboard, ++FState->Serial, 0, key, WL_KEYBOARD_KEY_STATE_PRESSED);
        wl_keyboard_send_key(keyboard, ++FState->Serial, 0, key, WL_KEYBOARD_KEY_STATE_RELEASED);
    }
}

void TFakeCompositor::Modifiers(uint32_t depressed)
{
    for (wl_resource* keyboard : FState->All(&TGlobal::Keyboards))
        wl_keyboard_send_modifiers(keyboard, ++FState->Serial, depressed, 0, 0, 0);
}

uint32_t TFakeCompositor::HeldModifier(const char* name) const
{
    // Turns the modifier's index into the mask that Modifiers takes: index 2 gives 4. The name
    // must exist in the keymap, as an unknown one yields an index too large to shift by.
    return 1u << xkb_keymap_mod_get_index(FState->Keymap, name);
}

void TFakeCompositor::Enter(uint32_t surfaceId, double x, double y)
{
    wl_resource* surface = wl_client_get_object(FState->Client, surfaceId);
    // All pointers share this one serial, and the count restarts, so CursorsHidden speaks for the
    // latest entry alone.
    FState->EnterSerial = ++FState->Serial;
    FState->CursorsHidden = 0;
    for (wl_resource* pointer : FState->All(&TGlobal::Pointers))
        wl_pointer_send_enter(pointer, FState->EnterSerial, surface, wl_fixed_from_double(x), wl_fixed_from_double(y));
}

void TFakeCompositor::Motion(double x, double y)
{
    for (wl_resource* pointer : FState->All(&TGlobal::Pointers))
        wl_pointer_send_motion(pointer, 0, wl_fixed_from_double(x), wl_fixed_from_double(y));
}

void TFakeCompositor::Leave(uint32_t surfaceId)
{
    wl_resource* surface = wl_client_get_object(FState->Client, surfaceId);
    // Leave takes new serials but keeps EnterSerial as it was.
    for (wl_resource* pointer : FState->All(&TGlobal::Pointers))
        wl_pointer_send_leave(pointer, ++FState->Serial, surface);
}

int TFakeCompositor::CursorsHidden() const { return FState->CursorsHidden; }

void TFakeCompositor::ReleaseBuffer(uint32_t id)
{
    if (!HasBuffer(id))
        throw std::logic_error("the compositor has no such buffer (yet)");
    wl_buffer_send_release(wl_client_get_object(FState->Client, id));
}

bool TFakeCompositor::HasBuffer(uint32_t id) const
{
    wl_resource* object = wl_client_get_object(FState->Client, id);
    // An id may be unknown until the client's request has been dispatched, or may name another
    // kind of object, so the class is compared as well.
    return object && std::strcmp(wl_resource_get_class(object), wl_buffer_interface.name) == 0;
}

int TFakeCompositor::Pointers() const { return int(FState->All(&TGlobal::Pointers).size()); }
int TFakeCompositor::Keyboards() const { return int(FState->All(&TGlobal::Keyboards).size()); }

uint32_t TFakeCompositor::FirstPixel(uint32_t id) const
{
    // A buffer not backed by shared memory also gives null here and throws below.
    wl_shm_buffer* buffer = HasBuffer(id) ? wl_shm_buffer_get(wl_client_get_object(FState->Client, id)) : nullptr;
    if (!buffer)
        throw std::logic_error("the compositor has no such buffer (yet)");
    // Between begin and end, libwayland handles the fault raised if the client has shrunk the
    // memory behind the buffer.
    wl_shm_buffer_begin_access(buffer);
    const uint32_t pixel = *static_cast<const uint32_t*>(wl_shm_buffer_get_data(buffer));
    wl_shm_buffer_end_access(buffer);
    return pixel;
}

} // namespace lf::test
