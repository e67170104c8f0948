// SPDX-License-Identifier: GPL-3.0-or-later
#include "surfaces/wayland/LayerShow.h"

#include "platform/qt/ErrorBox.h"
#include "platform/raster/Bitmap.h"
#include "platform/raster/Canvas.h"
#include "platform/wayland/BufferPool.h"
#include "platform/wayland/LayerSurface.h"
#include "platform/wayland/Outputs.h"
#include "platform/wayland/Seats.h"
#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandProxies.h"
#include "show/ShowGroup.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace lf {

namespace {

struct TLayer;

// Another output's show where the album asks for every screen: silent, in
// the first show's group, its input the first show's.
class TLayerMember final : public TShowHost {
public:
    TLayerMember(TLayerShow::TState& owner, TLayer& layer) : FOwner(owner), FLayer(layer) {}
    ~TLayerMember() override { DropShow(); } // before the layer's buffers go
    using TShowHost::MakeShow;
    using TShowHost::StartShow;
    int32_t SurfaceWidth() const override { return FWidth; }
    int32_t SurfaceHeight() const override { return FHeight; }
    void SetSize(int32_t width, int32_t height)
    {
        FWidth = width;
        FHeight = height;
    }

protected:
    void PresentArea(TBitmap& frame, const TRegion& area) override;

private:
    TLayerShow::TState& FOwner;
    TLayer& FLayer;
    int32_t FWidth = 0, FHeight = 0;
};

// Our surface on one output's overlay layer: the show's, another show's
// (every screen), or black.
struct TLayer final : TLayerSurfaceEvents {
    TLayer(TLayerShow::TState& owner, TOutput& output);
    void LayerConfigured() override;
    void LayerClosed() override;

    TLayerShow::TState& Owner;
    TOutput& Output;
    TLayerSurface Surface;
    TBufferPool Buffers;
    bool Shows = false;
    // What changed since the last commit (a show's surface).
    TDamage Damage;
    // Its own show, where every screen plays one; goes first.
    std::unique_ptr<TLayerMember> Member;
};

// Buffer brought up to date with Frame where it missed a change.
void CopyMissed(TBitmap& frame, TShmBuffer& buffer)
{
    {
        // The drawing thread may be drawing the next step meanwhile.
        TCanvasLock lock(frame.Canvas());
        buffer.Missed.ForEach([&](const TRect& r) {
            for (int32_t y = r.Top; y < r.Bottom; ++y)
                std::memcpy(buffer.Pixels() + size_t(y) * size_t(buffer.Width()) + r.Left, frame.ScanLine(y) + r.Left,
                            size_t(r.Width()) * 4);
        });
    }
    buffer.Missed.Clear();
}

} // namespace

struct TLayerShow::TState final : TWaylandGlobals, TOutputEvents, TSeatEvents {
    explicit TState(TLayerShow& show) : Show(show) {}

    TLayerShow& Show;
    TWaylandConnection Connection;
    TProxy<wl_compositor> Compositor;
    TProxy<wl_shm> Shm;
    std::unique_ptr<TLayerShell> LayerShell;
    TSeats Seats{*this, TSeatDevices::PointerAndKeyboard};
    TOutputs Outputs{*this};
    // Where the album asks for every screen: the shows' group (it outlives
    // the layers' shows), and what the other outputs' shows play.
    std::unique_ptr<TShowGroup> Group;
    std::string AlbumFile;
    TShowSettings Settings;
    // Those of the outputs that have a surface of ours.
    std::vector<std::unique_ptr<TLayer>> Layers;
    // Outputs get their surfaces (Play has begun).
    bool Mapping = false;
    // Covers may show black (the show is made: an error before it shows in
    // a box that no surface of ours would hide).
    bool Playing = false;
    std::unique_ptr<QSocketNotifier> ReadNotifier, WriteNotifier;

    void Global(wl_registry* registry, uint32_t name, const char* interface, uint32_t version) override;
    void GlobalRemove(uint32_t name) override;
    void OutputDone(TOutput& output) override;
    void OutputRemoved(TOutput& output) override;
    bool Ours(wl_surface* surface) override { return LayerOf(surface); }
    void PointerAt(wl_surface* surface, double x, double y) override;
    void KeyPressed(const TSeatKey& key) override { Show.KeyPressed({key.Alt, key.AltHeld}); }

