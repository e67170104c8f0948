// SPDX-License-Identifier: GPL-3.0-or-later
// The media control stand-in: a table of open devices, the commands on them,
// and the mixer that the one audio output (SoundOutput.h) plays.
//
//   command thread                      audio thread (SDL callback)
//   mciSendCommandA ──lock table──┐     ┌──lock table── MixDevices
//     open/play/seek/status/close └──┬──┘  each device renders into the block;
//                                    │     a device that reached its end
//                                 devices  queues its notice
//                                          ──unlock── PostMessage(notice)
//
// Notices are only ever posted: the window's own thread handles them. Each
// open device holds the output; the output runs from the first play until
// no device plays. Neither the output's lock nor a stop of the output is
// ever taken with the table locked: stopping waits for the mixer, which
// takes the table.
#include "platform/media/MediaControl.h"
#include "platform/media/MediaDevice.h"
#include "platform/media/SoundOutput.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

namespace lf {

namespace {

using media::AcquireOutput;
using media::OutputRate;
using media::ReleaseOutput;
using media::RestOutput;
using media::StartOutput;
using media::TMediaDevice;

struct TOpenDevice {
    std::unique_ptr<TMediaDevice> Device;
    TWindowHandle NotifyWindow = 0; // pending completion notice of a play
    bool StartPending = false;      // for the tap: first block of a play
};

struct TNotice {
    TWindowHandle Window;
    std::uintptr_t Code;
    MCIDEVICEID Device;
};

// The device table and everything the audio thread reads.
std::mutex TableLock;
std::map<MCIDEVICEID, TOpenDevice> Devices;
TMediaOutputTap* Tap = nullptr;
uint64_t FramesMixed = 0;

std::mutex ObserverLock;
std::function<void(const TMediaCommand&)> Observer;

void Post(const TNotice& notice)
{
    if (notice.Window)
        PostMessage(notice.Window, MM_MCINOTIFY, notice.Code, notice.Device);
}

void MixDevices(float* mix, int frames)
{
    std::vector<TNotice> notices; // allocates only when a tune ends
    {
        std::lock_guard lock(TableLock);
        const uint64_t first = FramesMixed;
        for (auto& [id, open] : Devices) {
            if (open.StartPending && Tap)
                Tap->Started(id, first);
            open.StartPending = false;
            int end = open.Device->Render(mix, frames);
            if (end < 0)
                continue;
            if (Tap)
                Tap->Ended(id, first + static_cast<uint64_t>(end));
            if (open.NotifyWindow)
                notices.push_back({open.NotifyWindow, MCI_NOTIFY_SUCCESSFUL, id});
            open.NotifyWindow = 0;
        }
        if (Tap)
            Tap->Mixed(mix, frames, OutputRate, first);
        FramesMixed += static_cast<uint64_t>(frames);
    }
    for (const TNotice& notice : notices)
        Post(notice);
}

// For the output, with nothing locked: does any open device play?
bool AnyPlaying()
{
    std::lock_guard lock(TableLock);
    for (const auto& [id, open] : Devices)
        if (open.Device->Playing())
            return true;
    return false;
}

enum class TKind { None, Midi, Sampled };

TKind KindOf(const std::string& path)
{
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    // What the packer accepts for an album's music, by the file's extension.
    for (const char* midi : {".mid", ".midi", ".kar", ".smf"})
        if (ext == midi)
            return TKind::Midi;
    for (const char* sampled : {".wav", ".wave", ".ogg", ".oga", ".mp3", ".flac", ".opus", ".aif", ".aiff", ".voc"})
        if (ext == sampled)
            return TKind::Sampled;
    return TKind::None;
}

MCIERROR Open(std::uintptr_t flags, MCI_OPEN_PARMS& p)
{
    if (!(flags & MCI_OPEN_ELEMENT) || !p.lpstrElementName)
        return MCIERR_MISSING_PARAMETER;
    const std::string path = p.lpstrElementName;
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec))
        return MCIERR_FILE_NOT_FOUND;
    const TKind kind = KindOf(path);
    if (kind == TKind::None)
        return MCIERR_EXTENSION_NOT_FOUND;
    if (!AcquireOutput())
        return MCIERR_HARDWARE;
    // A sampled file is converted to the output's format as it loads, which
    // needs the output open; a synthesizer renders at our fixed rate alone.
    if (kind == TKind::Sampled && !StartOutput(MixDevices)) {
        ReleaseOutput();
        return MCIERR_HARDWARE;
    }

