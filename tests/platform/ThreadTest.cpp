#include "platform/threads/MainThread.h"
#include "platform/threads/MessagePump.h"
#include "platform/threads/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace lf;

namespace {

// A thread that makes synchronised calls until asked to stop.
class TCounter : public TThread {
public:
    std::atomic<int> Calls{0};
    std::vector<std::thread::id> CallThreads;
    int Limit = 1000000;

protected:
    void Execute() override
    {
        while (!Terminated() && Calls < Limit)
            Synchronize([this] {
                CallThreads.push_back(std::this_thread::get_id());
                ++Calls;
            });
    }
};

class TThrower : public TThread {
protected:
    void Execute() override { Synchronize([] { throw std::runtime_error("on main"); }); }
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

TEST(Thread, DestroyingARunningThreadEndsIt)
{
    auto t = std::make_unique<TCounter>();
    auto control = t->Control();
    t->Start();
    MainThreadWaitUntil([&] { return t->Calls >= 1; });
    t.reset();
    // The destructor asked the body to stop and waited for its end.
    EXPECT_TRUE(control->Terminated());
    EXPECT_TRUE(control->Finished());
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
