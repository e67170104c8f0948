// SPDX-License-Identifier: GPL-3.0-or-later
// The keys the system keeps for itself (Alt and AltGr, and any key while
// Alt is held), told from real keymaps that xkbcommon compiles from names.
#include "platform/core/FileDescriptor.h"
#include "platform/wayland/Keymap.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>

using namespace lf;

namespace {

class WaylandKeymap : public ::testing::Test {
protected:
    // The keymap that is not one says so quietly.
    WaylandKeymap() { xkb_context_set_log_level(Context, XKB_LOG_LEVEL_CRITICAL); }
    ~WaylandKeymap() override { xkb_context_unref(Context); }
    xkb_keymap* Compile(const char* layout)
    {
        xkb_rule_names names{};
        names.layout = layout;
        return xkb_keymap_new_from_names(Context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    }
    // Alt held, in Keymap's modifier mask.
    static uint32_t Alt(xkb_keymap* keymap) { return 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_ALT); }

    xkb_context* Context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
};

struct TKeyCase {
    const char* Layout; // null: no keymap
    bool AltHeld;
    uint32_t Key;
    bool System;
};

} // namespace

TEST_F(WaylandKeymap, TellsTheSystemsKeysFromTheOthers)
{
    const TKeyCase cases[] = {
        {"us", false, KEY_LEFTALT, true},    {"us", false, KEY_RIGHTALT, true},    {"us", false, KEY_A, false},
        {"us", false, KEY_ESC, false},       {"us", false, KEY_LEFTCTRL, false},   {"us", true, KEY_TAB, true},
        {"us", true, KEY_A, true},           {"de", false, KEY_RIGHTALT, true},    {"de", false, KEY_Z, false},
        {nullptr, false, KEY_LEFTALT, true}, {nullptr, false, KEY_RIGHTALT, true}, {nullptr, false, KEY_A, false},
    };
    for (const TKeyCase& c : cases) {
        TKeymap keys;
        if (c.Layout) {
            xkb_keymap* keymap = Compile(c.Layout);
            ASSERT_NE(keymap, nullptr) << c.Layout;
            const uint32_t held = c.AltHeld ? Alt(keymap) : 0;
            keys.Use(keymap);
            keys.Modifiers(held, 0, 0, 0);
        }
        // The system keeps Alt, and every key pressed while Alt is held.
        EXPECT_EQ(keys.IsAlt(c.Key) || keys.AltHeld(), c.System)
            << (c.Layout ? c.Layout : "no keymap") << (c.AltHeld ? " with Alt held" : "") << ", key " << c.Key;
    }
}

// The compositor's keymap comes as a file: loaded when it is a keymap, and
// none (Alt by its codes) when it is not.
TEST_F(WaylandKeymap, LoadsTheCompositorsKeymapFromItsFile)
{
    xkb_keymap* us = Compile("us");
    char* text = xkb_keymap_get_as_string(us, XKB_KEYMAP_FORMAT_TEXT_V1);
    const std::string keymap(text);
    std::free(text);
    const uint32_t alt = Alt(us);
    xkb_keymap_unref(us);
    auto file = [](const std::string& content) {
        int fd = memfd_create("keymap", MFD_CLOEXEC);
        EXPECT_EQ(write(fd, content.c_str(), content.size() + 1), ssize_t(content.size() + 1));
        return fd;
    };
    struct {
        const char* Name;
        std::string Content;
        uint32_t Format;
        bool Loaded;
    } cases[] = {
        {"a keymap", keymap, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, true},
        {"no format", keymap, WL_KEYBOARD_KEYMAP_FORMAT_NO_KEYMAP, false},
        {"not a keymap", "xkb_keymap { nonsense", WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, false},
    };
    for (const auto& c : cases) {
        TKeymap keys;
        keys.Load(Context, c.Format, file(c.Content), uint32_t(c.Content.size() + 1));
        EXPECT_EQ(keys.Loaded(), c.Loaded) << c.Name;
        keys.Modifiers(alt, 0, 0, 0);
        // With the keymap, A while Alt is held is the system's; without, A is A.
        EXPECT_FALSE(keys.IsAlt(KEY_A)) << c.Name;
        EXPECT_EQ(keys.AltHeld(), c.Loaded) << c.Name;
    }
}
