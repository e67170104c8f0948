// SPDX-License-Identifier: GPL-3.0-or-later
// The media device as the player relies on it: status items, the end of a
// tune, and the completion notices posted to a window.
#include "platform/media/MediaControl.h"
#include "platform/media/MediaDevice.h"
#include "platform/qt/UtilityWindow.h"
#include "tests/music/MusicFixtures.h"

#include <gtest/gtest.h>

#include <thread>

using namespace lf;
using namespace lf::test;

namespace {

// A window that keeps the notices it gets.
class TNoticeWindow {
public:
    TNoticeWindow()
        : Handle(AllocateHWnd([this](TMessage& m) {
              if (m.Msg == MM_MCINOTIFY)
                  Codes.push_back(m.WParam);
          }))
    {}
    ~TNoticeWindow() { DeallocateHWnd(Handle); }
    TWindowHandle Handle;
    std::vector<std::uintptr_t> Codes;
};

std::uintptr_t Status(MCIDEVICEID device, uint32_t item)
{
    MCI_STATUS_PARMS p{};
    p.dwItem = item;
    EXPECT_EQ(mciSendCommandA(device, MCI_STATUS, MCI_WAIT | MCI_STATUS_ITEM, &p), 0u);
    return p.dwReturn;
}

MCIDEVICEID Open(const std::string& path, TWindowHandle window)
{
    MCI_OPEN_PARMS p{};
    p.dwCallback = window;
    p.lpstrElementName = path.c_str();
    EXPECT_EQ(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT | MCI_NOTIFY, &p), 0u);
    return p.wDeviceID;
}

MCIERROR Play(MCIDEVICEID device, TWindowHandle window)
{
    MCI_PLAY_PARMS p{};
    p.dwCallback = window;
    return mciSendCommandA(device, MCI_PLAY, MCI_NOTIFY, &p);
}

MCIERROR SeekToStart(MCIDEVICEID device)
{
    MCI_SEEK_PARMS p{};
    return mciSendCommandA(device, MCI_SEEK, MCI_WAIT | MCI_SEEK_TO_START, &p);
}

MCIERROR Close(MCIDEVICEID device)
{
    MCI_GENERIC_PARMS p{};
    return mciSendCommandA(device, MCI_CLOSE, 0, &p);
}

} // namespace

TEST(MidiTiming, FollowsTheTempoMapToTheLastEvent)
{
    struct Case {
        std::vector<TNote> Notes;
        uint32_t TempoAt, Tempo;
        uint64_t EndTick;
        double Seconds;
    };
    const Case cases[] = {
        {{{60, 480}}, 0, 0, 480, 0.5},
        {{{60, 480}, {62, 480}}, 480, 250000, 960, 0.75},  // second beat twice as fast
        {{{60, 960}}, 240, 1000000, 960, 0.25 + 0.75 * 2}, // change in the middle of a note
        {{{60, 1}}, 0, 0, 1, 500000.0 / 480 / 1e6},
    };
    for (const auto& c : cases) {
        const auto bytes = MidiBytes(c.Notes, c.TempoAt, c.Tempo);
        media::TMidiTiming timing;
        ASSERT_TRUE(media::ReadMidiTiming(bytes.data(), bytes.size(), timing));
        EXPECT_EQ(timing.EndTick, c.EndTick);
        EXPECT_NEAR(timing.Seconds, c.Seconds, 1e-9);
    }
    // Cut anywhere, the file is refused rather than misread.
    const auto bytes = MidiBytes({{60, 480}, {64, 480}});
    media::TMidiTiming timing;
    for (std::size_t size : {0ul, 4ul, 13ul, 20ul, bytes.size() - 1})
        EXPECT_FALSE(media::ReadMidiTiming(bytes.data(), size, timing)) << size;
}

struct TDeviceCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
    uint32_t Length; // ms
};

void PrintTo(const TDeviceCase& c, std::ostream* os) { *os << c.Name; }

class MediaDevice : public ::testing::TestWithParam<TDeviceCase> {};

