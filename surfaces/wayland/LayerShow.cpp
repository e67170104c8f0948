// SPDX-License-Identifier: GPL-3.0-or-later
#include "surfaces/wayland/LayerShow.h"

#include "platform/core/FileDescriptor.h"
#include "platform/qt/ErrorBox.h"
#include "platform/raster/Bitmap.h"
#include "platform/raster/Canvas.h"
#include "show/FatalError.h"
#include "show/PointerRule.h"
#include "platform/wayland/WaylandProxies.h"

// The scanner names an argument "namespace", a word C++ keeps for itself.
#define namespace surface_namespace
#include "wlr-layer-shell-client.h"
#undef namespace

#include <QCoreApplication>
#include <QRegion>
#include <QSocketNotifier>

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace lf {

namespace {

struct TLayer;

// A shared-memory buffer of one of our surfaces.
struct TBuffer {
    TLayer* Layer = nullptr;
    wl_buffer* Buffer = nullptr;
    uint32_t* Pixels = nullptr;
    size_t Bytes = 0;
    int32_t Width = 0, Height = 0;
    // The compositor reads it: not to be written until it is released.
    bool Held = false;
    // Where the frame changed since this buffer was last filled.
    QRegion Missed;

    ~TBuffer()
    {
        if (Buffer)
            wl_buffer_destroy(Buffer);
        if (Pixels)
            munmap(Pixels, Bytes);
    }
};

struct TOutput;

// Our surface on one output's overlay layer: the show's, or black.
struct TLayer {
    TLayerShow::TState* Owner = nullptr;
    TOutput* Output = nullptr;
    wl_surface* Surface = nullptr;
    zwlr_layer_surface_v1* Role = nullptr;
    // What the compositor gave, in its logical pixels; the buffers are
    // Scale times that.
    int32_t Width = 0, Height = 0;
    bool Configured = false;
    int32_t Scale = 1;
    bool Shows = false;
    std::vector<std::unique_ptr<TBuffer>> Buffers;
    // Buffers of an earlier size or use, destroyed when the compositor lets go.
    std::vector<std::unique_ptr<TBuffer>> Retired;
    // What changed since the last commit (the show's surface).
    QRegion Damage;

    ~TLayer()
    {
        Buffers.clear();
        Retired.clear();
        if (Role)
            zwlr_layer_surface_v1_destroy(Role);
        if (Surface)
            wl_surface_destroy(Surface);
    }
    // Every buffer goes: those the compositor holds once it lets go.
    void RetireBuffers()
    {
        for (auto& buffer : Buffers)
            if (buffer->Held)
                Retired.push_back(std::move(buffer));
        Buffers.clear();
    }
};

struct TOutput {
    TLayerShow::TState* Owner = nullptr;
    uint32_t Name = 0;
    wl_output* Output = nullptr;
    // Its place on the desktop, for the pointer rule across outputs.
    int32_t X = 0, Y = 0;
    int32_t Scale = 1;
    // Its description is complete (its first done event).
    bool Known = false;
    std::unique_ptr<TLayer> Layer;

    ~TOutput()
    {
        Layer.reset();
        if (Output && wl_output_get_version(Output) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
            wl_output_release(Output);
        else if (Output)
            wl_output_destroy(Output);
    }
};

struct TSeat {
    TLayerShow::TState* Owner = nullptr;
    uint32_t Name = 0;
    wl_seat* Seat = nullptr;
    wl_pointer* Pointer = nullptr;
    wl_keyboard* Keyboard = nullptr;
    // The surface the pointer is over (the compositor said so).
    wl_surface* PointerOn = nullptr;
    xkb_keymap* Keymap = nullptr;
    xkb_state* Keys = nullptr;

    void DropPointer()
    {
        DropProxy(Pointer);
        PointerOn = nullptr;
    }
    void DropKeyboard()
    {
        DropProxy(Keyboard);
        SetKeymap(nullptr);
    }
    void SetKeymap(xkb_keymap* keymap)
    {
        if (Keys)
            xkb_state_unref(Keys);
        if (Keymap)
            xkb_keymap_unref(Keymap);
        Keymap = keymap;
        Keys = keymap ? xkb_state_new(keymap) : nullptr;
    }
    ~TSeat()
    {
        DropPointer();
        DropKeyboard();
        DropProxy(Seat);
    }
};

} // namespace

struct TLayerShow::TState {
    TLayerShow* Show = nullptr;
    wl_display* Display = nullptr;
    wl_registry* Registry = nullptr;
    wl_compositor* Compositor = nullptr;
    wl_shm* Shm = nullptr;
    zwlr_layer_shell_v1* LayerShell = nullptr;
    xkb_context* Xkb = nullptr;
    std::vector<std::unique_ptr<TOutput>> Outputs;
    std::vector<std::unique_ptr<TSeat>> Seats;
    // Outputs get their surfaces (Play has begun).
    bool Mapping = false;
    // Covers may show black (the show is made: an error before it shows in
    // a box that no surface of ours would hide).
    bool Playing = false;
    QSocketNotifier* ReadNotifier = nullptr;
    QSocketNotifier* WriteNotifier = nullptr;
    TPointerRule PointerRule;

    ~TState()
    {
        delete ReadNotifier;
        delete WriteNotifier;
        Outputs.clear();
        Seats.clear();
        if (LayerShell && zwlr_layer_shell_v1_get_version(LayerShell) >= ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION)
            zwlr_layer_shell_v1_destroy(LayerShell);
        else if (LayerShell)
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(LayerShell));
        if (Shm)
            wl_shm_destroy(Shm);
        if (Compositor)
            wl_compositor_destroy(Compositor);
        if (Registry)
            wl_registry_destroy(Registry);
        if (Display)
            wl_display_disconnect(Display);
        if (Xkb)
            xkb_context_unref(Xkb);
    }

    TLayer* ShowLayer() const
    {
        for (const auto& output : Outputs)
            if (output->Layer && output->Layer->Shows)
                return output->Layer.get();
        return nullptr;
    }
    TLayer* LayerOf(wl_surface* surface) const
    {
        for (const auto& output : Outputs)
            if (surface && output->Layer && output->Layer->Surface == surface)
                return output->Layer.get();
        return nullptr;
    }

    void MakeLayer(TOutput& output);
    // The show goes to the first output with a surface when none shows it.
    void ChooseShowLayer();
    void LayerConfigured(TLayer& layer);
    void LayerClosed(TLayer& layer);
    void ShowBlack(TLayer& layer);
    // The show's surface: what changed in Frame since its last commit.
    void FlushShow(TLayer& layer);
    TBuffer* FreeBuffer(TLayer& layer, int32_t width, int32_t height);
    std::unique_ptr<TBuffer> NewBuffer(TLayer& layer, int32_t width, int32_t height);
    void Released(TBuffer& buffer);
    void Commit(TLayer& layer, TBuffer& buffer, const QRegion& damage);
    // Input on our surfaces, for the show's rules.
    void PointerAt(int32_t x, int32_t y) { Show->PointerAt(x, y); }
    void KeyPressed() { Show->KeyPressed(); }
};

namespace {

// ---- Layer surfaces ---------------------------------------------------------

void LayerConfigure(void* data, zwlr_layer_surface_v1* role, uint32_t serial, uint32_t width, uint32_t height)
{
    auto* layer = static_cast<TLayer*>(data);
    zwlr_layer_surface_v1_ack_configure(role, serial);
    if (width == 0 || height == 0)
        return; // anchored on every edge: the compositor always says
    layer->Width = int32_t(width);
    layer->Height = int32_t(height);
    layer->Configured = true;
    layer->Owner->LayerConfigured(*layer);
}

void LayerClose(void* data, zwlr_layer_surface_v1*)
{
    auto* layer = static_cast<TLayer*>(data);
    layer->Owner->LayerClosed(*layer);
}

const zwlr_layer_surface_v1_listener LayerListener = {
    .configure = LayerConfigure,
    .closed = LayerClose,
};

// ---- Outputs -----------------------------------------------------------------

void OutputGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*, const char*,
                    int32_t)
{
    auto* output = static_cast<TOutput*>(data);
    output->X = x;
    output->Y = y;
}
void OutputMode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}
void OutputScale(void* data, wl_output*, int32_t factor) { static_cast<TOutput*>(data)->Scale = std::max(1, factor); }
void OutputDone(void* data, wl_output*)
{
    auto* output = static_cast<TOutput*>(data);
    output->Known = true;
    TLayerShow::TState& state = *output->Owner;
    if (!state.Mapping)
        return;
    if (!output->Layer) {
        state.MakeLayer(*output);
        state.ChooseShowLayer();
    } else if (output->Layer->Configured && output->Layer->Scale != output->Scale) {
        state.LayerConfigured(*output->Layer); // the same size at another scale
    }
}