    uint32_t error = 0;
    std::unique_ptr<TMediaDevice> device = kind == TKind::Midi ? media::OpenMidiDevice(path, OutputRate, error)
                                                               : media::OpenSampledDevice(path, OutputRate, error);
    if (!device) {
        ReleaseOutput();
        return error ? error : MCIERR_INVALID_FILE;
    }
    MCIDEVICEID id = 0;
    {
        std::lock_guard lock(TableLock);
        for (MCIDEVICEID candidate = 1; candidate != 0; ++candidate)
            if (!Devices.count(candidate)) {
                id = candidate;
                break;
            }
        if (id)
            Devices[id].Device = std::move(device);
    }
    if (!id) {
        device.reset();
        ReleaseOutput();
        return MCIERR_OUT_OF_MEMORY;
    }
    if (kind == TKind::Sampled)
        RestOutput(AnyPlaying);
    p.wDeviceID = id;
    if (flags & MCI_NOTIFY)
        Post({p.dwCallback, MCI_NOTIFY_SUCCESSFUL, id});
    return 0;
}

MCIERROR Close(MCIDEVICEID id, std::uintptr_t flags, const MCI_GENERIC_PARMS* p)
{
    std::unique_ptr<TMediaDevice> device;
    TWindowHandle pending = 0;
    {
        std::lock_guard lock(TableLock);
        auto it = Devices.find(id);
        if (it == Devices.end())
            return MCIERR_INVALID_DEVICE_ID;
        device = std::move(it->second.Device);
        pending = it->second.NotifyWindow;
        Devices.erase(it);
    }
    // From here on the audio thread no longer sees the device: it stops.
    device.reset();
    ReleaseOutput();
    Post({pending, MCI_NOTIFY_ABORTED, id});
    if ((flags & MCI_NOTIFY) && p)
        Post({p->dwCallback, MCI_NOTIFY_SUCCESSFUL, id});
    return 0;
}

MCIERROR Play(MCIDEVICEID id, std::uintptr_t flags, const MCI_PLAY_PARMS* p)
{
    if (flags & (MCI_FROM | MCI_TO | MCI_WAIT))
        return MCIERR_UNSUPPORTED_FUNCTION;
    TNotice superseded{}, done{};
    MCIERROR result = 0;
    bool plays = false;
    const bool output = StartOutput(MixDevices); // before the table lock: starting may wait for the mixer
    {
        std::lock_guard lock(TableLock);
        auto it = Devices.find(id);
        if (it == Devices.end()) {
            result = MCIERR_INVALID_DEVICE_ID;
        } else if (!output) {
            result = MCIERR_HARDWARE;
        } else {
            TOpenDevice& open = it->second;
            superseded = {open.NotifyWindow, MCI_NOTIFY_SUPERSEDED, id};
            open.NotifyWindow = (flags & MCI_NOTIFY) && p ? p->dwCallback : 0;
            bool wasPlaying = open.Device->Playing();
            plays = open.Device->Play();
            if (!plays) {
                // Already at the end: the play is complete at once.
                done = {open.NotifyWindow, MCI_NOTIFY_SUCCESSFUL, id};
                open.NotifyWindow = 0;
            } else if (!wasPlaying) {
                open.StartPending = true;
            }
        }
    }
    if (!plays)
        RestOutput(AnyPlaying); // nothing started: the output need not run for this
    if (result)
        return result;
    Post(superseded);
    Post(done);
    return 0;
}

