// SPDX-License-Identifier: GPL-3.0-or-later
// The MIDI device: FluidSynth's own file player drives a synthesizer that we
// render ourselves, block by block, on the audio thread. No FluidSynth audio
// driver is ever created, so nothing probes PulseAudio or JACK, and the
// player's clock is the number of frames rendered. The tune ends at its last
// event (MidiTiming.cpp reads its tick from the file), seen within 64 frames
// of it; the player's own end, seconds later once every voice has died away,
// would leave a hole in a loop.
//
// Each run from the start gets a fresh file player (cheap: the file is in
// memory). The synthesizer outlives the runs and is not reset between them,
// so the last notes ring out naturally while the next run begins. A loop
// rendered ahead, on a thread of its own, takes over from the synthesizer at
// a start of the tune once it is ready (see TMidiDevice).
#include "platform/media/MediaControl.h"
#include "platform/media/MediaDevice.h"

#include <fluidsynth.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <vector>

namespace lf {

namespace {

void LogToStderr(int, const char* message, void*) { std::fprintf(stderr, "fluidsynth: %s\n", message); }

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

// --- The synthesizer ------------------------------------------------------

namespace {

// A synthesizer with the soundfont loaded and a file player over the tune.
// The live device and the render ahead both use this, set up alike, so that
// they produce the same samples.
class TSynth {
public:
    // Small steps, so that the end of the tune is placed within a few frames.
    static constexpr int Step = 64;
    // Below this on every sample the synthesizer's output counts as silence
    // (-100 dBFS: far under the smallest step of a 16-bit output).
    static constexpr float Silence = 1e-5f;

    TSynth(const std::vector<uint8_t>& file, uint64_t endTick) : FFile(file), FEndTick(endTick) {}
    ~TSynth()
    {
        if (FPlayer)
            delete_fluid_player(FPlayer);
        if (FSynth)
            delete_fluid_synth(FSynth);
        if (FSettings)
            delete_fluid_settings(FSettings);
    }
    TSynth(const TSynth&) = delete;
    TSynth& operator=(const TSynth&) = delete;