// The events of a version-3 output; later ones never come.
const wl_output_listener OutputListener = [] {
    wl_output_listener listener{};
    listener.geometry = OutputGeometry;
    listener.mode = OutputMode;
    listener.done = OutputDone;
    listener.scale = OutputScale;
    return listener;
}();

// ---- Input -------------------------------------------------------------------

void PointerEnter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y);
void PointerLeave(void* data, wl_pointer*, uint32_t, wl_surface*) { static_cast<TSeat*>(data)->PointerOn = nullptr; }
void PointerMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y);

const wl_pointer_listener PointerListener = PointerListenerFor(PointerEnter, PointerLeave, PointerMotion);

void KeyboardKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size)
{
    auto* seat = static_cast<TSeat*>(data);
    TFileDescriptor owned(fd);
    xkb_keymap* keymap = nullptr;
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0 && seat->Owner->Xkb) {
        void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (text != MAP_FAILED) {
            keymap = xkb_keymap_new_from_buffer(seat->Owner->Xkb, static_cast<const char*>(text),
                                                strnlen(static_cast<const char*>(text), size),
                                                XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
            munmap(text, size);
        }
    }
    seat->SetKeymap(keymap);
}
void KeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void KeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
void KeyboardKey(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state);
void KeyboardModifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked,
                       uint32_t group)
{
    auto* seat = static_cast<TSeat*>(data);
    if (seat->Keys)
        xkb_state_update_mask(seat->Keys, depressed, latched, locked, 0, 0, group);
}
void KeyboardRepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}