    TLayer* ShowLayer() const;
    TLayer* LayerOf(wl_surface* surface) const;
    std::vector<std::unique_ptr<TLayer>>::iterator LayerOn(const TOutput& output);
    void MakeLayer(TOutput& output) { Layers.push_back(std::make_unique<TLayer>(*this, output)); }
    // The show goes to the first output with a surface when none shows it.
    void ChooseShowLayer();
    void LayerConfigured(TLayer& layer);
    void LayerClosed(TLayer& layer);
    void ShowBlack(TLayer& layer);
    // Every screen: the layer's own show made at its size, or fitted to it.
    void PlayOwnShow(TLayer& layer);
    // The show a layer shows (null: none, or black).
    TShowHost* HostOf(TLayer& layer) { return layer.Shows ? static_cast<TShowHost*>(&Show) : layer.Member.get(); }
    // A show's surface: what changed in the frame since its last commit.
    void FlushShow(TLayer& layer);
    void Commit(TLayer& layer, TShmBuffer& buffer, const TDamage& damage);
    // A change that found every buffer held.
    void Released(TLayer& layer)
    {
        if (HostOf(layer) && !layer.Damage.Empty())
            FlushShow(layer);
    }
};

namespace {

TLayer::TLayer(TLayerShow::TState& owner, TOutput& output)
    : Owner(owner), Output(output), Surface(owner.Compositor.get(), *owner.LayerShell, output.Proxy(), *this),
      Buffers(owner.Shm.get())
{
    Buffers.OnReleased = [this] { Owner.Released(*this); };
}

void TLayer::LayerConfigured() { Owner.LayerConfigured(*this); }
void TLayer::LayerClosed() { Owner.LayerClosed(*this); }

// The damage is exactly the area: what the buffers copy, and what the
// compositor is told changed.
void PresentOn(TLayerShow::TState& owner, TLayer& layer, const TRegion& area)
{
    std::vector<TRect> rects;
    area.ForEachPiece([&rects](const TRect& r) { rects.push_back(r); });
    TDamage changed;
    changed.Add(rects);
    layer.Buffers.Miss(changed);
    layer.Damage.Add(changed);
    owner.FlushShow(layer);
}

void TLayerMember::PresentArea(TBitmap&, const TRegion& area)
{
    if (!Closing())
        PresentOn(FOwner, FLayer, area);
}

} // namespace

// ---- The compositor's globals ------------------------------------------------

void TLayerShow::TState::Global(wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    if (IsInterface(interface, wl_compositor_interface) && !Compositor) {
        // Version 4: damage in buffer pixels; 3: buffer scale.
        Compositor.reset(BindGlobal<wl_compositor>(registry, name, wl_compositor_interface, version, 4));
    } else if (IsInterface(interface, wl_shm_interface) && !Shm) {
        Shm.reset(BindGlobal<wl_shm>(registry, name, wl_shm_interface, version, 1));
    } else if (TLayerShell::IsInterface(interface) && !LayerShell) {
        LayerShell = std::make_unique<TLayerShell>(registry, name, version);
    } else if (IsInterface(interface, wl_seat_interface)) {
        Seats.Add(registry, name, version);
    } else if (IsInterface(interface, wl_output_interface)) {
        Outputs.Add(registry, name, version);
    }
}

void TLayerShow::TState::GlobalRemove(uint32_t name)
{
    if (!Seats.Remove(name))
        Outputs.Remove(name);
}

void TLayerShow::TState::OutputDone(TOutput& output)
{
    if (!Mapping)
        return;
    auto layer = LayerOn(output);
    if (layer == Layers.end()) {
        MakeLayer(output);
        ChooseShowLayer();
    } else if ((*layer)->Surface.Configured() && (*layer)->Surface.BufferScale() != output.Scale()) {
        LayerConfigured(**layer); // the same size at another scale
    }
}

void TLayerShow::TState::OutputRemoved(TOutput& output)
{
    auto layer = LayerOn(output);
    if (layer == Layers.end())
        return;
    const bool showed = (*layer)->Shows;
    Layers.erase(layer);
    if (showed)
        ChooseShowLayer();
}

void TLayerShow::TState::PointerAt(wl_surface* surface, double x, double y)
{
    TLayer* layer = LayerOf(surface);
    if (!layer)
        return;
    // Desktop pixels, as the show window sees the pointer.
    Show.PointerAt(layer->Output.X() + int32_t(std::lround(x)), layer->Output.Y() + int32_t(std::lround(y)));
}

// ---- Surfaces ----------------------------------------------------------------

TLayer* TLayerShow::TState::ShowLayer() const
{
    for (const auto& layer : Layers)
        if (layer->Shows)
            return layer.get();
    return nullptr;
}

TLayer* TLayerShow::TState::LayerOf(wl_surface* surface) const
{
    for (const auto& layer : Layers)
        if (surface && layer->Surface.Surface() == surface)
            return layer.get();
    return nullptr;
}

