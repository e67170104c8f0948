// The MIDI device: FluidSynth's own file player drives a synthesizer that we
// render ourselves, block by block, on the audio thread. No FluidSynth audio
// driver is ever created, so nothing probes PulseAudio or JACK, and the
// player's clock is the number of frames rendered. The tune ends at its last
// event, seen within 64 frames of it; the player's own end, seconds later
// once every voice has died away, would leave a hole in a loop.
//
// Each run from the start gets a fresh file player (cheap: the file is in
// memory). The synthesizer outlives the runs and is not reset between them,
// so the last notes ring out naturally while the next run begins.
#include "platform/media/MediaControl.h"
#include "platform/media/MediaDevice.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <vector>

namespace lf {

namespace {

void LogToStderr(int, const char* message, void*)
{
    std::fprintf(stderr, "fluidsynth: %s\n", message);
}

// Errors are worth a line on stderr; FluidSynth's warnings and chatter are not.
void QuietenFluidSynth()
{
    static std::once_flag once;
    std::call_once(once, [] {
        fluid_set_log_function(FLUID_PANIC, LogToStderr, nullptr);
        fluid_set_log_function(FLUID_ERR, LogToStderr, nullptr);
        fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    });
}

bool IsReadableFile(const std::filesystem::path& path)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    std::ifstream probe(path, std::ios::binary);
    return probe.good();
}

} // namespace

std::string FindSoundFont()
{
    const std::filesystem::path folder = "/usr/share/sounds/sf2";
    std::vector<std::filesystem::path> candidates = {folder / "TimGM6mb.sf2", folder / "default-GM.sf2"};

    QuietenFluidSynth();
    if (fluid_settings_t* settings = new_fluid_settings()) {
        char* fallback = nullptr;
        if (fluid_settings_dupstr(settings, "synth.default-soundfont", &fallback) == FLUID_OK && fallback) {
            candidates.emplace_back(fallback);
            fluid_free(fallback);
        }
        delete_fluid_settings(settings);
    }

    std::error_code ec;
    std::vector<std::filesystem::path> others;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        auto ext = entry.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (ext == ".sf2" || ext == ".sf3")
            others.push_back(entry.path());
    }
    std::sort(others.begin(), others.end());
    candidates.insert(candidates.end(), others.begin(), others.end());

    for (const auto& path : candidates)
        if (IsReadableFile(path))
            return path.string();
    return {};
}

namespace media {

// --- Length of a Standard MIDI File -------------------------------------

namespace {

class TByteReader {
public:
    TByteReader(const uint8_t* data, std::size_t size) : FData(data), FSize(size) {}
    bool Has(std::size_t n) const { return FSize - FPos >= n; }
    std::size_t Pos() const { return FPos; }
    void Skip(std::size_t n) { FPos += n; }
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

} // namespace

bool ReadMidiTiming(const uint8_t* data, std::size_t size, TMidiTiming& timing)
{
    TByteReader in(data, size);
    if (!in.Has(14) || in.Big(4) != 0x4D546864) // "MThd"
        return false;
    uint32_t headerLength = in.Big(4);
    if (headerLength < 6 || !in.Has(headerLength))
        return false;
    in.Skip(2); // format
    uint32_t trackCount = in.Big(2);
    uint32_t division = in.Big(2);
    in.Skip(headerLength - 6);
    if (division == 0 || trackCount == 0)
        return false;

    std::map<uint64_t, uint32_t> tempos; // tick -> microseconds per quarter note
    int64_t lastTick = 0;
    uint32_t tracksFound = 0;
    while (tracksFound < trackCount && in.Has(8)) {
        uint32_t id = in.Big(4);
        uint32_t length = in.Big(4);
        if (!in.Has(length))
            return false;
        if (id != 0x4D54726B) { // not "MTrk": skip unknown chunks
            in.Skip(length);
            continue;
        }
        std::size_t end = in.Pos() + length;
        int64_t trackEnd = WalkTrack(in, end, tempos);
        if (trackEnd < 0)
            return false;
        lastTick = std::max(lastTick, trackEnd);
        in = TByteReader(data, size);
        in.Skip(end);
        ++tracksFound;
    }
    if (tracksFound == 0)
        return false;
    timing.EndTick = static_cast<uint64_t>(lastTick);

    if (division & 0x8000) { // SMPTE: fixed seconds per tick
        int framesPerSecond = -static_cast<int8_t>(division >> 8);
        int ticksPerFrame = division & 0xFF;
        if (framesPerSecond <= 0 || ticksPerFrame == 0)
            return false;
        timing.Seconds = static_cast<double>(lastTick) / (framesPerSecond * ticksPerFrame);
        return true;
    }
    double seconds = 0;
    uint64_t at = 0;
    uint32_t tempo = 500000;
    for (const auto& [tick, value] : tempos) {
        if (tick >= static_cast<uint64_t>(lastTick))
            break;
        seconds += static_cast<double>(tick - at) * tempo / division / 1e6;
        at = tick;
        tempo = value;
    }
    seconds += static_cast<double>(static_cast<uint64_t>(lastTick) - at) * tempo / division / 1e6;
    timing.Seconds = seconds;
    return true;
}

// --- The device ----------------------------------------------------------

namespace {

class TMidiDevice : public TMediaDevice {
public:
    TMidiDevice(int rate, const TMidiTiming& timing, std::vector<uint8_t> file)
        : TMediaDevice(rate, static_cast<uint64_t>(timing.Seconds * rate)), FEndTick(timing.EndTick),
          FFile(std::move(file))
    {
    }

