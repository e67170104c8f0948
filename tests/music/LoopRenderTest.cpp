// SPDX-License-Identifier: GPL-3.0-or-later
// The MIDI loop rendered ahead of time against the live synthesizer. The
// device is driven block by block as the audio thread drives it, restarted
// after each end as the player restarts it. It must end every run on the
// frame the live synthesizer ends it, and sound as one live run laid over
// itself at every start: each run the same as the live synthesizer's first,
// from a silent start, with the earlier runs' tails ringing on under it.
//
// Not sample for sample the live loop itself: the synthesizer's reverb
// modulates its delays over time, so each live run is slightly unlike the
// one before (by about -60 dBFS here); the rendered loop repeats the first.
#include "platform/media/MediaDevice.h"
#include "tests/music/MusicFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <iostream>

using namespace lf;
using namespace lf::media;
using namespace lf::test;

namespace {

constexpr int Rate = 44100;
constexpr int Block = 1024; // what the output asks for at a time

std::unique_ptr<TMediaDevice> OpenTune(const std::string& path, const TMidiRenderOptions& options)
{
    uint32_t error = 0;
    auto device = OpenMidiDevice(path, Rate, error, options);
    EXPECT_EQ(error, 0u);
    return device;
}

// Waits until the render ahead is no longer running; its final state.
TLoopRender WaitRendered(const TMediaDevice& device)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (device.LoopRender() == TLoopRender::Running && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return device.LoopRender();
}

struct TPlayed {
    std::vector<float> Out;     // interleaved stereo
    std::vector<uint64_t> Ends; // output frame of each run's end
};

// Plays Runs runs of the tune; each end is followed by GapBlocks blocks of
// the device left stopped (the notice on its way) and then a seek to the
// start and a play, as the player does. After the last end, two seconds more
// let the tail ring out. AfterBlock(played) runs after every block.
TPlayed Drive(TMediaDevice& device, size_t runs, int gapBlocks,
              const std::function<void(const TPlayed&)>& afterBlock = {})
{
    TPlayed played;
    EXPECT_TRUE(device.Play());
    int restartIn = -1;
    int tailBlocks = 2 * Rate / Block;
    std::vector<float> block(Block * 2);
    while (played.Out.size() < size_t(Rate) * 2 * 60) {
        if (restartIn == 0) {
            device.SeekToStart();
            EXPECT_TRUE(device.Play());
        }
        --restartIn;
        std::fill(block.begin(), block.end(), 0.0f);
        const int end = device.Render(block.data(), Block);
        const uint64_t first = played.Out.size() / 2;
        played.Out.insert(played.Out.end(), block.begin(), block.end());
        if (end >= 0) {
            played.Ends.push_back(first + uint64_t(end));
            if (played.Ends.size() < runs)
                restartIn = gapBlocks;
        }
        if (afterBlock)
            afterBlock(played);
        if (played.Ends.size() == runs && tailBlocks-- == 0)
            break;
    }
    return played;
}

// The first frame at which the two differ by more than Tolerance, or -1.
int64_t FirstDifference(const std::vector<float>& a, const std::vector<float>& b, float tolerance, float& largest)
{
    largest = 0;
    int64_t first = -1;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        const float d = std::fabs(a[i] - b[i]);
        largest = std::max(largest, d);
        if (d > tolerance && first < 0)
            first = int64_t(i / 2);
    }
    return first;
}

enum class TSwitch {
    BeforeFirstPlay, // ready before the music starts: every run from the render
    MidFirstRun,     // a third of a second into the first run
    AfterFirstRun,   // the first run live, the rest from the render
    Never,           // over the memory bound: live throughout
};

struct TLoopCase {
    const char* Name;
    std::vector<TNote> Notes;
    uint32_t TempoAt, Tempo;
    int GapBlocks;
    TSwitch Switch;
};

void PrintTo(const TLoopCase& c, std::ostream* os) { *os << c.Name; }

class LoopRender : public ::testing::TestWithParam<TLoopCase> {};