// Length and position are reported for every kind; a tune that ends reports
// stopped at its length, and plays again after a seek to the start.
TEST_P(MediaDevice, ReportsLengthPositionAndEnd)
{
    TTempFolder folder;
    const std::string path = folder.File(GetParam().Name);
    WriteBytes(path, GetParam().Bytes);
    TNoticeWindow window;
    const MCIDEVICEID device = Open(path, window.Handle);
    ASSERT_NE(device, 0);
    EXPECT_EQ(Status(device, MCI_STATUS_LENGTH), GetParam().Length);
    EXPECT_EQ(Status(device, MCI_STATUS_POSITION), 0u);
    EXPECT_EQ(Status(device, MCI_STATUS_MODE), MCI_MODE_STOP);
    ASSERT_TRUE(RunLoopUntil([&] { return window.Codes.size() == 1; }, 1000));
    EXPECT_EQ(window.Codes[0], MCI_NOTIFY_SUCCESSFUL); // the open

    ASSERT_EQ(Play(device, window.Handle), 0u);
    EXPECT_EQ(Status(device, MCI_STATUS_MODE), MCI_MODE_PLAY);
    // The position moves from the first rendered block on, and stays below
    // the length while the device plays.
    uint32_t position = 0;
    ASSERT_TRUE(RunLoopUntil(
        [&] {
            position = uint32_t(Status(device, MCI_STATUS_POSITION));
            return position > 0;
        },
        5000));
    if (Status(device, MCI_STATUS_MODE) == MCI_MODE_PLAY) {
        EXPECT_LT(position, GetParam().Length);
    }
    ASSERT_TRUE(RunLoopUntil([&] { return window.Codes.size() == 2; }, 5000));
    EXPECT_EQ(window.Codes[1], MCI_NOTIFY_SUCCESSFUL); // the play reached the end
    EXPECT_EQ(Status(device, MCI_STATUS_MODE), MCI_MODE_STOP);
    EXPECT_EQ(Status(device, MCI_STATUS_POSITION), GetParam().Length);

    // Played at the end, it is done at once.
    ASSERT_EQ(Play(device, window.Handle), 0u);
    EXPECT_EQ(Status(device, MCI_STATUS_MODE), MCI_MODE_STOP);
    ASSERT_TRUE(RunLoopUntil([&] { return window.Codes.size() == 3; }, 1000));

    // From the start again; a second play supersedes the first one's notice,
    // and closing aborts the pending one.
    ASSERT_EQ(SeekToStart(device), 0u);
    EXPECT_EQ(Status(device, MCI_STATUS_POSITION), 0u);
    ASSERT_EQ(Play(device, window.Handle), 0u);
    ASSERT_EQ(Play(device, window.Handle), 0u);
    EXPECT_EQ(Status(device, MCI_STATUS_MODE), MCI_MODE_PLAY);
    ASSERT_EQ(Close(device), 0u);
    ASSERT_TRUE(RunLoopUntil([&] { return window.Codes.size() == 5; }, 1000));
    EXPECT_EQ(window.Codes[3], MCI_NOTIFY_SUPERSEDED);
    EXPECT_EQ(window.Codes[4], MCI_NOTIFY_ABORTED);
    RunLoopFor(50);
    EXPECT_EQ(window.Codes.size(), 5u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MediaDevice,
                         ::testing::Values(TDeviceCase{"tune.mid", MidiBytes({{60, 240}, {64, 240}}, 240, 250000), 375},
                                           TDeviceCase{"tone.wav", WavBytes(0.25), 250}),
                         [](const ::testing::TestParamInfo<TDeviceCase>& param) {
                             return std::string(param.param.Name).substr(0, 4);
                         });

TEST(MediaCommands, RefusesBadCommands)
{
    MCI_STATUS_PARMS status{};
    status.dwItem = MCI_STATUS_MODE;
    EXPECT_EQ(mciSendCommandA(7, MCI_STATUS, MCI_WAIT | MCI_STATUS_ITEM, &status), MCIERR_INVALID_DEVICE_ID);
    EXPECT_EQ(Close(0), MCIERR_INVALID_DEVICE_ID);
    MCI_OPEN_PARMS open{};
    EXPECT_NE(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT, &open), 0u); // no file name
    EXPECT_EQ(open.wDeviceID, 0);
    EXPECT_EQ(mciSendCommandA(0, 0x0899, 0, nullptr), MCIERR_UNRECOGNIZED_COMMAND);
}

TEST(UtilityWindow, HandlesPostsOnItsOwnThreadAndDropsThemOnceReleased)
{
    std::vector<std::pair<uint32_t, std::thread::id>> seen;
    TWindowHandle window = AllocateHWnd([&](TMessage& m) { seen.emplace_back(m.Msg, std::this_thread::get_id()); });
    ASSERT_TRUE(IsWindow(window));
    std::thread poster([&] {
        for (uint32_t msg = 1; msg <= 3; ++msg)
            EXPECT_TRUE(PostMessage(window, msg, 0, 0));
    });
    poster.join();
    EXPECT_TRUE(seen.empty()); // queued, not handled on the poster's thread
    ASSERT_TRUE(RunLoopUntil([&] { return seen.size() == 3; }, 1000));
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(seen[i].first, i + 1);
        EXPECT_EQ(seen[i].second, std::this_thread::get_id());
    }

    EXPECT_TRUE(PostMessage(window, 9, 0, 0));
    DeallocateHWnd(window);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(PostMessage(window, 10, 0, 0));
    RunLoopFor(50);
    EXPECT_EQ(seen.size(), 3u);
    // A new window never takes the old one's handle.
    TWindowHandle other = AllocateHWnd({});
    EXPECT_NE(other, window);
    DeallocateHWnd(other);
}