const wl_keyboard_listener KeyboardListener = {
    .keymap = KeyboardKeymap,
    .enter = KeyboardEnter,
    .leave = KeyboardLeave,
    .key = KeyboardKey,
    .modifiers = KeyboardModifiers,
    .repeat_info = KeyboardRepeatInfo,
};

// What the system treats as its own keys: Alt alone or with another key.
bool IsSystemKey(const TSeat& seat, uint32_t key)
{
    if (!seat.Keys)
        return key == KEY_LEFTALT || key == KEY_RIGHTALT;
    xkb_keysym_t sym = xkb_state_key_get_one_sym(seat.Keys, key + 8); // evdev to XKB codes
    return sym == XKB_KEY_Alt_L || sym == XKB_KEY_Alt_R || sym == XKB_KEY_ISO_Level3_Shift ||
           xkb_state_mod_name_is_active(seat.Keys, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) > 0;
}

void SeatCapabilities(void* data, wl_seat*, uint32_t capabilities)
{
    auto* seat = static_cast<TSeat*>(data);
    bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    if (pointer && !seat->Pointer) {
        seat->Pointer = wl_seat_get_pointer(seat->Seat);
        wl_pointer_add_listener(seat->Pointer, &PointerListener, seat);
    } else if (!pointer) {
        seat->DropPointer();
    }
    if (keyboard && !seat->Keyboard) {
        seat->Keyboard = wl_seat_get_keyboard(seat->Seat);
        wl_keyboard_add_listener(seat->Keyboard, &KeyboardListener, seat);
    } else if (!keyboard) {
        seat->DropKeyboard();
    }
}
void SeatName(void*, wl_seat*, const char*) {}

const wl_seat_listener SeatListener = {
    .capabilities = SeatCapabilities,
    .name = SeatName,
};

// ---- Globals -----------------------------------------------------------------

