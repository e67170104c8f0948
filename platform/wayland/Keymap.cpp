// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/Keymap.h"

#include "platform/core/FileDescriptor.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>

namespace lf {

// Owns a compiled keymap and the modifier state made from it, and tells from them whether a key is
// Alt and whether Alt is held. Load compiles the compositor's text and passes the result, or null,
// to Use, which releases the old pair before taking the new one. Without a state, modifier reports
// are dropped.
TKeymap::~TKeymap() { Use(nullptr); }

void TKeymap::Load(xkb_context* context, uint32_t format, int fd, uint32_t size)
{
    TFileDescriptor owned(fd);
    xkb_keymap* keymap = nullptr;
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0 && context) {
        void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (text != MAP_FAILED) {
            // strnlen stops at a terminating zero, or at size when the text has none.
            keymap = xkb_keymap_new_from_buffer(context, static_cast<const char*>(text),
                                                strnlen(static_cast<const char*>(text), size),
                                                XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
            munmap(text, size);
        }
    }
    Use(keymap);
}

void TKeymap::Use(xkb_keymap* keymap)
{
    if (FKeys)
        xkb_state_unref(FKeys);
    if (FKeymap)
        xkb_keymap_unref(FKeymap);
    // Takes over the caller's reference, which the next Use or the destructor gives up.
    FKeymap = keymap;
    FKeys = keymap ? xkb_state_new(keymap) : nullptr;
}

void TKeymap::Modifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group)
{
    if (FKeys)
        xkb_state_update_mask(FKeys, depressed, latched, locked, 0, 0, group);
}

bool TKeymap::IsAlt(uint32_t key) const
{
    if (!FKeys)
        return key == KEY_LEFTALT || key == KEY_RIGHTALT;
    // KEY_LEFTALT, 56 in evdev, is looked up as 64.
    xkb_keysym_t sym = xkb_state_key_get_one_sym(FKeys, key + 8); // evdev to XKB codes
    return sym == XKB_KEY_Alt_L || sym == XKB_KEY_Alt_R || sym == XKB_KEY_ISO_Level3_Shift;
}

bool TKeymap::AltHeld() const
{
    // A keymap without this modifier gives -1, which counts as not held.
    return FKeys && xkb_state_mod_name_is_active(FKeys, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) > 0;
}

} // namespace lf
