// SPDX-License-Identifier: GPL-3.0-or-later
#include "music/PlaySound.h"
#include "tests/music/MusicFixtures.h"
#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <numeric>

using namespace lf;
using namespace lf::test;

namespace {

// Below this a frame counts as silence (-60 dBFS).
constexpr float Silence = 1e-3f;

// Four legato eighth notes at 120 bpm: 1 s; two sixteenths: 0.25 s.
const std::vector<TNote> Tune = {{60, 240}, {64, 240}, {67, 240}, {72, 240}};
const std::vector<TNote> ShortTune = {{67, 120}, {72, 120}};

struct TCommandCounts {
    size_t Status, Seek, Play;
};

TCommandCounts CountAfter(const std::vector<TMediaCommand>& commands, size_t from)
{
    TCommandCounts counts{0, 0, 0};
    for (size_t i = from; i < commands.size(); ++i) {
        counts.Status += commands[i].Command == MCI_STATUS;
        counts.Seek += commands[i].Command == MCI_SEEK;
        counts.Play += commands[i].Command == MCI_PLAY;
    }
    return counts;
}

} // namespace

// The heart of the player: a MIDI tune plays again from the start each time
// it ends, with hardly any silence added at the seam.
TEST(PlaySound, MidiTuneLoopsWithoutAddedSilence)
{
    TTempFolder folder;
    const std::string path = folder.File("song.mid");
    WriteBytes(path, MidiBytes(Tune)); // 1 s
    TCommandLog log;
    TCapture capture;
    {
        TPlaySound player(path);
        ASSERT_TRUE(player.Opened());
        ASSERT_TRUE(player.Play());
        ASSERT_TRUE(RunLoopUntil([&] { return capture.StartCount() >= 4; }, 15000))
            << "starts seen: " << capture.StartCount();
    }
    std::lock_guard lock(capture.Lock);
    const int rate = capture.Rate;
    ASSERT_GT(rate, 0);
    ASSERT_GE(capture.Ends.size(), 3u);

    auto peak = [&](uint64_t frame) { return capture.Peaks[frame - capture.Base]; };
    for (size_t k = 0; k < 3; ++k) {
        const uint64_t start = capture.Starts[k], end = capture.Ends[k], restart = capture.Starts[k + 1];
        // One run lasts as long as the tune.
        EXPECT_NEAR(static_cast<double>(end - start) / rate, 1.0, 0.03) << "run " << k;
        // It holds sound from start to end, not silence.
        uint64_t loud = 0;
        for (uint64_t f = start; f < end; ++f)
            loud += peak(f) >= Silence;
        EXPECT_GT(loud, (end - start) * 9 / 10) << "run " << k;

        // The device's end to the next run's start: the time the notice took.
        const double noticeGap = static_cast<double>(restart - end) / rate;
        // Silence heard at the seam: last sound before the restart to the
        // first sound after it.
        uint64_t lastSound = restart;
        while (lastSound > start && peak(lastSound - 1) < Silence)
            --lastSound;
        uint64_t firstSound = restart;
        while (firstSound - capture.Base < capture.Peaks.size() && peak(firstSound) < Silence)
            ++firstSound;
        const double heardGap = static_cast<double>(firstSound - lastSound) / rate;
        std::cout << "restart " << k + 1 << ": end to restart " << noticeGap * 1000 << " ms, silence heard "
                  << heardGap * 1000 << " ms\n";
        EXPECT_LE(noticeGap, 0.2);
        EXPECT_LE(heardGap, 0.2);
    }

    // Each restart is a seek to the start and a play with a notice.
    const auto commands = log.Take();
    size_t seeks = 0;
    for (size_t i = 0; i < commands.size(); ++i) {
        if (commands[i].Command != MCI_SEEK)
            continue;
        ++seeks;
        EXPECT_EQ(commands[i].Flags, MCI_WAIT | MCI_SEEK_TO_START);
        ASSERT_LT(i + 1, commands.size());
        EXPECT_EQ(commands[i + 1].Command, MCI_PLAY);
        EXPECT_EQ(commands[i + 1].Flags, MCI_NOTIFY);
        EXPECT_EQ(commands[i + 1].Result, 0u);
    }
    EXPECT_GE(seeks, 3u);
    EXPECT_EQ(commands.back().Command, MCI_CLOSE);
    // The notices were raised on the audio thread but handled here.
    EXPECT_EQ(log.CountFromOtherThreads(), 0u);
}

