// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The media control interface as the music player uses it: one call,
// mciSendCommandA, with a device identifier, a command, flags and the
// command's parameter record. A command succeeded when the call returns 0.
//
// Devices are chosen from the file's extension: MIDI files (.mid, .midi,
// .kar) play through FluidSynth with a General MIDI soundfont found on the
// system; sampled audio (.wav, .ogg, .mp3, .flac, .opus, .aif, .aiff, .voc)
// is decoded by SDL2_mixer. Every open device renders into one SDL audio
// output, opened with the first device and closed with the last. A MIDI
// tune is also rendered once ahead, in the background, and from then on
// loops from those samples instead of the synthesizer.
//
// A completion notice (MM_MCINOTIFY, wParam = notice code, lParam = device)
// goes to the callback window through its message queue. Notices raised by
// the audio thread are only posted from there; they are handled on the
// window's own thread.
//
// Times (length, position) are in milliseconds. While a device plays, its
// position stays below its length; at the end it reports stopped with the
// position at the length.
#include "platform/qt/UtilityWindow.h"

#include <cstdint>
#include <functional>
#include <string>

namespace lf {

using MCIDEVICEID = uint16_t;
using MCIERROR = uint32_t;

// Commands.
constexpr uint32_t MCI_OPEN = 0x0803;
constexpr uint32_t MCI_CLOSE = 0x0804;
constexpr uint32_t MCI_PLAY = 0x0806;
constexpr uint32_t MCI_SEEK = 0x0807;
constexpr uint32_t MCI_STATUS = 0x0814;

// Flags.
constexpr uint32_t MCI_NOTIFY = 0x00000001;
constexpr uint32_t MCI_WAIT = 0x00000002;
constexpr uint32_t MCI_FROM = 0x00000004;
constexpr uint32_t MCI_TO = 0x00000008;
constexpr uint32_t MCI_OPEN_ELEMENT = 0x00000200;
constexpr uint32_t MCI_SEEK_TO_START = 0x00000100;
constexpr uint32_t MCI_SEEK_TO_END = 0x00000200;
constexpr uint32_t MCI_STATUS_ITEM = 0x00000100;

// Status items and modes.
constexpr uint32_t MCI_STATUS_LENGTH = 1;
constexpr uint32_t MCI_STATUS_POSITION = 2;
constexpr uint32_t MCI_STATUS_MODE = 4;
constexpr uint32_t MCI_MODE_STOP = 525;
constexpr uint32_t MCI_MODE_PLAY = 526;

// The completion notice and its codes.
constexpr uint32_t MM_MCINOTIFY = 0x03B9;
constexpr std::uintptr_t MCI_NOTIFY_SUCCESSFUL = 1;
constexpr std::uintptr_t MCI_NOTIFY_SUPERSEDED = 2;
constexpr std::uintptr_t MCI_NOTIFY_ABORTED = 4;

// Errors (nonzero results). Nobody relies on the values beyond "not 0".
constexpr MCIERROR MCIERR_BASE = 256;
constexpr MCIERROR MCIERR_INVALID_DEVICE_ID = MCIERR_BASE + 1;
constexpr MCIERROR MCIERR_UNRECOGNIZED_COMMAND = MCIERR_BASE + 5;
constexpr MCIERROR MCIERR_HARDWARE = MCIERR_BASE + 6;
constexpr MCIERROR MCIERR_OUT_OF_MEMORY = MCIERR_BASE + 7;
constexpr MCIERROR MCIERR_MISSING_PARAMETER = MCIERR_BASE + 17;
constexpr MCIERROR MCIERR_FILE_NOT_FOUND = MCIERR_BASE + 19;
constexpr MCIERROR MCIERR_UNSUPPORTED_FUNCTION = MCIERR_BASE + 18;
constexpr MCIERROR MCIERR_INVALID_FILE = MCIERR_BASE + 40;
constexpr MCIERROR MCIERR_EXTENSION_NOT_FOUND = MCIERR_BASE + 25;

// Parameter records: only the fields that a command here reads or fills in.
// Callback holds the window that gets the notice.
struct MCI_GENERIC_PARMS {
    std::uintptr_t dwCallback = 0;
};
struct MCI_OPEN_PARMS {
    std::uintptr_t dwCallback = 0;
    MCIDEVICEID wDeviceID = 0;
    const char* lpstrElementName = nullptr;
};
// Playing from or to a position (MCI_FROM, MCI_TO) is refused.
struct MCI_PLAY_PARMS {
    std::uintptr_t dwCallback = 0;
};
// Seeking goes to the start or the end only (MCI_TO is refused).
struct MCI_SEEK_PARMS {
    std::uintptr_t dwCallback = 0;
};
struct MCI_STATUS_PARMS {
    std::uintptr_t dwCallback = 0;
    std::uintptr_t dwReturn = 0;
    uint32_t dwItem = 0;
};

// MCI_OPEN is sent to device 0 and fills in wDeviceID; every other command
// names an open device. Params points to the command's record.
MCIERROR mciSendCommandA(MCIDEVICEID device, uint32_t command, std::uintptr_t flags, void* params);

// Where MIDI finds its instruments: Debian's General MIDI soundfont, else
// the system's default, else any soundfont in /usr/share/sounds/sf2.
// Empty when there is none (MIDI files then fail to open).
std::string FindSoundFont();

// Watching the device from tests and tools. Both hooks are called on the
// audio thread with the device table locked: keep them short, send no
// command from them.
class TMediaOutputTap {
public:
    virtual ~TMediaOutputTap() = default;
    // Frames: interleaved stereo float at Rate; First: index of the block's
    // first frame, counted over
    // the whole run (the count pauses while no output is open).
    virtual void Mixed(const float* samples, int frames, int rate, uint64_t first) = 0;
    // A device began or ended playing at output frame Frame.
    virtual void Started(MCIDEVICEID, uint64_t) {}
    virtual void Ended(MCIDEVICEID, uint64_t) {}
};
// Nullptr removes the tap. The caller keeps the tap alive while set.
void SetMediaOutputTap(TMediaOutputTap* tap);

// Every command sent, with its callback window (0 if none) and its result;
// called on the sending thread after the command. Empty function removes it.
struct TMediaCommand {
    MCIDEVICEID Device;
    uint32_t Command;
    std::uintptr_t Flags;
    std::uintptr_t Callback;
    MCIERROR Result;
};
void SetMediaCommandObserver(std::function<void(const TMediaCommand&)> observer);

} // namespace lf
