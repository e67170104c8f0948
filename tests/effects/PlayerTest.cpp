// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"

#include "effects/Effect.h"
#include "platform/threads/MainThread.h"
#include "platform/threads/MessagePump.h"
#include "platform/core/Ticks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace lf;
using namespace lf::test;

namespace {

constexpr int32_t W = 40, H = 10;

// A player on a small canvas with effect 2. The player reports each frame
// it has drawn (OnFrameDrawn): the recorder notes the progress of each.

struct TPlayerFixture : ::testing::Test {
    TBitmap target{W, H}, picture{W, H};
    std::unique_ptr<TEffect> player = std::make_unique<TEffect>(target.Canvas(), W, H);
    std::mutex mutex;
    std::vector<int> frames;
    std::vector<std::thread::id> frameThreads;
    std::atomic<uint32_t> now{1000};
    std::atomic<int> pumps{0};
    std::vector<uint32_t> rests; // what each wait was asked for, in ms

    void SetUp() override
    {
        Paint(picture);
        player->FEffectType = 2;
        player->FThreaded = false;
        player->SetPicture(&picture);
        player->OnFrameDrawn = [this] {
            std::lock_guard lock(mutex);
            frames.push_back(player->Progress());
            frameThreads.push_back(std::this_thread::get_id());
        };
        // Time moves only when the loop pumps (1 ms per pump) or rests
        // (the whole rest asked for).
        SetTickSource([this] { return now.load(); });
        SetMessagePump([this] {
            ++pumps;
            now += 1;
        });
        SetMessageWait([this](uint32_t ms, const std::function<bool()>&) {
            {
                std::lock_guard lock(mutex);
                rests.push_back(ms);
            }
            now += ms;
        });
    }
    void TearDown() override
    {
        player.reset();
        SetTickSource(nullptr);
        SetMessagePump(nullptr);
        SetMessageWait(nullptr);
    }
    std::vector<uint32_t> Rests()
    {
        std::lock_guard lock(mutex);
        return rests;
    }
    std::vector<int> Frames()
    {
        std::lock_guard lock(mutex);
        return frames;
    }
};

std::vector<int> Range(int from, int to, int step)
{
    std::vector<int> out;
    for (int p = from; step > 0 ? p <= to : p >= to; p += step)
        out.push_back(p);
    return out;
}

} // namespace

TEST_F(TPlayerFixture, NewPlayerSkipsFrameZeroSecondRunStartsThere)
{
    player->Run();
    EXPECT_EQ(Frames(), Range(4, 100, 4));
    EXPECT_FALSE(player->Busy());
    EXPECT_EQ(player->Progress(), 100);
    frames.clear();
    player->Run();
    EXPECT_EQ(Frames(), Range(0, 100, 4));
}

TEST_F(TPlayerFixture, StepsLandOnTheEndValueBothWays)
{
    player->FStep = 3;
    player->Run();
    auto want = Range(3, 99, 3);
    want.push_back(100);
    EXPECT_EQ(Frames(), want);

    frames.clear();
    player->FReverse = true;
    player->Run(); // starts at 100, where the progress already is: no starting frame
    want = Range(97, 1, -3);
    want.push_back(0);
    EXPECT_EQ(Frames(), want);
    EXPECT_EQ(player->Progress(), 0);

    frames.clear();
    player->FReverse = false;
    player->FStep = 250; // wider than the whole way
    player->Run();
    EXPECT_EQ(Frames(), (std::vector<int>{100}));
}

TEST_F(TPlayerFixture, UnthreadedWaitIsStrictlyMoreThanTheDelayAndSurvivesTheWrap)
{
    std::vector<uint32_t> times;
    player->OnFrameDrawn = [&] { times.push_back(now); };
    size_t expectFrames = 25; // a new player draws no frame at 0
    for (uint32_t start : {1000u, 0xFFFFFFF0u}) {
        for (uint16_t delay : {uint16_t(0), uint16_t(10)}) {
            SCOPED_TRACE(testing::Message() << "start " << start << " delay " << delay);
            now = start;
            pumps = 0;
            rests.clear();
            times.clear();
            player->FDelay = delay;
            player->Run();
            // 25 frames, no wait after the last. Each wait pumps once, rests
            // once for what is left of the delay plus 1 ms (none when the
            // pump alone passed it), and pumps again.
            ASSERT_EQ(times.size(), expectFrames);
            // A starting frame at 0 is followed by the loop's first frame at
            // once; between the loop's own frames lies a wait.
            for (size_t i = times.size() - 24; i < times.size(); ++i) {
                uint32_t span = times[i] - times[i - 1];
                EXPECT_GT(span, delay);
                EXPECT_LE(span, delay + 2u);
            }
            EXPECT_EQ(pumps, delay ? 48 : 24);
            EXPECT_EQ(Rests(), std::vector<uint32_t>(delay ? 24 : 0, delay));
            expectFrames = 26;
        }
    }
}

