// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A compositor in the test's own process, for the Wayland client units:
// libwayland's server end of a socket pair, with the globals a test asks
// for (outputs, seats, wl_compositor's bare surfaces, shared memory) and
// the events it makes them send. It serves its client only while the test
// waits on it (Serving), on a thread of its own; in between, the test
// changes it and reads what it was asked. No server type shows here, so a
// test speaks libwayland's client side alone.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace lf::test {

class TFakeCompositor {
public:
    TFakeCompositor();
    ~TFakeCompositor();
    TFakeCompositor(const TFakeCompositor&) = delete;
    TFakeCompositor& operator=(const TFakeCompositor&) = delete;

    // The client's end of the socket, as $WAYLAND_SOCKET takes it (once).
    std::string ClientSocket();
    // Runs Work (a client's blocking round trip, say) while the compositor
    // answers the client.
    void Serving(const std::function<void()>& work);

    // Globals: each returns its handle for the calls below.
    int AddOutput(uint32_t version, int32_t x, int32_t y, int32_t scale);
    int AddSeat(uint32_t capabilities);
    void AddSurfaces(); // wl_compositor, whose surfaces do nothing
    void RemoveGlobal(int handle);

    // Every client object of an output sends its scale and done anew.
    void Rescale(int output, int32_t scale);
    // The seat's capabilities change.
    void SetCapabilities(int seat, uint32_t capabilities);
    // Input, to every device of the kind: a key pressed and released (in
    // evdev's codes), the modifiers held (HeldModifier's masks, from the us
    // layout the keyboards are given), the pointer over a client's surface.
    void Key(uint32_t key);
    void Modifiers(uint32_t depressed);
    uint32_t HeldModifier(const char* name) const;
    void Enter(uint32_t surfaceId, double x, double y);
    void Motion(double x, double y);
    void Leave(uint32_t surfaceId);
    // How many times a pointer hid the cursor for the last enter.
    int CursorsHidden() const;
    // The client's pointers and keyboards there are now.
    int Pointers() const;
    int Keyboards() const;

    // The client's buffer of that protocol id: released; whether it is
    // there; its first pixel as the compositor reads it.
    void ReleaseBuffer(uint32_t id);
    bool HasBuffer(uint32_t id) const;
    uint32_t FirstPixel(uint32_t id) const;

    struct TState;

private:
    std::unique_ptr<TState> FState;
};

} // namespace lf::test