template <typename T>
T* Bind(wl_registry* registry, uint32_t name, const wl_interface& interface, uint32_t offered, uint32_t wanted)
{
    return static_cast<T*>(wl_registry_bind(registry, name, &interface, std::min(offered, wanted)));
}

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    auto* state = static_cast<TLayerShow::TState*>(data);
    auto is = [interface](const wl_interface& known) { return std::strcmp(interface, known.name) == 0; };
    if (is(wl_compositor_interface) && !state->Compositor) {
        // Version 4: damage in buffer pixels; 3: buffer scale.
        state->Compositor = Bind<wl_compositor>(registry, name, wl_compositor_interface, version, 4);
    } else if (is(wl_shm_interface) && !state->Shm) {
        state->Shm = Bind<wl_shm>(registry, name, wl_shm_interface, version, 1);
    } else if (is(zwlr_layer_shell_v1_interface) && !state->LayerShell) {
        state->LayerShell = Bind<zwlr_layer_shell_v1>(registry, name, zwlr_layer_shell_v1_interface, version, 3);
    } else if (is(wl_seat_interface)) {
        auto seat = std::make_unique<TSeat>();
        seat->Owner = state;
        seat->Name = name;
        seat->Seat = Bind<wl_seat>(registry, name, wl_seat_interface, version, 5);
        wl_seat_add_listener(seat->Seat, &SeatListener, seat.get());
        state->Seats.push_back(std::move(seat));
    } else if (is(wl_output_interface)) {
        auto output = std::make_unique<TOutput>();
        output->Owner = state;
        output->Name = name;
        output->Output = Bind<wl_output>(registry, name, wl_output_interface, version, 3);
        wl_output_add_listener(output->Output, &OutputListener, output.get());
        // Before version 2 nothing more is told.
        output->Known = version < WL_OUTPUT_DONE_SINCE_VERSION;
        TOutput& added = *output;
        state->Outputs.push_back(std::move(output));
        if (added.Known && state->Mapping) {
            state->MakeLayer(added);
            state->ChooseShowLayer();
        }
    }
}

void GlobalRemove(void* data, wl_registry*, uint32_t name)
{
    auto* state = static_cast<TLayerShow::TState*>(data);
    std::erase_if(state->Seats, [name](const auto& seat) { return seat->Name == name; });
    bool showed = false;
    std::erase_if(state->Outputs, [name, &showed](const auto& output) {
        if (output->Name != name)
            return false;
        showed = output->Layer && output->Layer->Shows;
        return true;
    });
    if (showed)
        state->ChooseShowLayer();
}

const wl_registry_listener RegistryListener = {
    .global = Global,
    .global_remove = GlobalRemove,
};

void PointerAt(TSeat& seat, wl_fixed_t x, wl_fixed_t y)
{
    TLayer* layer = seat.Owner->LayerOf(seat.PointerOn);
    if (!layer)
        return;
    // Desktop pixels, as the show window sees the pointer.
    seat.Owner->PointerAt(layer->Output->X + int32_t(std::lround(wl_fixed_to_double(x))),
                          layer->Output->Y + int32_t(std::lround(wl_fixed_to_double(y))));
}

void PointerEnter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y)
{
    auto* seat = static_cast<TSeat*>(data);
    if (!seat->Owner->LayerOf(surface))
        return;
    seat->PointerOn = surface;
    wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
    // A compositor that hides an idle cursor takes the pointer away from the
    // surface, and the next move brings it back as an enter.
    PointerAt(*seat, x, y);
}

void PointerMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y)
{
    PointerAt(*static_cast<TSeat*>(data), x, y);
}

void KeyboardKey(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state)
{
    auto* seat = static_cast<TSeat*>(data);
    if (state == WL_KEYBOARD_KEY_STATE_PRESSED && !IsSystemKey(*seat, key))
        seat->Owner->KeyPressed();
}

} // namespace

// ---- Surfaces ----------------------------------------------------------------