TEST_P(LoopRender, SoundsAsTheLiveSynthesizer)
{
    const TLoopCase& c = GetParam();
    TTempFolder folder;
    const std::string path = folder.File("tune.mid");
    WriteBytes(path, MidiBytes(c.Notes, c.TempoAt, c.Tempo));
    constexpr size_t Runs = 4;

    TMidiRenderOptions liveOnly;
    liveOnly.Enabled = false;
    auto live = OpenTune(path, liveOnly);
    ASSERT_TRUE(live);
    EXPECT_EQ(live->LoopRender(), TLoopRender::Off);
    const TPlayed want = Drive(*live, Runs, c.GapBlocks);
    ASSERT_EQ(want.Ends.size(), Runs);

    // One live run from a fresh synthesizer, rung out to silence.
    auto once = OpenTune(path, liveOnly);
    ASSERT_TRUE(once);
    const TPlayed run = Drive(*once, 1, 0);
    ASSERT_EQ(run.Ends.size(), 1u);
    EXPECT_EQ(run.Ends[0], want.Ends[0]);
    EXPECT_GT(*std::max_element(run.Out.begin(), run.Out.end()), 0.01f) << "the tune is heard";
    EXPECT_EQ(run.Out.back(), 0.0f) << "the tail has died away within the two seconds";
    // That run laid in at every start: a start is the first block after the
    // play that followed an end.
    std::vector<float> laid(want.Out.size());
    for (size_t k = 0; k < Runs; ++k) {
        const uint64_t start = k == 0 ? 0 : (want.Ends[k - 1] / Block + 1 + uint64_t(c.GapBlocks)) * Block;
        for (size_t i = 0; i < run.Out.size() && start * 2 + i < laid.size(); ++i)
            laid[start * 2 + i] += run.Out[i];
    }

    TMidiRenderOptions options;
    std::promise<void> go;
    std::shared_future<void> goSignal = go.get_future().share();
    const bool held = c.Switch == TSwitch::MidFirstRun || c.Switch == TSwitch::AfterFirstRun;
    if (held)
        options.BeforeRender = [goSignal] { goSignal.wait(); };
    if (c.Switch == TSwitch::Never)
        options.MaxBytes = 4096;
    auto device = OpenTune(path, options);
    ASSERT_TRUE(device);
    if (c.Switch == TSwitch::BeforeFirstPlay) {
        ASSERT_EQ(WaitRendered(*device), TLoopRender::Ready);
    }
    if (c.Switch == TSwitch::Never) {
        EXPECT_EQ(device->LoopRender(), TLoopRender::TooLong);
    }
    bool released = false;
    const TPlayed got = Drive(*device, Runs, c.GapBlocks, [&](const TPlayed& played) {
        const bool now =
            c.Switch == TSwitch::MidFirstRun ? played.Out.size() / 2 >= size_t(Rate) / 3 : played.Ends.size() == 1;
        if (held && now && !released) {
            EXPECT_EQ(device->LoopRender(), TLoopRender::Running); // held back until now
            go.set_value();
            released = true;
            EXPECT_EQ(WaitRendered(*device), TLoopRender::Ready);
        }
    });
    if (held) {
        EXPECT_TRUE(released);
    }

    // A wrong run length moves every end after it; a gap, a click or a lost
    // tail at a join shows as samples apart from the runs laid in.
    EXPECT_EQ(got.Ends, want.Ends);
    ASSERT_EQ(got.Out.size(), want.Out.size());
    float largest = 0;
    if (c.Switch == TSwitch::Never) {
        EXPECT_EQ(FirstDifference(got.Out, want.Out, 0.0f, largest), -1) << "live throughout";
        return;
    }
    // The tails end once below -100 dBFS, the live ones a block later.
    const int64_t first = FirstDifference(got.Out, laid, 1e-4f, largest);
    EXPECT_EQ(first, -1) << "first frame apart: " << first << " (runs end at " << want.Ends[0] << ", " << want.Ends[1]
                         << ", ...), largest difference " << largest;
    FirstDifference(got.Out, want.Out, 0.0f, largest);
    std::cout << "largest difference from the live loop: " << largest << "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Tunes, LoopRender,
    ::testing::Values(
        TLoopCase{"ReadyBeforePlay", {{60, 240}, {64, 240}, {67, 240}, {72, 240}}, 0, 0, 1, TSwitch::BeforeFirstPlay},
        TLoopCase{"ReadyMidFirstRun", {{60, 240}, {64, 240}, {67, 240}, {72, 240}}, 0, 0, 1, TSwitch::MidFirstRun},
        TLoopCase{"ReadyAfterFirstRun", {{60, 240}, {64, 240}, {67, 240}, {72, 240}}, 0, 0, 1, TSwitch::AfterFirstRun},
        // Shorter than its own tail, with a tempo change, restarted at once:
        // several tails ring at a time.
        TLoopCase{"ShortTuneTailsOverlap", {{67, 120}, {72, 120}}, 120, 250000, 0, TSwitch::AfterFirstRun},
        TLoopCase{"LongGapBeforeRestart", {{48, 480}, {55, 240}}, 0, 0, 8, TSwitch::BeforeFirstPlay},
        TLoopCase{"OverTheMemoryBound", {{60, 240}, {64, 240}}, 0, 0, 1, TSwitch::Never}),
    [](const ::testing::TestParamInfo<TLoopCase>& param) { return std::string(param.param.Name); });

// Music that stops while its loop is still being rendered: the device goes
// at once and takes the render thread with it (ThreadSanitizer runs this).
TEST(LoopRenderStop, ClosingMidRenderEndsTheRender)
{
    TTempFolder folder;
    const std::string path = folder.File("long.mid");
    std::vector<TNote> notes;
    for (int i = 0; i < 240; ++i)
        notes.push_back({uint8_t(48 + i % 24), 480}); // two minutes
    WriteBytes(path, MidiBytes(notes));

    for (bool playing : {false, true}) {
        std::promise<void> started;
        auto startedSignal = started.get_future();
        TMidiRenderOptions options;
        options.BeforeRender = [&] { started.set_value(); };
        auto device = OpenTune(path, options);
        ASSERT_TRUE(device);
        startedSignal.wait();
        if (playing) {
            ASSERT_TRUE(device->Play());
            std::vector<float> block(Block * 2);
            EXPECT_EQ(device->Render(block.data(), Block), -1);
        }
        EXPECT_EQ(device->LoopRender(), TLoopRender::Running);
        device.reset(); // waits for the render thread, which stops within a step
    }
}

} // namespace
