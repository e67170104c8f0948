// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/threads/MainThread.h"
#include "platform/threads/MessagePump.h"
#include "platform/threads/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace lf;

namespace {

// A thread that makes synchronised calls until asked to stop. Each call
// notes whether it found the object still whole; the destructor ends the
// thread and waits for it while the members still exist.
class TCounter : public TThread {
public:
    ~TCounter() override
    {
        Terminate();
        WaitFor();
        Alive = false;
    }
    std::atomic<int> Calls{0};
    std::atomic<bool> Alive{true};
    std::atomic<int>* CallsOnDestroyed = nullptr; // the test's own counter
    std::vector<std::thread::id> CallThreads;
    int Limit = 1000000;

protected:
    void Execute() override
    {
        while (!Terminated() && Calls < Limit)
            Synchronize([this] {
                if (!Alive && CallsOnDestroyed)
                    ++*CallsOnDestroyed;
                CallThreads.push_back(std::this_thread::get_id());
                ++Calls;
            });
    }
};

class TThrower : public TThread {
public:
    ~TThrower() override { WaitFor(); }

protected:
    void Execute() override
    {
        Synchronize([] { throw std::runtime_error("on main"); });
    }
};

// The same, but its destructor does not wait: the base would be left to
// stop a thread whose derived part is already gone.
class TForgetful : public TThread {
public:
    ~TForgetful() override { Alive = false; }
    std::atomic<bool> Alive{true};

protected:
    void Execute() override
    {
        while (!Terminated())
            Synchronize([this] {
                if (!Alive)
                    std::fputs("a synchronised call ran on a destroyed object\n", stderr);
            });
    }
};

} // namespace

TEST(Thread, SynchronisedCallsRunOnTheMainThreadWhileItWaits)
{
    ASSERT_TRUE(IsMainThread());
    TCounter t;
    t.Limit = 5;
    bool ended = false;
    t.OnTerminate = [&](TThread&) {
        EXPECT_TRUE(IsMainThread());
        ended = true;
    };
    EXPECT_TRUE(t.Suspended());
    t.Start();
    t.WaitFor(); // serves the calls and the end-of-thread handler
    EXPECT_EQ(t.Calls, 5);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(t.Finished());
    for (auto id : t.CallThreads)
        EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(Thread, TerminateAndSelfFreeing)
{
    auto* t = new TCounter;
    t->SetFreeOnTerminate(true);
    t->SetPriority(TThreadPriority::tpLower);
    auto control = t->Control();
    bool ended = false;
    t->OnTerminate = [&](TThread&) { ended = true; };
    t->Start();
    MainThreadWaitUntil([&] { return t->Calls >= 3; });
    control->Terminate();
    control->WaitFor(); // the object frees itself meanwhile
    EXPECT_TRUE(ended);
    EXPECT_TRUE(control->Finished());
}

TEST(Thread, AnErrorOnTheMainThreadIsRaisedInTheThread)
{
    TThrower t;
    t.Start();
    t.WaitFor();
    ASSERT_TRUE(t.FatalException());
    EXPECT_THROW(std::rethrow_exception(t.FatalException()), std::runtime_error);
}

TEST(Thread, DestroyingARunningThreadEndsItBeforeItsMembersGo)
{
    // Paused 2 ms, the thread has a synchronised call queued when the
    // object is destroyed; it must find the object whole, every time.
    std::atomic<int> onDestroyed{0};
    for (int i = 0; i < 50; ++i) {
        auto t = std::make_unique<TCounter>();
        t->CallsOnDestroyed = &onDestroyed;
        t->Start();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        t.reset();
    }
    EXPECT_EQ(onDestroyed, 0);
}

TEST(ThreadDeathTest, TheBaseRefusesToOutliveItsDerivedPartWhileRunning)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Before, the base stopped the thread itself, and the call queued
    // meanwhile ran on the destroyed object; now the base refuses.
    EXPECT_DEATH(
        {
            auto t = std::make_unique<TForgetful>();
            t->Start();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            t.reset();
        },
        "must wait for it in its own destructor");
}

TEST(MainThread, QueueServedByTheMessagePumpAndTheWaker)
{
    std::atomic<int> wakes{0};
    SetMainThreadWaker([&] { ++wakes; });
    bool ran = false;
    std::thread other([&] { PostToMainThread([&] { ran = IsMainThread(); }); });
    other.join();
    EXPECT_GE(wakes, 1);
    EXPECT_FALSE(ran);
    ProcessMessages(); // the default pump serves the queue on the main thread
    EXPECT_TRUE(ran);
    SetMainThreadWaker(nullptr);

    int pumps = 0;
    SetMessagePump([&] { ++pumps; });
    ProcessMessages();
    SetMessagePump(nullptr);
    EXPECT_EQ(pumps, 1);
}