    uint32_t Create(int rate, const std::string& soundFont)
    {
        QuietenFluidSynth();
        FSettings = new_fluid_settings();
        if (!FSettings)
            return MCIERR_OUT_OF_MEMORY;
        fluid_settings_setnum(FSettings, "synth.sample-rate", rate);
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

    // A fresh file player at the start of the tune (cheap: the file is in
    // memory).
    bool NewPlayer()
    {
        if (FPlayer)
            delete_fluid_player(FPlayer);
        FPlayer = new_fluid_player(FSynth);
        return FPlayer && fluid_player_add_mem(FPlayer, FFile.data(), FFile.size()) == FLUID_OK;
    }

    void Play() { fluid_player_play(FPlayer); }
    void StopPlayer() { fluid_player_stop(FPlayer); }
    void NotesOff() { fluid_synth_all_notes_off(FSynth, -1); }
    // A voice plays, or the effects still ring from the last write. Cutting
    // the reverb off once the last voice is gone would leave a click.
    bool Sounding() const { return FRinging || fluid_synth_get_active_voice_count(FSynth) > 0; }

    // Renders Frames (at most Step) interleaved stereo frames into Out.
    void Write(float* out, int frames)
    {
        fluid_synth_write_float(FSynth, frames, out, 0, 2, out, 1, 2);
        FRinging = std::any_of(out, out + frames * 2, [](float v) { return std::fabs(v) >= Silence; });
    }

    // The tune ends with its last event. The file player itself would go on
    // for seconds until every voice and the reverb had died away: a hole in
    // a loop.
    bool AtEnd() const
    {
        if (fluid_player_get_status(FPlayer) == FLUID_PLAYER_DONE)
            return true;
        return FEndTick > 0 && fluid_player_get_current_tick(FPlayer) >= static_cast<int>(FEndTick);
    }

private:
    const std::vector<uint8_t>& FFile;
    const uint64_t FEndTick;
    fluid_settings_t* FSettings = nullptr;
    fluid_synth_t* FSynth = nullptr;
    fluid_player_t* FPlayer = nullptr;
    bool FRinging = false;
};

// --- Rendering the loop ahead -----------------------------------------------
//
// One run of the tune, from a silent synthesizer to the step at which the
// live device would see the end, and its tail: what the synthesizer goes on
// sounding after the end, until it falls silent. Run k of the live loop is
// the run plus whatever earlier runs still ring; the synthesizer and its
// effects add voices up, so the rendered loop plays the run and lays each
// earlier run's tail over it from that run's end on.
struct TRenderedLoop {
    std::vector<float> Run;  // interleaved stereo, a whole number of steps
    std::vector<float> Tail; // from the frame after the run's end
    uint64_t RunFrames() const { return Run.size() / 2; }
    uint64_t TailFrames() const { return Tail.size() / 2; }
};

// Renders the loop into Loop: Ready, or TooLong past MaxBytes, or Failed
// when stopped by Cancel or when the synthesizer could not be set up.
TLoopRender RenderLoop(const std::vector<uint8_t>& file, const TMidiTiming& timing, uint64_t lengthFrames, int rate,
                       const std::string& soundFont, std::size_t maxBytes, const std::atomic<bool>& cancel,
                       TRenderedLoop& loop)
{
    TSynth synth(file, timing.EndTick);
    if (synth.Create(rate, soundFont) != 0)
        return TLoopRender::Failed;
    const std::size_t maxSamples = maxBytes / sizeof(float);
    // The run's length is known to within a few steps: one allocation, so
    // that growing it never holds twice the bound.
    loop.Run.reserve(std::min<std::size_t>(maxSamples, 2 * (lengthFrames + 4 * TSynth::Step)));
    float step[TSynth::Step * 2];
    synth.Play();
    do {
        if (cancel.load(std::memory_order_relaxed))
            return TLoopRender::Failed;
        if (loop.Run.size() + TSynth::Step * 2 > maxSamples)
            return TLoopRender::TooLong;
        synth.Write(step, TSynth::Step);
        loop.Run.insert(loop.Run.end(), step, step + TSynth::Step * 2);
    } while (!synth.AtEnd());
    synth.StopPlayer();
    for (;;) {
        if (cancel.load(std::memory_order_relaxed))
            return TLoopRender::Failed;
        if (loop.Run.size() + loop.Tail.size() + TSynth::Step * 2 > maxSamples)
            return TLoopRender::TooLong;
        synth.Write(step, TSynth::Step);
        loop.Tail.insert(loop.Tail.end(), step, step + TSynth::Step * 2);
        if (!synth.Sounding())
            break;
    }
    loop.Tail.shrink_to_fit();
    return TLoopRender::Ready;
}

// --- The device ----------------------------------------------------------

// Plays live on the synthesizer until the loop rendered ahead is ready, then
// from the rendered samples: a looping tune sounds the same every time
// round, and copying samples costs a fraction of synthesizing them. The
// synthesizer stays as the fallback when the render fails or the tune is too
// long to hold.
//
// The switch is sample-exact. During the first run the live synthesizer
// holds nothing but that run, from the same silent start as the render, so
// the render takes over at the next block, at the frame the live run has
// reached. Later the live synthesizer also holds earlier runs' tails, so the
// render takes over at the next start of the tune and the synthesizer rings
// out what it played before.
class TMidiDevice : public TMediaDevice {
public:
    TMidiDevice(int rate, const TMidiTiming& timing, std::vector<uint8_t> file)
        : TMediaDevice(rate, static_cast<uint64_t>(timing.Seconds * rate)), FTiming(timing), FFile(std::move(file)),
          FLive(FFile, timing.EndTick)
    {}

    ~TMidiDevice() override
    {
        FCancel = true;
        if (FRenderThread.joinable())
            FRenderThread.join();
    }

    uint32_t Create(const std::string& soundFont, const TMidiRenderOptions& options)
    {
        if (uint32_t error = FLive.Create(FRate, soundFont))
            return error;
        if (!options.Enabled)
            return 0;
        // A tune that cannot fit stays live without trying.
        if (FLengthFrames * 2 * sizeof(float) > options.MaxBytes) {
            FState = TLoopRender::TooLong;
            return 0;
        }
        FState = TLoopRender::Running;
        FRenderThread = std::thread([this, soundFont, options] {
            // Idle priority: the render must never take time from the show
            // or from the live synthesizer it replaces.
            setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
            // Named, so that a benchmark can tell the render's one-time cost
            // from the show's steady one.
            pthread_setname_np(pthread_self(), "lf-loop-render");
            if (options.BeforeRender)
                options.BeforeRender();
            const TLoopRender result =
                RenderLoop(FFile, FTiming, FLengthFrames, FRate, soundFont, options.MaxBytes, FCancel, FLoop);
            if (result != TLoopRender::Ready)
                FLoop = {}; // what was rendered so far is of no use
            FState.store(result, std::memory_order_release);
        });
        return 0;
    }

    TLoopRender LoopRender() const override { return FState.load(std::memory_order_acquire); }