TEST_F(TPlayerFixture, DrawingTimeCountsTowardsTheDelay)
{
    player->FDelay = 10;
    player->OnFrameDrawn = [this] { now += 8; }; // every frame takes 8 ms
    player->Run();
    // 8 ms drawn and 1 pumped: the rest is 2 ms, which makes it 11.
    EXPECT_EQ(Rests(), std::vector<uint32_t>(24, 2u));
}

TEST_F(TPlayerFixture, ALongDelayRestsInBoundedPieces)
{
    player->FDelay = 250;
    player->FStep = 50;
    player->Run();
    // One wait: 1 ms pumped before each piece, 100 + 100 + 48 rested: 251.
    EXPECT_EQ(Rests(), (std::vector<uint32_t>{100, 100, 48}));
    EXPECT_EQ(pumps, 4);
}

TEST_F(TPlayerFixture, EffectWithoutNumberPacesAndDrawsNothing)
{
    TBitmap before;
    before.Assign(target);
    player->FEffectType = 51;
    player->FDelay = 5;
    player->Run();
    EXPECT_EQ(Rests(), std::vector<uint32_t>(24, 5u));
    EXPECT_EQ(player->Progress(), 100);
    EXPECT_FALSE(player->Busy());
    EXPECT_TRUE(SamePixels(target, before));
}

TEST_F(TPlayerFixture, StepZeroRunsUntilStopFromAnotherThread)
{
    player->FStep = 0;
    player->FDelay = 1;
    std::thread loop([this] { player->Run(); });
    while (pumps < 50)
        std::this_thread::yield();
    EXPECT_TRUE(player->Busy());
    player->Stop();
    EXPECT_FALSE(player->Busy()) << "clear as soon as Stop returns";
    loop.join();
    EXPECT_TRUE(Frames().empty()) << "the progress never moved from 0";
}

TEST_F(TPlayerFixture, ManualModeDrawsEveryCallUntilStop)
{
    player->FManual = true;
    player->Run();
    EXPECT_TRUE(player->Busy());
    // In manual mode every SetProgress draws, the starting one included.
    EXPECT_EQ(Frames(), (std::vector<int>{0}));
    player->SetProgress(30);
    player->SetProgress(30); // same value: drawn again
    player->SetProgress(250);
    EXPECT_EQ(Frames(), (std::vector<int>{0, 30, 30, 100}));

    frames.clear();
    player->Run(); // while busy: nothing
    EXPECT_TRUE(Frames().empty());
    EXPECT_EQ(player->Progress(), 100);

    player->Stop();
    EXPECT_FALSE(player->Busy());
    player->Stop(); // idle: nothing
    EXPECT_FALSE(player->Busy());
}

TEST_F(TPlayerFixture, ProgressOutsideATransitionIsIgnored)
{
    player->SetProgress(50);
    EXPECT_EQ(player->Progress(), 0);
    EXPECT_TRUE(Frames().empty());
}

TEST_F(TPlayerFixture, SwitchingToManualWhileRunningKeepsBusy)
{
    player->OnFrameDrawn = [this] {
        if (player->Progress() == 12)
            player->FManual = true;
    };
    player->Run();
    EXPECT_EQ(player->Progress(), 12);
    EXPECT_TRUE(player->Busy()) << "the caller now drives it";
    player->Stop();
    EXPECT_FALSE(player->Busy());
}

TEST_F(TPlayerFixture, WithoutAPictureRunDoesNothing)
{
    TBitmap empty;
    const TBitmap* nones[] = {nullptr, &empty};
    for (const TBitmap* none : nones) {
        player->SetPicture(none);
        EXPECT_EQ(player->Picture(), nullptr);
        player->Run();
        EXPECT_FALSE(player->Busy());
        EXPECT_TRUE(Frames().empty());
    }
    player->SetPicture(&picture);
    player->Run();
    EXPECT_EQ(Frames().size(), 25u);
    // The player keeps its own copy.
    picture.ScanLine(0)[0] = 0;
    EXPECT_NE(player->Picture()->Pixel(0, 0), 0u);
}

TEST_F(TPlayerFixture, ManualWithoutPictureStoresButDrawsNothing)
{
    player->FManual = true;
    player->SetPicture(nullptr);
    player->SetProgress(40);
    EXPECT_EQ(player->Progress(), 40);
    EXPECT_TRUE(Frames().empty());
}

TEST_F(TPlayerFixture, RunBeforeAnyPictureUsesTheEmptyBitmap)
{
    TEffect fresh(target.Canvas(), W, H);
    fresh.FThreaded = false;
    fresh.FEffectType = 2;
    fresh.Run(); // not refused; draws from an empty picture, which changes nothing
    EXPECT_FALSE(fresh.Busy());
    EXPECT_EQ(fresh.Progress(), 100);
}

