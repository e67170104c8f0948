// SPDX-License-Identifier: GPL-3.0-or-later
#include "music/PlaySound.h"

namespace lf {

namespace {

// The file's extension from its last dot, the dot included, provided no
// path separator follows that dot; upper case in ASCII letters only.
std::string UpperExtension(const std::string& fileName)
{
    // A backslash or a colon ends a name here as a slash does. The loop rule
    // was made for names with drive letters and backslashes, and must give
    // them the same answer on Linux: "D:\tunes.mid\song" or "a.mid:b" is no
    // MIDI file to loop, whatever the file system would accept as a name.
    const std::size_t dot = fileName.find_last_of(".\\:/");
    if (dot == std::string::npos || fileName[dot] != '.')
        return {};
    std::string ext = fileName.substr(dot);
    for (char& c : ext)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return ext;
}

} // namespace

TPlaySound::TPlaySound(const std::string& fileName)
{
    FWindow = AllocateHWnd([this](TMessage& message) { WndProc(message); });
    FFileName = fileName;
    FOpened = OpenDevice();
}

TPlaySound::~TPlaySound()
{
    DeallocateHWnd(FWindow);
    CloseDevice();
}

bool TPlaySound::OpenDevice()
{
    MCI_OPEN_PARMS parms{};
    parms.dwCallback = FWindow;
    parms.lpstrElementName = FFileName.c_str();
    const bool ok = mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT | MCI_NOTIFY, &parms) == 0;
    FDeviceID = parms.wDeviceID;
    return ok;
}

bool TPlaySound::CloseDevice()
{
    if (FDeviceID == 0)
        return false;
    MCI_GENERIC_PARMS parms{};
    return mciSendCommandA(FDeviceID, MCI_CLOSE, 0, &parms) == 0;
}

bool TPlaySound::Play()
{
    MCI_PLAY_PARMS parms{};
    parms.dwCallback = FWindow;
    const bool ok = mciSendCommandA(FDeviceID, MCI_PLAY, MCI_NOTIFY, &parms) == 0;
    if (ok)
        FPlaying = true;
    return ok;
}

bool TPlaySound::SeekToStart()
{
    MCI_SEEK_PARMS parms{};
    return mciSendCommandA(FDeviceID, MCI_SEEK, MCI_WAIT | MCI_SEEK_TO_START, &parms) == 0;
}

std::uintptr_t TPlaySound::QueryStatus(uint32_t item)
{
    if (FDeviceID == 0)
        return 0;
    MCI_STATUS_PARMS parms{};
    parms.dwItem = item;
    if (mciSendCommandA(FDeviceID, MCI_STATUS, MCI_WAIT | MCI_STATUS_ITEM, &parms) != 0)
        return 0;
    return parms.dwReturn;
}

// Runs for every message, whatever it is: the completion notices above all.
void TPlaySound::WndProc(TMessage&)
{
    const std::uintptr_t mode = QueryStatus(MCI_STATUS_MODE);
    if (mode == MCI_MODE_STOP) {
        // A tune with nothing to play (no events, an empty track, tempo 0)
        // ends as soon as it starts: restarting it would only spin.
        if (UpperExtension(FFileName) == ".MID" && FPlaying && QueryStatus(MCI_STATUS_LENGTH) > 0) {
            SeekToStart();
            Play();
        }
    } else if (mode == MCI_MODE_PLAY) {
        const std::uintptr_t length = QueryStatus(MCI_STATUS_LENGTH);
        const std::uintptr_t position = QueryStatus(MCI_STATUS_POSITION);
        if (length == position) {
            SeekToStart();
            Play();
        }
    }
}

} // namespace lf
