// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The album's music, a MIDI tune in an endless loop. The player has no
// timer or thread of its own: it names its hidden notification window as
// the receiver of the device's completion notices, and on every message that
// window gets it looks at the device and, when a file named .mid (in any
// case) has stopped at its end, plays it again from the start. Any other
// file (WAV, OGG, MP3, FLAC, .midi, .kar) plays once: the device reports it
// stopped and the player leaves it so. The loop runs on the thread that
// created the player, from that thread's message loop.
#include "platform/media/MediaControl.h"
#include "platform/qt/UtilityWindow.h"

#include <cstdint>
#include <string>

namespace lf {

class TPlaySound {
public:
    // Opens the device for FileName (an empty name opens nothing); plays nothing.
    explicit TPlaySound(const std::string& fileName);
    // Releases the window first, so that no notice is handled any more, then
    // closes the device, which stops the music.
    ~TPlaySound();
    TPlaySound(const TPlaySound&) = delete;
    TPlaySound& operator=(const TPlaySound&) = delete;

    bool Opened() const { return FOpened; }
    // Plays from the device's current position to the end, with a notice to
    // the window. True when the command succeeded.
    bool Play();

private:
    bool OpenDevice();
    bool CloseDevice();
    bool SeekToStart();
    std::uintptr_t QueryStatus(uint32_t item);
    void WndProc(TMessage& message);

    std::string FFileName;
    bool FPlaying = false;
    MCIDEVICEID FDeviceID = 0;
    TWindowHandle FWindow = 0;
    bool FOpened = false;
};

} // namespace lf
