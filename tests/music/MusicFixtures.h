// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small music files written by the tests themselves, and the means to watch
// what the output renders and which commands the player sends.
#include "platform/media/MediaControl.h"
#include "tests/support/TempFolder.h"
#include "tools/play/WavHeader.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lf::test {

struct TNote {
    uint8_t Key;
    uint32_t Ticks; // held for, at 480 ticks per quarter note
};

// A one-track Standard MIDI File: piano, the notes one after another with no
// rest, the end of track right at the last note-off. Tempo 500000 us per
// quarter (0.5 s) unless a tempo change is given at TempoAt ticks.
inline std::vector<uint8_t> MidiBytes(const std::vector<TNote>& notes, uint32_t tempoAt = 0, uint32_t tempo = 0)
{
    std::vector<uint8_t> track;
    auto varLen = [&](uint32_t v) {
        uint8_t bytes[4];
        int n = 0;
        do {
            bytes[n++] = v & 0x7F;
            v >>= 7;
        } while (v);
        while (n--)
            track.push_back(static_cast<uint8_t>(bytes[n] | (n ? 0x80 : 0)));
    };
    auto event = [&](uint32_t delta, std::initializer_list<uint8_t> bytes) {
        varLen(delta);
        track.insert(track.end(), bytes);
    };
    event(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}); // 500000
    event(0, {0xC0, 0x00});                         // acoustic grand piano
    uint32_t now = 0;
    bool tempoDone = tempoAt == 0;
    for (const auto& note : notes) {
        event(0, {0x90, note.Key, 100});
        uint32_t held = note.Ticks;
        if (!tempoDone && now + held > tempoAt) {
            uint32_t before = tempoAt - now;
            event(before, {0xFF, 0x51, 0x03, static_cast<uint8_t>(tempo >> 16), static_cast<uint8_t>(tempo >> 8),
                           static_cast<uint8_t>(tempo)});
            held -= before;
            tempoDone = true;
        }
        event(held, {0x80, note.Key, 0});
        now += note.Ticks;
    }
    event(0, {0xFF, 0x2F, 0x00});

    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
    auto size = static_cast<uint32_t>(track.size());
    for (int shift : {24, 16, 8, 0})
        file.push_back(static_cast<uint8_t>(size >> shift));
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A 16-bit stereo PCM WAV file holding a sine tone at half scale.
inline std::vector<uint8_t> WavBytes(double seconds, int rate = 22050, double frequency = 440)
{
    const auto frames = static_cast<uint32_t>(seconds * rate);
    std::vector<uint8_t> out = WavHeader(static_cast<uint32_t>(rate), frames * 4);
    auto le = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    for (uint32_t i = 0; i < frames; ++i) {
        auto v = static_cast<int16_t>(16000 * std::sin(2 * M_PI * frequency * i / rate));
        le(static_cast<uint16_t>(v), 2);
        le(static_cast<uint16_t>(v), 2);
    }
    return out;
}

// What the output rendered: the loudest channel of every frame, and the
// frames at which devices started and ended playing.
class TCapture : public TMediaOutputTap {
public:
    TCapture() { SetMediaOutputTap(this); }
    ~TCapture() override { SetMediaOutputTap(nullptr); }

    void Mixed(const float* samples, int frames, int rate, uint64_t first) override
    {
        std::lock_guard lock(Lock);
        Rate = rate;
        if (Peaks.empty())
            Base = first;
        Peaks.resize(first - Base);
        for (int i = 0; i < frames; ++i)
            Peaks.push_back(std::max(std::fabs(samples[2 * i]), std::fabs(samples[2 * i + 1])));
    }
    void Started(MCIDEVICEID, uint64_t frame) override
    {
        std::lock_guard lock(Lock);
        Starts.push_back(frame);
    }
    void Ended(MCIDEVICEID, uint64_t frame) override
    {
        std::lock_guard lock(Lock);
        Ends.push_back(frame);
    }

    size_t StartCount()
    {
        std::lock_guard lock(Lock);
        return Starts.size();
    }
    size_t EndCount()
    {
        std::lock_guard lock(Lock);
        return Ends.size();
    }
    uint64_t FramesSeen()
    {
        std::lock_guard lock(Lock);
        return Base + Peaks.size();
    }

    // Copies for inspection once the music has stopped.
    std::mutex Lock;
    int Rate = 0;
    uint64_t Base = 0; // output frame of Peaks[0]
    std::vector<float> Peaks;
    std::vector<uint64_t> Starts, Ends;
};

// The commands sent, in order.
class TCommandLog {
public:
    TCommandLog()
    {
        SetMediaCommandObserver([this](const TMediaCommand& c) {
            std::lock_guard lock(Lock);
            Commands.push_back(c);
            if (std::this_thread::get_id() != Owner)
                ++FromOtherThreads;
        });
    }
    ~TCommandLog() { SetMediaCommandObserver({}); }

    std::vector<TMediaCommand> Take()
    {
        std::lock_guard lock(Lock);
        return Commands;
    }
    size_t Count()
    {
        std::lock_guard lock(Lock);
        return Commands.size();
    }
    size_t Count(uint32_t command)
    {
        std::lock_guard lock(Lock);
        return static_cast<size_t>(std::count_if(Commands.begin(), Commands.end(),
                                                 [&](const TMediaCommand& c) { return c.Command == command; }));
    }
    // Commands sent from any thread but the one that made the log.
    size_t CountFromOtherThreads()
    {
        std::lock_guard lock(Lock);
        return FromOtherThreads;
    }
    // The notification window, as named in the open command.
    TWindowHandle Window()
    {
        std::lock_guard lock(Lock);
        for (const auto& c : Commands)
            if (c.Command == MCI_OPEN)
                return c.Callback;
        return 0;
    }

private:
    std::mutex Lock;
    std::vector<TMediaCommand> Commands;
    const std::thread::id Owner = std::this_thread::get_id();
    size_t FromOtherThreads = 0;
};

// Runs the thread's event loop until Done holds or Ms milliseconds pass.
inline bool RunLoopUntil(const std::function<bool()>& done, int ms)
{
    QEventLoop loop;
    bool reached = done();
    if (reached)
        return true;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done()) {
            reached = true;
            loop.quit();
        }
    });
    poll.start(5);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return reached;
}

inline void RunLoopFor(int ms)
{
    RunLoopUntil([] { return false; }, ms);
}

} // namespace lf::test