    int Render(float* mix, int frames) override
    {
        if (!FFromLoop && FFirstRun && FPlaying && Ready() && FPlayed < FLoop.RunFrames()) {
            FFromLoop = true;
            FLiveRetired = true; // all it holds is in the render
            FLive.StopPlayer();
        }
        if (!FFromLoop)
            return RenderLive(mix, frames);
        if (!FLiveRetired && FLive.Sounding())
            RenderLive(mix, frames);
        MixTails(mix, frames);
        if (!FPlaying)
            return -1;
        const auto n = static_cast<int>(std::min<uint64_t>(frames, FLoop.RunFrames() - FPlayed));
        const float* from = FLoop.Run.data() + FPlayed * 2;
        for (int i = 0; i < n * 2; ++i)
            mix[i] += from[i];
        FPlayed += static_cast<uint64_t>(n);
        FPositionFrames += static_cast<uint64_t>(n);
        if (FPlayed < FLoop.RunFrames())
            return -1;
        FPlaying = false;
        FPositionFrames = FLengthFrames;
        // The tune's own tail starts ringing right after its end.
        FTails.push_back(0);
        MixTails(mix + n * 2, frames - n, FTails.size() - 1);
        return n;
    }

protected:
    void StartPlaying() override
    {
        if (!FFromLoop)
            FLive.Play();
    }

    void StopPlaying() override
    {
        FLive.StopPlayer();
        FLive.NotesOff();
    }

    void Rewind() override
    {
        FLive.NotesOff();
        FLive.NewPlayer();
        FPlayed = 0;
        if (FPlayedAny)
            FFirstRun = false;
        if (Ready())
            FFromLoop = true;
    }

private:
    bool Ready() const { return FState.load(std::memory_order_acquire) == TLoopRender::Ready; }

    int RenderLive(float* mix, int frames)
    {
        if (!FPlaying && !FLive.Sounding())
            return -1; // nothing sounds: spare the synthesizer
        float buffer[TSynth::Step * 2];
        int ended = -1;
        for (int done = 0; done < frames; done += TSynth::Step) {
            int n = std::min(TSynth::Step, frames - done);
            FLive.Write(buffer, n);
            for (int i = 0; i < n * 2; ++i)
                mix[done * 2 + i] += buffer[i];
            if (FPlaying && !FFromLoop) {
                FPlayedAny = true;
                FPlayed += static_cast<uint64_t>(n);
                FPositionFrames += static_cast<uint64_t>(n);
                if (FLive.AtEnd()) {
                    FLive.StopPlayer();
                    FPlaying = false;
                    FPositionFrames = FLengthFrames;
                    ended = done + n;
                }
            }
        }
        return ended;
    }

    // Adds Frames frames of every ringing tail from index First on, and
    // drops the tails that have ended.
    void MixTails(float* mix, int frames, std::size_t first = 0)
    {
        for (std::size_t t = first; t < FTails.size(); ++t) {
            const auto n = static_cast<int>(std::min<uint64_t>(frames, FLoop.TailFrames() - FTails[t]));
            const float* from = FLoop.Tail.data() + FTails[t] * 2;
            for (int i = 0; i < n * 2; ++i)
                mix[i] += from[i];
            FTails[t] += static_cast<uint64_t>(n);
        }
        std::erase_if(FTails, [&](uint64_t at) { return at >= FLoop.TailFrames(); });
    }

    const TMidiTiming FTiming;
    std::vector<uint8_t> FFile;
    TSynth FLive;

    // The render ahead: FLoop belongs to the render thread until FState
    // says Ready (stored last, with release), then to the device; the thread
    // is only waited for in the destructor.
    std::thread FRenderThread;
    std::atomic<bool> FCancel{false};
    std::atomic<TLoopRender> FState{TLoopRender::Off};
    TRenderedLoop FLoop;

    // What plays (audio side: called with the device table locked like
    // every call here).
    bool FFromLoop = false;
    bool FLiveRetired = false;    // the synthesizer holds nothing to ring out
    bool FFirstRun = true;        // no run has started again yet
    bool FPlayedAny = false;      // the live synthesizer has played something
    uint64_t FPlayed = 0;         // frames of this run played
    std::vector<uint64_t> FTails; // frames played of each ringing tail
};

} // namespace

std::unique_ptr<TMediaDevice> OpenMidiDevice(const std::string& path, int rate, uint32_t& error,
                                             const TMidiRenderOptions& options)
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
    error = device->Create(soundFont, options);
    if (error)
        return nullptr;
    return device;
}

} // namespace media
} // namespace lf
