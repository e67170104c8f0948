// SPDX-License-Identifier: GPL-3.0-or-later
// lumenfold-kwin-key CODE: presses and releases evdev key CODE on KWin's
// seat through its fake-input interface (offered to any client when KWin
// runs with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1, as the tests start it).
#include "fake-input-client.h"

#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Binds the compositor's fake-input global and sends one key press and release through it; the
// exit status tells whether that worked. The registry listener fills FakeInput during the first
// roundtrip in main, so the pointer must not be used before that roundtrip returns. A second
// roundtrip delivers the requests before the connection is closed.
org_kde_kwin_fake_input* FakeInput = nullptr;

const wl_registry_listener Registry = {
    .global =
        [](void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
            // Binding a higher version than the one advertised is a protocol error, so an offer
            // below 4 is passed over; FakeInput then stays null and main reports it.
            if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
                FakeInput = static_cast<org_kde_kwin_fake_input*>(
                    wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
        },
    .global_remove = [](void*, wl_registry*, uint32_t) {},
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: lumenfold-kwin-key CODE\n");
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::perror("lumenfold-kwin-key: no compositor");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &Registry, nullptr);
    wl_display_roundtrip(display);
    if (!FakeInput) {
        std::fprintf(stderr, "lumenfold-kwin-key: the compositor offers no org_kde_kwin_fake_input version 4\n");
        return 1;
    }
    const auto code = uint32_t(std::strtoul(argv[1], nullptr, 10));
    org_kde_kwin_fake_input_authenticate(FakeInput, "lumenfold tests", "a key press for the idle service");
    org_kde_kwin_fake_input_keyboard_key(FakeInput, code, WL_KEYBOARD_KEY_STATE_PRESSED);
    org_kde_kwin_fake_input_keyboard_key(FakeInput, code, WL_KEYBOARD_KEY_STATE_RELEASED);
    // Requests are merely buffered until flushed. The roundtrip sends them and waits for the
    // compositor to work through them; a negative result means the connection failed.
    const bool sent = wl_display_roundtrip(display) >= 0;
    wl_display_disconnect(display);
    return sent ? 0 : 1;
}
