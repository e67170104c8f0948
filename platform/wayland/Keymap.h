// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A keyboard's keymap and the state of its modifiers, through xkbcommon:
// what tells the keys the system keeps for itself (Alt) from the others.
// Key codes are evdev's, as the compositor sends them.
#include <cstdint>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace lf {

class TKeymap {
public:
    // No keymap yet: Alt is told by its evdev codes alone.
    TKeymap() = default;
    ~TKeymap();
    TKeymap(const TKeymap&) = delete;
    TKeymap& operator=(const TKeymap&) = delete;

    // The compositor's keymap: Size bytes of Fd (closed here) in Format (a
    // wl_keyboard keymap format), compiled in Context. A keymap that cannot
    // be read or compiled leaves none.
    void Load(xkb_context* context, uint32_t format, int fd, uint32_t size);
    // Takes Keymap (null: none) with its modifiers all up.
    void Use(xkb_keymap* keymap);
    bool Loaded() const { return FKeymap; }

    // The modifiers as the compositor reports them.
    void Modifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group);
    // Whether Key (evdev's code) is Alt or AltGr, and whether Alt is held
    // as it is pressed: the facts the show's key rule needs.
    bool IsAlt(uint32_t key) const;
    bool AltHeld() const;

private:
    xkb_keymap* FKeymap = nullptr;
    xkb_state* FKeys = nullptr;
};

} // namespace lf