std::vector<std::unique_ptr<TLayer>>::iterator TLayerShow::TState::LayerOn(const TOutput& output)
{
    return std::find_if(Layers.begin(), Layers.end(),
                        [&output](const auto& layer) { return &layer->Output == &output; });
}

void TLayerShow::TState::ChooseShowLayer()
{
    if (ShowLayer())
        return;
    TLayer* first = nullptr;
    for (const auto& layer : Layers)
        if (!first || layer->Output.Name() < first->Output.Name())
            first = layer.get();
    if (!first)
        return;            // no output now: the show waits for one
    first->Member.reset(); // every screen: the first show takes its place
    first->Shows = true;
    first->Buffers.Retire(); // its black, or its own show's
    if (first->Surface.Configured())
        LayerConfigured(*first);
}

void TLayerShow::TState::LayerConfigured(TLayer& layer)
{
    if (layer.Shows)
        Show.Configured(layer.Surface.Width(), layer.Surface.Height(), layer.Output.Scale());
    else if (Playing && Group)
        PlayOwnShow(layer);
    else if (Playing)
        ShowBlack(layer);
}

void TLayerShow::TState::PlayOwnShow(TLayer& layer)
{
    const int32_t scale = layer.Output.Scale();
    const int32_t w = layer.Surface.Width() * scale, h = layer.Surface.Height() * scale;
    if (!layer.Member) {
        layer.Buffers.Retire(); // a black one
        layer.Member = std::make_unique<TLayerMember>(*this, layer);
        layer.Member->SetSize(w, h);
        layer.Member->MakeShow(AlbumFile, Settings, TShowMusic::Silent);
        layer.Member->Show()->JoinGroup(*Group);
        layer.Member->StartShow();
        return;
    }
    if (layer.Member->Closing())
        return;
    if (w != layer.Member->SurfaceWidth() || h != layer.Member->SurfaceHeight()) {
        layer.Member->SetSize(w, h);
        layer.Member->Show()->Resize(w, h);
        return;
    }
    // The same size at another scale: all of it again.
    layer.Damage = TDamage({0, 0, w, h});
    layer.Buffers.Miss({0, 0, w, h});
    FlushShow(layer);
}

void TLayerShow::TState::LayerClosed(TLayer& layer)
{
    // The compositor took it away (its output is going): the show moves on.
    const bool showed = layer.Shows;
    Layers.erase(LayerOn(layer.Output));
    if (showed)
        ChooseShowLayer();
}

void TLayerShow::TState::ShowBlack(TLayer& layer)
{
    const int32_t scale = layer.Output.Scale();
    const int32_t width = layer.Surface.Width() * scale, height = layer.Surface.Height() * scale;
    if (layer.Buffers.OfSize(width, height) && layer.Surface.BufferScale() == scale)
        return; // showing it already
    layer.Buffers.Retire();
    // A new buffer is all zeros: black in XRGB.
    TShmBuffer* buffer = layer.Buffers.FreeBuffer(width, height);
    if (!buffer)
        return;
    buffer->Missed.Clear();
    Commit(layer, *buffer, TDamage({0, 0, width, height}));
}

void TLayerShow::TState::FlushShow(TLayer& layer)
{
    TShowHost* host = HostOf(layer);
    if (!host || !host->Show() || !layer.Surface.Configured() || host->Closing())
        return;
    TBitmap& frame = host->Show()->Frame();
    const int32_t scale = layer.Output.Scale();
    // A frame of another size than the surface's waits for its resize.
    if (frame.Width() != layer.Surface.Width() * scale || frame.Height() != layer.Surface.Height() * scale)
        return;
    if (!layer.Buffers.Empty() &&
        (!layer.Buffers.OfSize(frame.Width(), frame.Height()) || layer.Surface.BufferScale() != scale)) {
        layer.Buffers.Retire();
        layer.Damage = TDamage({0, 0, frame.Width(), frame.Height()});
    }
    if (layer.Damage.Empty())
        return;
    TShmBuffer* buffer = layer.Buffers.FreeBuffer(frame.Width(), frame.Height());
    if (!buffer)
        return; // all held: shown when one is released
    CopyMissed(frame, *buffer);
    Commit(layer, *buffer, layer.Damage);
    if (Show.OnCommitted)
        Show.OnCommitted(layer.Damage);
    layer.Damage.Clear();
}

void TLayerShow::TState::Commit(TLayer& layer, TShmBuffer& buffer, const TDamage& damage)
{
    layer.Surface.Commit(buffer, damage, layer.Output.Scale());
    Show.Flush();
}

// ---- The show ----------------------------------------------------------------

