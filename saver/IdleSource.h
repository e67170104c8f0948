// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the idle service hears that the user has been idle for the idle
// time, and that they came back: what the session offers, one source each
// (the compositor's Wayland protocols, Mutter's D-Bus monitor, the X
// server's counter). A source only reports; the service decides.
#include <cstdint>
#include <functional>
#include <string>

namespace lf {

class TIdleSource {
public:
    virtual ~TIdleSource() = default;
    // The interface it speaks, as a person would look it up
    // ("ext_idle_notifier_v1", "org.gnome.Mutter.IdleMonitor", ...).
    virtual std::string Name() const = 0;
    // Report OnIdle once the user has been idle for Seconds, from now on;
    // a second call replaces the first.
    virtual void Watch(int32_t seconds) = 0;
    // Count the idle time anew from now, as if the user had just come back
    // (after an inhibitor went): OnIdle once the whole idle time has passed
    // again without input.
    virtual void Restart() = 0;
    // Whether a show runs now: a source that has to look for input (the X
    // server's counter) looks closely while one does, rarely otherwise.
    virtual void ShowRunning(bool /*running*/) {}

    // Idle for the idle time; then Active at the first input after it.
    std::function<void()> OnIdle, OnActive;
    // The source is gone for good (the compositor or X server ended): Why.
    std::function<void(const std::string& why)> OnLost;
};

} // namespace lf
