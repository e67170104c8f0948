// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/media/MediaControl.h"
#include "tests/music/MusicFixtures.h"
#include "tests/support/ScopedEnv.h"
#include "albumkit/Music.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace lf;
using namespace lf::test;

// An album's music is stored under its extension, and the player picks the
// device by that extension: every one the packer takes must be one the
// player opens. Each file holds a short tune the device can read: MIDI where
// the packer takes MIDI, else a WAV (the sampled device tells the format by
// the bytes, not by the name).
TEST(PackMusic, ThePlayerOpensEveryExtensionThePackerTakes)
{
    TScopedEnv driver("SDL_AUDIODRIVER", "dummy"); // in time, never on a sound card
    TTempFolder folder;
    for (const std::string& ext : pack::MusicExtensions()) {
        const std::string path = folder.File("tune" + ext);
        WriteBytes(path, MidiBytes({{60, 240}}));
        bool midi = true;
        try {
            pack::CheckMusic(path, ext);
        } catch (const std::exception&) {
            midi = false;
            WriteBytes(path, WavBytes(0.1));
        }
        MCI_OPEN_PARMS parms{};
        parms.lpstrElementName = path.c_str();
        EXPECT_EQ(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT, &parms), 0u) << ext << (midi ? " (MIDI)" : " (WAV)");
        MCI_GENERIC_PARMS close{};
        if (parms.wDeviceID)
            mciSendCommandA(parms.wDeviceID, MCI_CLOSE, 0, &close);
    }
}