TLayerShow::TLayerShow() : FState(std::make_unique<TState>(*this))
{
    TWaylandConnection& connection = FState->Connection;
    if (!connection.Connected())
        return;
    connection.OnBroken = [this](const char* why) { Broken(why); };
    connection.Listen(*FState);
    connection.Roundtrip(); // the globals
    connection.Roundtrip(); // the outputs' places and the seats' devices
}

TLayerShow::~TLayerShow()
{
    DropShow(); // its pacing thread stopped while the surfaces are there
    FState.reset();
}

bool TLayerShow::Available() const
{
    return FState->Connection.Connected() && FState->Compositor && FState->Shm && FState->LayerShell &&
           !FState->Connection.Failed();
}

void TLayerShow::Play(const std::string& albumFile, const TShowSettings& settings)
{
    TState& state = *FState;
    state.Mapping = true;
    for (const auto& output : state.Outputs.All())
        if (output->Known())
            state.MakeLayer(*output);
    state.ChooseShowLayer();
    // The sizes: nothing is on the screen before the show is made, so that
    // an album's error shows in a box no surface of ours hides.
    for (int round = 0; round < 2 && !(state.ShowLayer() && state.ShowLayer()->Surface.Configured()); ++round)
        if (!state.Connection.Roundtrip())
            break;
    if (state.Connection.Failed())
        throw std::runtime_error("The Wayland compositor closed the connection");
    if (!state.ShowLayer() || !state.ShowLayer()->Surface.Configured())
        throw std::runtime_error("The Wayland compositor has no output to show the show on");

    MakeShow(albumFile, settings, TShowMusic::AsSettingsSay);
    if (Valid() && Show()->Browser().Presentation().EveryScreen) {
        state.Group = std::make_unique<TShowGroup>(albumFile, settings, FWidth, FHeight);
        state.AlbumFile = albumFile;
        state.Settings = settings;
        Show()->JoinGroup(*state.Group);
    }
    state.ReadNotifier = std::make_unique<QSocketNotifier>(state.Connection.Fd(), QSocketNotifier::Read);
    connect(state.ReadNotifier.get(), &QSocketNotifier::activated, this, [this] { Dispatch(); });
    if (!Valid()) {
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return;
    }
    // Errors from now on go to stderr: a box would open under the show's
    // surfaces, out of sight, and wait there.
    CloseErrorBoxes();
    state.Playing = true;
    for (const auto& layer : state.Layers)
        if (layer->Surface.Configured() && !layer->Shows)
            state.LayerConfigured(*layer); // black, or its own show
    StartShow();
    // Events read by the round trips wait for no signal of the socket.
    Dispatch();
}

void TLayerShow::Configured(int32_t width, int32_t height, int32_t scale)
{
    const int32_t w = width * scale, h = height * scale;
    if (!Show()) {
        FWidth = w;
        FHeight = h;
        return;
    }
    if (Closing())
        return;
    if (w != FWidth || h != FHeight) {
        FWidth = w;
        FHeight = h;
        Show()->Resize(w, h); // shows the current picture over all of it
        return;
    }
    // The same size on a surface that shows nothing yet (the show moved).
    if (TLayer* layer = FState->ShowLayer()) {
        layer->Damage = TDamage({0, 0, w, h});
        layer->Buffers.Miss({0, 0, w, h});
        FState->FlushShow(*layer);
    }
}

void TLayerShow::PresentArea(TBitmap&, const TRegion& area)
{
    TLayer* layer = FState->ShowLayer();
    if (layer && !Closing())
        PresentOn(*FState, *layer, area);
}

void TLayerShow::ShowEnded()
{
    // Off the screen at once.
    FState->Mapping = false;
    FState->Layers.clear();
    Flush();
    QCoreApplication::quit();
}

void TLayerShow::Dispatch()
{
    if (FState->Connection.Dispatch())
        Flush();
}

void TLayerShow::Flush()
{
    switch (FState->Connection.Flush()) {
    case TFlushResult::Sent:
        if (FState->WriteNotifier)
            FState->WriteNotifier->setEnabled(false);
        return;
    case TFlushResult::Broken:
        return;
    case TFlushResult::SocketFull:
        break;
    }
    // The socket is full: the rest goes when the compositor has read.
    if (!FState->WriteNotifier) {
        FState->WriteNotifier = std::make_unique<QSocketNotifier>(FState->Connection.Fd(), QSocketNotifier::Write);
        connect(FState->WriteNotifier.get(), &QSocketNotifier::activated, this, [this] { Flush(); });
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
    if (Show())
        Show()->End();
    QCoreApplication::quit();
}

} // namespace lf
