// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Inside the media control: one open device, as the command layer and the
// audio thread see it. The command layer calls everything here with the
// device table locked, so a device never runs two of these at once.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace lf::media {

// How far a MIDI device has got with rendering its loop ahead of time.
// Off: not asked for (or not a MIDI device); TooLong: over the memory bound;
// Failed: the synthesizer could not be set up. Only Ready replaces the live
// synthesizer.
enum class TLoopRender { Off, Running, Ready, TooLong, Failed };

class TMediaDevice {
public:
    TMediaDevice(int rate, uint64_t lengthFrames) : FRate(rate), FLengthFrames(lengthFrames) {}
    virtual ~TMediaDevice() = default;
    TMediaDevice(const TMediaDevice&) = delete;
    TMediaDevice& operator=(const TMediaDevice&) = delete;

    bool Playing() const { return FPlaying; }
    // Milliseconds. The length is rounded up and the position down, so they
    // meet only when every frame has been played (or the device was sent to
    // its end).
    uint32_t Length() const;
    uint32_t Position() const;

    // Starts from the current position; false (nothing started) when the
    // position is already at the end.
    bool Play();
    void Stop();
    void SeekToStart();
    void SeekToEnd();

    // Audio thread: adds this device's next Frames stereo frames into Mix.
    // Returns the offset in the block at which playback reached the end, or
    // -1 when it did not end in this block.
    virtual int Render(float* mix, int frames) = 0;

    // May be asked from any thread.
    virtual TLoopRender LoopRender() const { return TLoopRender::Off; }

protected:
    virtual void StartPlaying() = 0;
    virtual void StopPlaying() = 0;
    virtual void Rewind() = 0;

    const int FRate;
    const uint64_t FLengthFrames;
    uint64_t FPositionFrames = 0;
    bool FPlaying = false;
};

struct TMidiRenderOptions {
    bool Enabled = true;
    // Run and tail together, in bytes of samples: 64 MiB holds a tune of
    // about three minutes. Longer tunes stay on the live synthesizer.
    std::size_t MaxBytes = std::size_t(64) << 20;
    // Tests: runs on the render thread before it starts rendering.
    std::function<void()> BeforeRender;
};

// Opening fails with a nonzero command result in Error.
std::unique_ptr<TMediaDevice> OpenMidiDevice(const std::string& path, int rate, uint32_t& error,
                                             const TMidiRenderOptions& options = {});
std::unique_ptr<TMediaDevice> OpenSampledDevice(const std::string& path, int rate, uint32_t& error);

// Timing of a Standard MIDI File: the tick of the end of its longest track,
// and that point in seconds from its tempo map. False when the file is not
// one.
struct TMidiTiming {
    uint64_t EndTick = 0;
    double Seconds = 0;
};
bool ReadMidiTiming(const uint8_t* data, std::size_t size, TMidiTiming& timing);

} // namespace lf::media
