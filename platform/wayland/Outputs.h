// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The compositor's outputs as they come and go: each one's place on the
// desktop and its scale, known once the compositor has described it all.
#include <wayland-client.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace lf {

class TOutputs;

class TOutput {
public:
    // Its name in the registry: the lower, the earlier it came.
    uint32_t Name() const { return FName; }
    wl_output* Proxy() const { return FProxy; }
    // Its top left corner on the desktop, in logical pixels.
    int32_t X() const { return FX; }
    int32_t Y() const { return FY; }
    // Its pixels per logical pixel (1 at the least).
    int32_t Scale() const { return FScale; }
    // Its description is complete (a done event; at once for an output too
    // old to send one).
    bool Known() const { return FKnown; }

    ~TOutput();
    TOutput(const TOutput&) = delete;
    TOutput& operator=(const TOutput&) = delete;

private:
    friend class TOutputs;
    friend struct TOutputListener;
    TOutput(TOutputs& owner, wl_registry* registry, uint32_t name, uint32_t version);

    TOutputs& FOwner;
    uint32_t FName;
    wl_output* FProxy = nullptr;
    int32_t FX = 0, FY = 0;
    int32_t FScale = 1;
    bool FKnown = false;
};

// What the user of the outputs hears.
class TOutputEvents {
public:
    // Output's description is complete: the first time, or changed since.
    virtual void OutputDone(TOutput& output) = 0;
    // Output is going: it is released when this returns.
    virtual void OutputRemoved(TOutput& output) = 0;

protected:
    ~TOutputEvents() = default;
};

class TOutputs {
public:
    explicit TOutputs(TOutputEvents& events) : FEvents(events) {}

    // A wl_output global: bound and listened to.
    void Add(wl_registry* registry, uint32_t name, uint32_t version);
    // Global Name went: whether it was one of the outputs.
    bool Remove(uint32_t name);
    const std::vector<std::unique_ptr<TOutput>>& All() const { return FOutputs; }

private:
    friend struct TOutputListener;
    TOutputEvents& FEvents;
    std::vector<std::unique_ptr<TOutput>> FOutputs;
};

} // namespace lf