MCIERROR Seek(MCIDEVICEID id, std::uintptr_t flags, const MCI_SEEK_PARMS* p)
{
    const std::uintptr_t where = flags & (MCI_SEEK_TO_START | MCI_SEEK_TO_END | MCI_TO);
    if (where != MCI_SEEK_TO_START && where != MCI_SEEK_TO_END)
        return where ? MCIERR_UNSUPPORTED_FUNCTION : MCIERR_MISSING_PARAMETER;
    TNotice aborted{};
    {
        std::lock_guard lock(TableLock);
        auto it = Devices.find(id);
        if (it == Devices.end())
            return MCIERR_INVALID_DEVICE_ID;
        TOpenDevice& open = it->second;
        aborted = {open.NotifyWindow, MCI_NOTIFY_ABORTED, id};
        open.NotifyWindow = 0;
        if (where == MCI_SEEK_TO_START)
            open.Device->SeekToStart();
        else
            open.Device->SeekToEnd();
    }
    Post(aborted);
    if ((flags & MCI_NOTIFY) && p)
        Post({p->dwCallback, MCI_NOTIFY_SUCCESSFUL, id});
    return 0;
}

MCIERROR Status(MCIDEVICEID id, std::uintptr_t flags, MCI_STATUS_PARMS* p)
{
    if (!(flags & MCI_STATUS_ITEM) || !p)
        return MCIERR_MISSING_PARAMETER;
    {
        std::lock_guard lock(TableLock);
        auto it = Devices.find(id);
        if (it == Devices.end())
            return MCIERR_INVALID_DEVICE_ID;
        const TMediaDevice& device = *it->second.Device;
        switch (p->dwItem) {
        case MCI_STATUS_LENGTH:
            p->dwReturn = device.Length();
            break;
        case MCI_STATUS_POSITION:
            p->dwReturn = device.Position();
            break;
        case MCI_STATUS_MODE:
            p->dwReturn = device.Playing() ? MCI_MODE_PLAY : MCI_MODE_STOP;
            break;
        default:
            return MCIERR_UNSUPPORTED_FUNCTION;
        }
    }
    if (flags & MCI_NOTIFY)
        Post({p->dwCallback, MCI_NOTIFY_SUCCESSFUL, id});
    return 0;
}

MCIERROR Dispatch(MCIDEVICEID device, uint32_t command, std::uintptr_t flags, void* params)
{
    switch (command) {
    case MCI_OPEN:
        if (device != 0 || !params)
            return MCIERR_MISSING_PARAMETER;
        return Open(flags, *static_cast<MCI_OPEN_PARMS*>(params));
    case MCI_CLOSE:
        return Close(device, flags, static_cast<const MCI_GENERIC_PARMS*>(params));
    case MCI_PLAY:
        return Play(device, flags, static_cast<const MCI_PLAY_PARMS*>(params));
    case MCI_SEEK:
        return Seek(device, flags, static_cast<const MCI_SEEK_PARMS*>(params));
    case MCI_STATUS:
        return Status(device, flags, static_cast<MCI_STATUS_PARMS*>(params));
    default:
        return MCIERR_UNRECOGNIZED_COMMAND;
    }
}

} // namespace

MCIERROR mciSendCommandA(MCIDEVICEID device, uint32_t command, std::uintptr_t flags, void* params)
{
    MCIERROR result = Dispatch(device, command, flags, params);
    std::function<void(const TMediaCommand&)> observer;
    {
        std::lock_guard lock(ObserverLock);
        observer = Observer;
    }
    if (observer) {
        // Every record starts with its callback field.
        std::uintptr_t callback = params ? static_cast<const MCI_GENERIC_PARMS*>(params)->dwCallback : 0;
        observer({device, command, flags, callback, result});
    }
    return result;
}

void SetMediaOutputTap(TMediaOutputTap* tap)
{
    std::lock_guard lock(TableLock);
    Tap = tap;
}

void SetMediaCommandObserver(std::function<void(const TMediaCommand&)> observer)
{
    std::lock_guard lock(ObserverLock);
    Observer = std::move(observer);
}

} // namespace lf