    ~TMidiDevice() override
    {
        if (FPlayer)
            delete_fluid_player(FPlayer);
        if (FSynth)
            delete_fluid_synth(FSynth);
        if (FSettings)
            delete_fluid_settings(FSettings);
    }

    uint32_t Create(const std::string& soundFont)
    {
        QuietenFluidSynth();
        FSettings = new_fluid_settings();
        if (!FSettings)
            return MCIERR_OUT_OF_MEMORY;
        fluid_settings_setnum(FSettings, "synth.sample-rate", FRate);
        fluid_settings_setint(FSettings, "synth.lock-memory", 0);
        fluid_settings_setstr(FSettings, "player.timing-source", "sample");
        // A reset at the end of the tune would cut the last notes short.
        fluid_settings_setint(FSettings, "player.reset-synth", 0);
        FSynth = new_fluid_synth(FSettings);
        if (!FSynth)
            return MCIERR_OUT_OF_MEMORY;
        if (fluid_synth_sfload(FSynth, soundFont.c_str(), 1) == FLUID_FAILED)
            return MCIERR_HARDWARE;
        return NewPlayer() ? 0 : MCIERR_INVALID_FILE;
    }

    int Render(float* mix, int frames) override
    {
        if (!FPlaying && fluid_synth_get_active_voice_count(FSynth) == 0)
            return -1; // nothing sounds: spare the synthesizer
        // Small steps, so that the end is placed within a few frames.
        constexpr int Step = 64;
        float buffer[Step * 2];
        int ended = -1;
        for (int done = 0; done < frames; done += Step) {
            int n = std::min(Step, frames - done);
            fluid_synth_write_float(FSynth, n, buffer, 0, 2, buffer, 1, 2);
            for (int i = 0; i < n * 2; ++i)
                mix[done * 2 + i] += buffer[i];
            if (FPlaying) {
                FPositionFrames += n;
                if (AtEnd()) {
                    fluid_player_stop(FPlayer);
                    FPlaying = false;
                    FPositionFrames = FLengthFrames;
                    ended = done + n;
                }
            }
        }
        return ended;
    }

protected:
    void StartPlaying() override { fluid_player_play(FPlayer); }

    void StopPlaying() override
    {
        fluid_player_stop(FPlayer);
        fluid_synth_all_notes_off(FSynth, -1);
    }

    void Rewind() override
    {
        fluid_synth_all_notes_off(FSynth, -1);
        NewPlayer();
    }

private:
    // The tune ends with its last event. The file player itself would go on
    // for seconds until every voice and the reverb had died away: a hole in
    // a loop.
    bool AtEnd()
    {
        if (fluid_player_get_status(FPlayer) == FLUID_PLAYER_DONE)
            return true;
        return FEndTick > 0 && fluid_player_get_current_tick(FPlayer) >= static_cast<int>(FEndTick);
    }

    bool NewPlayer()
    {
        if (FPlayer)
            delete_fluid_player(FPlayer);
        FPlayer = new_fluid_player(FSynth);
        return FPlayer && fluid_player_add_mem(FPlayer, FFile.data(), FFile.size()) == FLUID_OK;
    }

    const uint64_t FEndTick;
    std::vector<uint8_t> FFile;
    fluid_settings_t* FSettings = nullptr;
    fluid_synth_t* FSynth = nullptr;
    fluid_player_t* FPlayer = nullptr;
};

} // namespace

std::unique_ptr<TMediaDevice> OpenMidiDevice(const std::string& path, int rate, uint32_t& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = MCIERR_FILE_NOT_FOUND;
        return nullptr;
    }
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TMidiTiming timing;
    if (!ReadMidiTiming(file.data(), file.size(), timing)) {
        error = MCIERR_INVALID_FILE;
        return nullptr;
    }
    std::string soundFont = FindSoundFont();
    if (soundFont.empty()) {
        error = MCIERR_HARDWARE;
        return nullptr;
    }
    auto device = std::make_unique<TMidiDevice>(rate, timing, std::move(file));
    error = device->Create(soundFont);
    if (error)
        return nullptr;
    return device;
}

} // namespace media
} // namespace lf