TEST_F(TPlayerFixture, AFailedFrameEndsRunAndReleasesTheLock)
{
    target.Canvas().OnChanged = [this](const TRect&) {
        if (player->Progress() == 12) // a frame that draws (8 adds nothing new)
            throw std::runtime_error("drawing failed");
    };
    EXPECT_THROW(player->Run(), std::runtime_error);
    EXPECT_FALSE(player->Busy());
    EXPECT_EQ(player->Progress(), 12);
    EXPECT_TRUE(OtherThreadCanLock(target.Canvas()));
}

// Threaded mode: the test thread is the main thread and serves the queue.
TEST_F(TPlayerFixture, ThreadedRunDrawsEveryFrameOnTheMainThread)
{
    SetTickSource(nullptr);
    player->FThreaded = true;
    player->FDelay = 1;
    player->Run();
    EXPECT_TRUE(player->Busy()) << "returns at once";
    MainThreadWaitUntil([this] { return !player->Busy(); });
    EXPECT_EQ(Frames(), Range(4, 100, 4));
    for (auto id : frameThreads)
        EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(player->Progress(), 100);
}

TEST_F(TPlayerFixture, ThreadedStopReturnsAfterTheThreadHasEnded)
{
    SetTickSource(nullptr);
    player->FThreaded = true;
    player->FDelay = 1;
    player->Run();
    MainThreadWaitUntil([this] { return Frames().size() >= 3; });
    player->Stop();
    EXPECT_FALSE(player->Busy());
    size_t drawn = Frames().size();
    EXPECT_LT(drawn, 25u);
    ServeMainThreadQueue(); // nothing is left to draw
    EXPECT_EQ(Frames().size(), drawn);
    // The player runs again afterwards.
    player->Run();
    MainThreadWaitUntil([this] { return !player->Busy(); });
    EXPECT_EQ(player->Progress(), 100);
}

TEST_F(TPlayerFixture, DestroyingThePlayerEndsItsThread)
{
    SetTickSource(nullptr);
    player->FThreaded = true;
    player->FDelay = 20;
    player->Run();
    MainThreadWaitUntil([this] { return Frames().size() >= 1; });
    player.reset(); // waits for the thread before the picture goes
    size_t drawn = Frames().size();
    EXPECT_LT(drawn, 25u);
    ServeMainThreadQueue();
    EXPECT_EQ(Frames().size(), drawn);
}

TEST_F(TPlayerFixture, ThreadedFailureEndsTheThreadQuietly)
{
    SetTickSource(nullptr);
    player->FThreaded = true;
    player->FDelay = 1;
    target.Canvas().OnChanged = [this](const TRect&) {
        if (player->Progress() == 12) // a frame that draws (8 adds nothing new)
            throw std::runtime_error("drawing failed");
    };
    player->Run();
    MainThreadWaitUntil([this] { return !player->Busy(); });
    EXPECT_EQ(player->Progress(), 12);
}

// The real wait, on the real clock: the loop rests between frames instead of
// pumping without end, and whatever should cut the rest short does so.
struct TRestingPlayer : TPlayerFixture {
    void SetUp() override
    {
        TPlayerFixture::SetUp();
        SetTickSource(nullptr);
        SetMessageWait(nullptr);
        SetMessagePump([this] {
            ++pumps;
            ServeMainThreadQueue(); // what the default pump does here
        });
    }
};

TEST_F(TRestingPlayer, FramesRestInsteadOfPumping)
{
    player->FDelay = 30;
    player->Run();
    EXPECT_EQ(Frames().size(), 25u);
    // A spinning wait pumps thousands of times per frame; a resting one a
    // handful (once before and once after its rest, more only if woken).
    EXPECT_LE(pumps, 24 * 6);
}

TEST_F(TRestingPlayer, StopFromAnotherThreadEndsALongRest)
{
    player->FStep = 0; // never ends by itself
    player->FDelay = 60000;
    auto loop = std::async(std::launch::async, [this] { player->Run(); });
    while (pumps < 1)
        std::this_thread::yield();
    player->Stop(); // possibly just before the rest begins: not missed either
    EXPECT_EQ(loop.wait_for(std::chrono::seconds(30)), std::future_status::ready)
        << "the rest waited out the whole minute";
}

TEST_F(TRestingPlayer, TheMainThreadServesItsQueueWhileItRests)
{
    ASSERT_TRUE(IsMainThread());
    player->FStep = 0;
    player->FDelay = 60000;
    std::atomic<bool> servedWhileBusy{false};
    std::thread poster([&] {
        while (pumps < 1)
            std::this_thread::yield();
        PostToMainThread([&] {
            servedWhileBusy = player->Busy();
            player->Stop();
        });
    });
    auto begun = std::chrono::steady_clock::now();
    player->Run(); // on the main thread: the queued call runs in the rest
    poster.join();
    EXPECT_TRUE(servedWhileBusy);
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(30));
}
