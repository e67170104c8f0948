// SPDX-License-Identifier: GPL-3.0-or-later
// The length of a Standard MIDI File, read from the file itself: the tick of
// the last event of its longest track, and that tick in seconds from the
// tempo map. The MIDI device ends each run of a loop there.
#include "platform/media/MediaDevice.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>

namespace lf::media {

namespace {

class TByteReader {
public:
    TByteReader(const uint8_t* data, std::size_t size) : FData(data), FSize(size) {}
    bool Has(std::size_t n) const { return FSize - FPos >= n; }
    std::size_t Pos() const { return FPos; }
    void Skip(std::size_t n) { FPos += n; }
    void Seek(std::size_t pos) { FPos = pos; }
    uint32_t Big(int bytes)
    {
        uint32_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value = value << 8 | FData[FPos++];
        return value;
    }
    uint8_t Byte() { return FData[FPos++]; }
    bool VarLen(uint32_t& value)
    {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (!Has(1))
                return false;
            uint8_t b = Byte();
            value = value << 7 | (b & 0x7F);
            if (!(b & 0x80))
                return true;
        }
        return false;
    }

private:
    const uint8_t* FData;
    std::size_t FSize;
    std::size_t FPos = 0;
};

// Walks one track (the reader stands at its first event and ends at End),
// recording tempo changes and returning the tick of its last event, or -1.
int64_t WalkTrack(TByteReader& in, std::size_t end, std::map<uint64_t, uint32_t>& tempos)
{
    uint64_t tick = 0;
    uint8_t running = 0;
    while (in.Pos() < end) {
        uint32_t delta;
        if (!in.VarLen(delta) || !in.Has(1))
            return -1;
        tick += delta;
        uint8_t status = in.Byte();
        if (status == 0xFF) {
            uint32_t length;
            if (!in.Has(1))
                return -1;
            uint8_t type = in.Byte();
            if (!in.VarLen(length) || !in.Has(length))
                return -1;
            if (type == 0x51 && length == 3) {
                tempos[tick] = in.Big(3);
                continue;
            }
            in.Skip(length);
            if (type == 0x2F)
                return static_cast<int64_t>(tick);
            continue;
        }
        if (status == 0xF0 || status == 0xF7) {
            uint32_t length;
            if (!in.VarLen(length) || !in.Has(length))
                return -1;
            in.Skip(length);
            continue;
        }
        int dataBytes;
        if (status & 0x80) {
            running = status;
            dataBytes = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
        } else {
            if (!running)
                return -1;
            dataBytes = (running & 0xF0) == 0xC0 || (running & 0xF0) == 0xD0 ? 0 : 1; // first byte was data
        }
        if (!in.Has(dataBytes))
            return -1;
        in.Skip(dataBytes);
    }
    return static_cast<int64_t>(tick); // track without an end marker
}

struct TMidiHeader {
    uint32_t TrackCount = 0;
    uint32_t Division = 0; // ticks per quarter note, or SMPTE frames and ticks per frame
};

// The header chunk ("MThd"); false when there is none, or it names no track
// or a division of 0.
bool ReadHeader(TByteReader& in, TMidiHeader& header)
{
    if (!in.Has(14) || in.Big(4) != 0x4D546864) // "MThd"
        return false;
    uint32_t length = in.Big(4);
    if (length < 6 || !in.Has(length))
        return false;
    in.Skip(2); // format
    header.TrackCount = in.Big(2);
    header.Division = in.Big(2);
    in.Skip(length - 6);
    return header.Division != 0 && header.TrackCount != 0;
}

// Walks up to Count track chunks ("MTrk"; other chunks are skipped),
// recording the tempo changes of all: the tick of the last event of the
// longest, or -1 when a chunk is cut short or holds a broken track, or no
// track is there.
int64_t ReadTracks(TByteReader& in, uint32_t count, std::map<uint64_t, uint32_t>& tempos)
{
    int64_t lastTick = 0;
    uint32_t found = 0;
    while (found < count && in.Has(8)) {
        uint32_t id = in.Big(4);
        uint32_t length = in.Big(4);
        if (!in.Has(length))
            return -1;
        if (id != 0x4D54726B) { // not "MTrk": skip unknown chunks
            in.Skip(length);
            continue;
        }
        std::size_t end = in.Pos() + length;
        int64_t trackEnd = WalkTrack(in, end, tempos);
        if (trackEnd < 0)
            return -1;
        lastTick = std::max(lastTick, trackEnd);
        in.Seek(end); // the end marker may come before the chunk's end
        ++found;
    }
    return found == 0 ? -1 : lastTick;
}

// Tick End in Seconds: SMPTE time has fixed seconds per tick; otherwise the
// tempo map (microseconds per quarter note, 500000 until its first change)
// is summed up to End. False for SMPTE time without frames or ticks.
bool TickSeconds(uint32_t division, const std::map<uint64_t, uint32_t>& tempos, uint64_t end, double& seconds)
{
    if (division & 0x8000) {
        int framesPerSecond = -static_cast<int8_t>(division >> 8);
        int ticksPerFrame = division & 0xFF;
        if (framesPerSecond <= 0 || ticksPerFrame == 0)
            return false;
        seconds = static_cast<double>(end) / (framesPerSecond * ticksPerFrame);
        return true;
    }
    double sum = 0;
    uint64_t at = 0;
    uint32_t tempo = 500000;
    for (const auto& [tick, value] : tempos) {
        if (tick >= end)
            break;
        sum += static_cast<double>(tick - at) * tempo / division / 1e6;
        at = tick;
        tempo = value;
    }
    sum += static_cast<double>(end - at) * tempo / division / 1e6;
    seconds = sum;
    return true;
}

} // namespace

bool ReadMidiTiming(const uint8_t* data, std::size_t size, TMidiTiming& timing)
{
    TByteReader in(data, size);
    TMidiHeader header;
    if (!ReadHeader(in, header))
        return false;
    std::map<uint64_t, uint32_t> tempos; // tick -> microseconds per quarter note
    int64_t lastTick = ReadTracks(in, header.TrackCount, tempos);
    if (lastTick < 0)
        return false;
    timing.EndTick = static_cast<uint64_t>(lastTick);
    return TickSeconds(header.Division, tempos, timing.EndTick, timing.Seconds);
}

} // namespace lf::media