// Only an extension reading ".MID" in upper case loops; everything else,
// a .midi file included, plays once.
struct TExtensionCase {
    const char* Name;
    bool Loops;
};

void PrintTo(const TExtensionCase& c, std::ostream* os) { *os << c.Name; }

std::string ExtensionCaseName(const ::testing::TestParamInfo<TExtensionCase>& param)
{
    std::string name = param.param.Name;
    for (char& c : name)
        if (c == '.')
            c = '_';
    return name;
}

class PlaySoundExtension : public ::testing::TestWithParam<TExtensionCase> {};

TEST_P(PlaySoundExtension, LoopsOnlyForMid)
{
    TTempFolder folder;
    const std::string path = folder.File(GetParam().Name);
    const bool midi = path.find(".wav") == std::string::npos;
    WriteBytes(path, midi ? MidiBytes(ShortTune) : WavBytes(0.3));
    TCommandLog log;
    TCapture capture;
    TPlaySound player(path);
    ASSERT_TRUE(player.Opened());
    ASSERT_TRUE(player.Play());
    ASSERT_TRUE(RunLoopUntil([&] { return capture.EndCount() >= 1; }, 5000));
    RunLoopUntil([&] { return capture.StartCount() >= 2; }, 400);
    // The completion notice reached the window either way: the open notice
    // found the device playing (mode, length, position), the end notice
    // found it stopped (mode).
    EXPECT_GE(log.Count(MCI_STATUS), 4u);
    if (GetParam().Loops) {
        EXPECT_GE(capture.StartCount(), 2u);
        EXPECT_GE(log.Count(MCI_PLAY), 2u);
    } else {
        EXPECT_EQ(capture.StartCount(), 1u);
        EXPECT_EQ(log.Count(MCI_PLAY), 1u);
        EXPECT_EQ(log.Count(MCI_SEEK), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Names, PlaySoundExtension,
                         ::testing::Values(TExtensionCase{"song.mid", true}, TExtensionCase{"song.MID", true},
                                           TExtensionCase{"song.Mid", true}, TExtensionCase{"song.midi", false},
                                           TExtensionCase{"song.wav", false}),
                         ExtensionCaseName);

TEST(PlaySound, WavPlaysOnceThenFallsSilent)
{
    TTempFolder folder;
    const std::string path = folder.File("song.wav");
    WriteBytes(path, WavBytes(0.3));
    TCapture capture;
    TPlaySound player(path);
    ASSERT_TRUE(player.Opened());
    ASSERT_TRUE(player.Play());
    ASSERT_TRUE(RunLoopUntil([&] { return capture.EndCount() >= 1; }, 5000));
    RunLoopFor(200);
    std::lock_guard lock(capture.Lock);
    const uint64_t start = capture.Starts.at(0), end = capture.Ends.at(0);
    EXPECT_NEAR(static_cast<double>(end - start) / capture.Rate, 0.3, 0.001);
    float during = 0, after = 0;
    for (uint64_t f = start; f < end; ++f)
        during = std::max(during, capture.Peaks[f - capture.Base]);
    for (uint64_t f = end; f - capture.Base < capture.Peaks.size(); ++f)
        after = std::max(after, capture.Peaks[f - capture.Base]);
    EXPECT_NEAR(during, 16000.0 / 32768, 0.02);
    EXPECT_EQ(after, 0.0f);
}

// A tune with nothing to play ends as soon as it starts; it is not
// restarted, so the window's thread does not spin on its notices.
TEST(PlaySound, TuneWithNothingToPlayIsNotRestarted)
{
    auto tempoZero = MidiBytes(ShortTune);
    std::fill_n(tempoZero.begin() + 26, 3, 0); // the first tempo: 0 us per quarter
    const std::vector<uint8_t> emptyTrack = {'M', 'T',  'h',  'd', 0,   0,   0,   6, 0, 0, 0,
                                             1,   0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, 0};
    struct TCase {
        const char* Label;
        std::vector<uint8_t> Bytes;
    };
    for (const auto& c :
         {TCase{"no notes", MidiBytes({})}, TCase{"tempo 0", tempoZero}, TCase{"an empty track", emptyTrack}}) {
        SCOPED_TRACE(c.Label);
        TTempFolder folder;
        const std::string path = folder.File("song.mid");
        WriteBytes(path, c.Bytes);
        TCommandLog log;
        TCapture capture;
        TPlaySound player(path);
        if (!player.Opened())
            continue; // refused outright: nothing to restart either
        player.Play();
        // The end notice comes at once; give the loop time to act on it.
        ASSERT_TRUE(RunLoopUntil([&] { return log.Count(MCI_STATUS) >= 2; }, 5000));
        size_t mixed = 0;
        {
            std::lock_guard lock(capture.Lock);
            mixed = capture.Peaks.size();
        }
        RunLoopFor(300);
        EXPECT_EQ(log.Count(MCI_PLAY), 1u) << "restarted";
        EXPECT_EQ(log.Count(MCI_SEEK), 0u);
        std::lock_guard lock(capture.Lock);
        EXPECT_EQ(capture.Peaks.size(), mixed) << "the output runs on for a play that ended at once";
    }
}

// Nothing to play: no device, and messages to the window send no command.
struct TUnopenedCase {
    const char* Label;
    const char* Name; // in the test's folder; nullptr: the empty path
    std::vector<uint8_t> Bytes;
};

void PrintTo(const TUnopenedCase& c, std::ostream* os) { *os << c.Label; }

std::string UnopenedCaseName(const ::testing::TestParamInfo<TUnopenedCase>& param) { return param.param.Label; }

class PlaySoundUnopened : public ::testing::TestWithParam<TUnopenedCase> {};

TEST_P(PlaySoundUnopened, OpensNothingAndIgnoresMessages)
{
    TTempFolder folder;
    std::string path;
    if (GetParam().Name) {
        path = folder.File(GetParam().Name);
        if (!GetParam().Bytes.empty())
            WriteBytes(path, GetParam().Bytes);
    }
    TCommandLog log;
    TPlaySound player(path);
    EXPECT_FALSE(player.Opened());
    const auto open = log.Take();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].Command, MCI_OPEN);
    EXPECT_EQ(open[0].Flags, MCI_OPEN_ELEMENT | MCI_NOTIFY);
    EXPECT_NE(open[0].Result, 0u);
    for (uint32_t msg : {MM_MCINOTIFY, 0x0400u, 0x0012u})
        EXPECT_TRUE(PostMessage(open[0].Callback, msg, MCI_NOTIFY_SUCCESSFUL, 0));
    RunLoopFor(100);
    EXPECT_EQ(log.Count(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PlaySoundUnopened,
    ::testing::Values(TUnopenedCase{"EmptyPath", nullptr, {}}, TUnopenedCase{"Missing", "gone.mid", {}},
                      TUnopenedCase{"NotMidi", "noise.mid", {'R', 'I', 'F', 'F', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
                      TUnopenedCase{"UnknownKind", "notes.txt", {'h', 'e', 'l', 'l', 'o'}}),
    UnopenedCaseName);

// "Play Sound" off: the device is opened, never played, never restarted;
// the sound output does not run meanwhile, so no audio thread wakes the CPU.
struct TSilentCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
};

void PrintTo(const TSilentCase& c, std::ostream* os) { *os << c.Name; }

std::string SilentCaseName(const ::testing::TestParamInfo<TSilentCase>& param)
{
    return std::string(param.param.Name).substr(5); // the extension
}

class PlaySoundOff : public ::testing::TestWithParam<TSilentCase> {};

TEST_P(PlaySoundOff, OpenedButNotPlayedStaysSilentAndIdle)
{
    TTempFolder folder;
    const std::string path = folder.File(GetParam().Name);
    WriteBytes(path, GetParam().Bytes);
    TCommandLog log;
    TCapture capture;
    TPlaySound player(path);
    ASSERT_TRUE(player.Opened());
    const TWindowHandle window = log.Window();
    ASSERT_TRUE(RunLoopUntil([&] { return log.Count(MCI_STATUS) >= 1; }, 5000)); // the open notice arrives
    for (int i = 0; i < 3; ++i)
        PostMessage(window, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, 1);
    ASSERT_TRUE(RunLoopUntil([&] { return log.Count(MCI_STATUS) >= 4; }, 5000));
    size_t mixed = 0;
    {
        std::lock_guard lock(capture.Lock);
        mixed = capture.Peaks.size();
    }
    RunLoopFor(300); // and nothing more: no seek, no play, no output
    const auto counts = CountAfter(log.Take(), 0);
    EXPECT_EQ(counts.Status, 4u); // the open notice and three more, each one mode query
    EXPECT_EQ(counts.Seek, 0u);
    EXPECT_EQ(counts.Play, 0u);
    std::lock_guard lock(capture.Lock);
    EXPECT_EQ(capture.Peaks.size(), mixed); // 300 ms of a running output would be 13,000 frames
    EXPECT_EQ(std::accumulate(capture.Peaks.begin(), capture.Peaks.end(), 0.0f,
                              [](float a, float b) { return std::max(a, b); }),
              0.0f);
    EXPECT_TRUE(capture.Starts.empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, PlaySoundOff,
                         ::testing::Values(TSilentCase{"song.mid", MidiBytes(ShortTune)},
                                           TSilentCase{"song.wav", WavBytes(0.3)}),
                         SilentCaseName);

// A message in the middle of the tune: the check looks (mode, length,
// position) and changes nothing.
TEST(PlaySound, MessageMidTuneChangesNothing)
{
    TTempFolder folder;
    const std::string path = folder.File("song.mid");
    WriteBytes(path, MidiBytes(Tune));
    TCommandLog log;
    TCapture capture;
    TPlaySound player(path);
    ASSERT_TRUE(player.Play());
    ASSERT_TRUE(RunLoopUntil([&] { return capture.StartCount() >= 1; }, 2000));
    RunLoopFor(300);
    const size_t before = log.Count();
    ASSERT_TRUE(PostMessage(log.Window(), 0x0400, 0, 0));
    ASSERT_TRUE(RunLoopUntil([&] { return log.Count() >= before + 3; }, 5000)) << "the message was not handled";
    const auto commands = log.Take();
    ASSERT_EQ(commands.size(), before + 3);
    for (size_t i = before; i < commands.size(); ++i) {
        EXPECT_EQ(commands[i].Command, MCI_STATUS);
        EXPECT_EQ(commands[i].Flags, MCI_WAIT | MCI_STATUS_ITEM);
    }
    EXPECT_EQ(capture.StartCount(), 1u);
    EXPECT_EQ(capture.EndCount(), 0u);
}

// Freeing the player mid-tune: the window goes first (a queued message is
// never handled), then the close stops the sound.
TEST(PlaySound, FreeingWhilePlayingStopsTheMusic)
{
    TTempFolder folder;
    const std::string song = folder.File("song.mid"), other = folder.File("other.wav");
    WriteBytes(song, MidiBytes(Tune));
    WriteBytes(other, WavBytes(0.2));
    TCapture capture;
    // A second, silent player keeps the output running after the first goes.
    TPlaySound keepsOutputOpen(other);
    ASSERT_TRUE(keepsOutputOpen.Opened());
    TCommandLog log;
    auto player = std::make_unique<TPlaySound>(song);
    const TWindowHandle window = log.Window();
    ASSERT_TRUE(player->Play());
    ASSERT_TRUE(RunLoopUntil([&] { return capture.StartCount() >= 1; }, 2000));
    RunLoopFor(300);
    ASSERT_TRUE(PostMessage(window, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, 1)); // queued, not yet handled
    const size_t before = log.Count();
    player.reset();
    const uint64_t freedAt = capture.FramesSeen();
    RunLoopFor(300);

    const auto commands = log.Take();
    ASSERT_EQ(commands.size(), before + 1);
    EXPECT_EQ(commands.back().Command, MCI_CLOSE);
    EXPECT_EQ(commands.back().Flags, 0u);
    EXPECT_EQ(commands.back().Result, 0u);
    EXPECT_FALSE(PostMessage(window, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, 1));

    std::lock_guard lock(capture.Lock);
    ASSERT_GT(capture.Base + capture.Peaks.size(), freedAt + 4096);
    float before_ = 0, after = 0;
    for (uint64_t f = capture.Starts.at(0); f < freedAt; ++f)
        before_ = std::max(before_, capture.Peaks[f - capture.Base]);
    for (uint64_t f = freedAt + 1024; f - capture.Base < capture.Peaks.size(); ++f)
        after = std::max(after, capture.Peaks[f - capture.Base]);
    EXPECT_GT(before_, 0.01f);
    EXPECT_EQ(after, 0.0f);
}

// No sound system at all: the device fails to open and the show goes on
// silently.
TEST(PlaySound, NoSoundSystemFailsCleanly)
{
    TTempFolder folder;
    const std::string path = folder.File("song.mid");
    WriteBytes(path, MidiBytes(ShortTune));
    {
        TScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
        TPlaySound player(path);
        EXPECT_FALSE(player.Opened());
        EXPECT_FALSE(player.Play());
        RunLoopFor(50);
    }
    TPlaySound player(path);
    EXPECT_TRUE(player.Opened());
}