void TLayerShow::TState::MakeLayer(TOutput& output)
{
    auto layer = std::make_unique<TLayer>();
    layer->Owner = this;
    layer->Output = &output;
    layer->Surface = wl_compositor_create_surface(Compositor);
    layer->Role = zwlr_layer_shell_v1_get_layer_surface(LayerShell, layer->Surface, output.Output,
                                                        ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "lumenfold");
    zwlr_layer_surface_v1_add_listener(layer->Role, &LayerListener, layer.get());
    // The whole output, over panels and their reserved areas, and the
    // keyboard for us alone.
    zwlr_layer_surface_v1_set_anchor(layer->Role,
                                     ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                         ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_size(layer->Role, 0, 0);
    zwlr_layer_surface_v1_set_exclusive_zone(layer->Role, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(layer->Role, 1);
    // No buffer yet: the compositor answers with the size.
    wl_surface_commit(layer->Surface);
    output.Layer = std::move(layer);
}

void TLayerShow::TState::ChooseShowLayer()
{
    if (ShowLayer())
        return;
    TOutput* first = nullptr;
    for (const auto& output : Outputs)
        if (output->Layer && (!first || output->Name < first->Name))
            first = output.get();
    if (!first)
        return; // no output now: the show waits for one
    TLayer& layer = *first->Layer;
    layer.Shows = true;
    layer.RetireBuffers(); // its black
    if (layer.Configured)
        LayerConfigured(layer);
}

void TLayerShow::TState::LayerConfigured(TLayer& layer)
{
    if (layer.Shows)
        Show->Configured(layer.Width, layer.Height, layer.Output->Scale);
    else if (Playing)
        ShowBlack(layer);
}

void TLayerShow::TState::LayerClosed(TLayer& layer)
{
    // The compositor took it away (its output is going): the show moves on.
    bool showed = layer.Shows;
    layer.Output->Layer.reset();
    if (showed)
        ChooseShowLayer();
}

void TLayerShow::TState::ShowBlack(TLayer& layer)
{
    const int32_t scale = layer.Output->Scale;
    const int32_t width = layer.Width * scale, height = layer.Height * scale;
    if (!layer.Buffers.empty() && layer.Buffers.front()->Width == width && layer.Buffers.front()->Height == height &&
        layer.Scale == scale)
        return; // showing it already
    layer.RetireBuffers();
    // A new buffer is all zeros: black in XRGB.
    TBuffer* buffer = FreeBuffer(layer, width, height);
    if (!buffer)
        return;
    buffer->Missed = QRegion();
    Commit(layer, *buffer, QRegion(0, 0, width, height));
}

void TLayerShow::TState::FlushShow(TLayer& layer)
{
    if (!Show->FShow || !layer.Configured || Show->Closing())
        return;
    TBitmap& frame = Show->FShow->Frame();
    const int32_t scale = layer.Output->Scale;
    // A frame of another size than the surface's waits for its resize.
    if (frame.Width() != layer.Width * scale || frame.Height() != layer.Height * scale)
        return;
    if (!layer.Buffers.empty() && (layer.Buffers.front()->Width != frame.Width() ||
                                   layer.Buffers.front()->Height != frame.Height() || layer.Scale != scale)) {
        layer.RetireBuffers();
        layer.Damage = QRegion(0, 0, frame.Width(), frame.Height());
    }
    if (layer.Damage.isEmpty())
        return;
    TBuffer* buffer = FreeBuffer(layer, frame.Width(), frame.Height());
    if (!buffer)
        return; // all held: shown when one is released
    {
        // The drawing thread may be drawing the next step meanwhile.
        TCanvasLock lock(frame.Canvas());
        for (const QRect& r : buffer->Missed)
            for (int32_t y = r.top(); y <= r.bottom(); ++y)
                std::memcpy(buffer->Pixels + size_t(y) * size_t(buffer->Width) + r.left(), frame.ScanLine(y) + r.left(),
                            size_t(r.width()) * 4);
    }
    buffer->Missed = QRegion();
    Commit(layer, *buffer, layer.Damage);
    layer.Damage = QRegion();
}

void TLayerShow::TState::Commit(TLayer& layer, TBuffer& buffer, const QRegion& damage)
{
    const int32_t scale = layer.Output->Scale;
    const uint32_t version = wl_surface_get_version(layer.Surface);
    if (layer.Scale != scale && version >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION) {
        wl_surface_set_buffer_scale(layer.Surface, scale);
        layer.Scale = scale;
    }
    wl_surface_attach(layer.Surface, buffer.Buffer, 0, 0);
    for (const QRect& r : damage) {
        if (version >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
            wl_surface_damage_buffer(layer.Surface, r.x(), r.y(), r.width(), r.height());
        } else {
            int32_t left = r.x() / layer.Scale, top = r.y() / layer.Scale;
            wl_surface_damage(layer.Surface, left, top, (r.x() + r.width() + layer.Scale - 1) / layer.Scale - left,
                              (r.y() + r.height() + layer.Scale - 1) / layer.Scale - top);
        }
    }
    wl_surface_commit(layer.Surface);
    buffer.Held = true;
    Show->Flush();
}

TBuffer* TLayerShow::TState::FreeBuffer(TLayer& layer, int32_t width, int32_t height)
{
    for (auto& buffer : layer.Buffers)
        if (!buffer->Held)
            return buffer.get();
    // Two take turns while the compositor reads the last one shown; a third
    // when it holds both.
    if (layer.Buffers.size() >= 3)
        return nullptr;
    std::unique_ptr<TBuffer> buffer = NewBuffer(layer, width, height);
    if (!buffer)
        return nullptr;
    layer.Buffers.push_back(std::move(buffer));
    return layer.Buffers.back().get();
}

std::unique_ptr<TBuffer> TLayerShow::TState::NewBuffer(TLayer& layer, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    auto buffer = std::make_unique<TBuffer>();
    buffer->Layer = &layer;
    buffer->Width = width;
    buffer->Height = height;
    buffer->Bytes = size_t(width) * size_t(height) * 4;
    TFileDescriptor fd(memfd_create("lumenfold-frame", MFD_CLOEXEC));
    if (!fd.Valid() || ftruncate(fd.Get(), off_t(buffer->Bytes)) != 0)
        return nullptr;
    void* pixels = mmap(nullptr, buffer->Bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd.Get(), 0);
    if (pixels == MAP_FAILED)
        return nullptr;
    buffer->Pixels = static_cast<uint32_t*>(pixels);
    wl_shm_pool* pool = wl_shm_create_pool(Shm, fd.Get(), int32_t(buffer->Bytes));
    buffer->Buffer = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps what it needs of the pool.
    wl_shm_pool_destroy(pool);
    static const wl_buffer_listener listener = {.release = [](void* data, wl_buffer*) {
        auto* released = static_cast<TBuffer*>(data);
        released->Layer->Owner->Released(*released);
    }};
    wl_buffer_add_listener(buffer->Buffer, &listener, buffer.get());
    buffer->Missed = QRegion(0, 0, width, height);
    return buffer;
}

void TLayerShow::TState::Released(TBuffer& buffer)
{
    buffer.Held = false;
    TLayer& layer = *buffer.Layer;
    if (std::erase_if(layer.Retired, [&buffer](const auto& retired) { return retired.get() == &buffer; }))
        return;
    // A change that found every buffer held.
    if (layer.Shows && !layer.Damage.isEmpty())
        FlushShow(layer);
}

// ---- The show ----------------------------------------------------------------

TLayerShow::TLayerShow() : FState(std::make_unique<TState>())
{
    FState->Show = this;
    FState->Display = wl_display_connect(nullptr);
    if (!FState->Display)
        return;
    FState->Xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    FState->Registry = wl_display_get_registry(FState->Display);
    wl_registry_add_listener(FState->Registry, &RegistryListener, FState.get());
    wl_display_roundtrip(FState->Display); // the globals
    wl_display_roundtrip(FState->Display); // the outputs' places and the seats' devices
}

TLayerShow::~TLayerShow()
{
    FShow.reset(); // its pacing thread stopped while the surfaces are there
    FState.reset();
}

bool TLayerShow::Available() const
{
    return FState->Display && FState->Compositor && FState->Shm && FState->LayerShell &&
           wl_display_get_error(FState->Display) == 0;
}

void TLayerShow::Play(const std::string& albumFile, const TShowSettings& settings)
{
    TState& state = *FState;
    state.Mapping = true;
    for (const auto& output : state.Outputs)
        if (output->Known)
            state.MakeLayer(*output);
    state.ChooseShowLayer();
    // The sizes: nothing is on the screen before the show is made, so that
    // an album's error shows in a box no surface of ours hides.
    for (int round = 0; round < 2 && !(state.ShowLayer() && state.ShowLayer()->Configured); ++round)
        if (wl_display_roundtrip(state.Display) < 0)
            break;
    if (wl_display_get_error(state.Display) != 0)
        throw std::runtime_error("The Wayland compositor closed the connection");
    if (!state.ShowLayer() || !state.ShowLayer()->Configured)
        throw std::runtime_error("The Wayland compositor has no output to show the show on");

    FShow = std::make_unique<TShow>(*this, albumFile, settings, true);
    FShow->OnCannotGoOn = EndOnFatalError;
    state.ReadNotifier = new QSocketNotifier(wl_display_get_fd(state.Display), QSocketNotifier::Read);
    connect(state.ReadNotifier, &QSocketNotifier::activated, this, [this] { Dispatch(); });
    if (!FShow->Valid()) {
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return;
    }
    // Errors from now on go to stderr: a box would open under the show's
    // surfaces, out of sight, and wait there.
    CloseErrorBoxes();
    state.Playing = true;
    for (const auto& output : state.Outputs)
        if (output->Layer && output->Layer->Configured && !output->Layer->Shows)
            state.ShowBlack(*output->Layer);
    RunHandler([this] {
        FShow->Paint();
        FShow->Start();
    });
    // Photo 0 goes on the screen now, not after the event loop's first round.
    if (!FShow->Ending())
        FShow->PresentNow();
    // Events read by the round trips wait for no signal of the socket.
    Dispatch();
}

void TLayerShow::Configured(int32_t width, int32_t height, int32_t scale)
{
    const int32_t w = width * scale, h = height * scale;
    if (!FShow) {
        FWidth = w;
        FHeight = h;
        return;
    }
    if (Closing())
        return;
    if (w != FWidth || h != FHeight) {
        FWidth = w;
        FHeight = h;
        FShow->Resize(w, h); // shows the current picture over all of it
        return;
    }
    // The same size on a surface that shows nothing yet (the show moved).
    if (TLayer* layer = FState->ShowLayer()) {
        layer->Damage = QRegion(0, 0, w, h);
        for (auto& buffer : layer->Buffers)
            buffer->Missed = layer->Damage;
        FState->FlushShow(*layer);
    }
}

void TLayerShow::Present(TBitmap& frame, const TRect& changed)
{
    TLayer* layer = FState->ShowLayer();
    if (!layer || Closing())
        return;
    QRect area = QRect(changed.Left, changed.Top, changed.Width(), changed.Height()) &
                 QRect(0, 0, frame.Width(), frame.Height());
    if (area.isEmpty())
        return;
    for (auto& buffer : layer->Buffers)
        buffer->Missed += area;
    layer->Damage += area;
    FState->FlushShow(*layer);
}

void TLayerShow::PointerAt(int32_t x, int32_t y)
{
    if (FState->PointerRule.Moved(x, y))
        EndShow();
}

void TLayerShow::KeyPressed() { EndShow(); }

void TLayerShow::EndShow()
{
    if (FShow)
        FShow->End();
    // Off the screen at once.
    FState->Mapping = false;
    for (const auto& output : FState->Outputs)
        output->Layer.reset();
    Flush();
    QCoreApplication::quit();
}

void TLayerShow::Dispatch()
{
    wl_display* display = FState->Display;
    if (wl_display_prepare_read(display) == 0) {
        // The socket said it has something; a read that finds nothing is no error.
        if (wl_display_read_events(display) < 0 && errno != EAGAIN)
            return Broken(std::strerror(errno));
    }
    if (wl_display_dispatch_pending(display) < 0)
        return Broken(std::strerror(wl_display_get_error(display)));
    Flush();
}

void TLayerShow::Flush()
{
    wl_display* display = FState->Display;
    if (wl_display_flush(display) >= 0) {
        if (FState->WriteNotifier)
            FState->WriteNotifier->setEnabled(false);
        return;
    }
    if (errno != EAGAIN)
        return Broken(std::strerror(errno));
    // The socket is full: the rest goes when the compositor has read.
    if (!FState->WriteNotifier) {
        FState->WriteNotifier = new QSocketNotifier(wl_display_get_fd(display), QSocketNotifier::Write);
        connect(FState->WriteNotifier, &QSocketNotifier::activated, this, [this] { Flush(); });
    }
    FState->WriteNotifier->setEnabled(true);
}

void TLayerShow::Broken(const char* why)
{
    if (FExitCode != 0)
        return;
    std::fprintf(stderr, "lumenfold: the Wayland compositor closed the connection (%s)\n", why);
    FExitCode = 1;
    if (FState->ReadNotifier)
        FState->ReadNotifier->setEnabled(false);
    if (FShow)
        FShow->End();
    QCoreApplication::quit();
}

} // namespace lf
