// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/Outputs.h"

#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandProxies.h"

namespace lf {

// The events of a version-3 output; later ones never come.
struct TOutputListener {
    // Only the position is kept. The owner is not told here, as a scale may follow in the same
    // batch.
    static void Geometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*,
                         const char*, int32_t)
    {
        auto* output = static_cast<TOutput*>(data);
        output->FX = x;
        output->FY = y;
    }
    static void Scale(void* data, wl_output*, int32_t factor)
    {
        // A factor of 0 or less becomes 1.
        static_cast<TOutput*>(data)->FScale = std::max(1, factor);
    }
    static void Done(void* data, wl_output*)
    {
        auto* output = static_cast<TOutput*>(data);
        // Set before the call, so that the owner sees the output as known. Done ends a batch, so
        // several changes reach the owner as one.
        output->FKnown = true;
        output->FOwner.FEvents.OutputDone(*output);
    }
    static const wl_output_listener Listener;
};

// Handlers start out null and those for events newer than version 3 stay so. The mode event does
// come and needs its empty handler: libwayland aborts on an event whose handler is null.
const wl_output_listener TOutputListener::Listener = [] {
    wl_output_listener listener{};
    listener.geometry = Geometry;
    listener.mode = [](void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {};
    listener.done = Done;
    listener.scale = Scale;
    return listener;
}();

TOutput::TOutput(TOutputs& owner, wl_registry* registry, uint32_t name, uint32_t version)
    : FOwner(owner), FName(name),
      FProxy(BindGlobal<wl_output>(registry, name, wl_output_interface, version, WL_OUTPUT_RELEASE_SINCE_VERSION)),
      // Before version 2 nothing more is told.
      FKnown(version < WL_OUTPUT_DONE_SINCE_VERSION)
{
    wl_output_add_listener(FProxy, &TOutputListener::Listener, this);
}

TOutput::~TOutput() { DropProxy(FProxy); }

void TOutputs::Add(wl_registry* registry, uint32_t name, uint32_t version)
{
    // Plain new, since the constructor is private and make_unique is no friend of TOutput.
    FOutputs.push_back(std::unique_ptr<TOutput>(new TOutput(*this, registry, name, version)));
    if (TOutput& added = *FOutputs.back(); added.Known())
        FEvents.OutputDone(added);
}

bool TOutputs::Remove(uint32_t name)
{
    auto it =
        std::find_if(FOutputs.begin(), FOutputs.end(), [name](const auto& output) { return output->Name() == name; });
    if (it == FOutputs.end())
        return false;
    // Told before the erase, while the proxy still lives. The iterator is used again afterwards,
    // so OutputRemoved must not add or remove outputs.
    FEvents.OutputRemoved(**it);
    FOutputs.erase(it);
    return true;
}

} // namespace lf
