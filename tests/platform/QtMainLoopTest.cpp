// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/threads/MainThread.h"
#include "platform/threads/MessagePump.h"
#include "platform/qt/QtMainLoop.h"
#include "platform/threads/Thread.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace lf;

namespace {

class TSteps : public TThread {
public:
    ~TSteps() override { WaitFor(); }
    std::atomic<int> Steps{0};

protected:
    void Execute() override
    {
        for (int i = 0; i < 3; ++i)
            Synchronize([this] { ++Steps; });
    }
};

} // namespace

// With the adapter installed, the Qt event loop serves a thread's
// synchronised calls and its end-of-thread handler, and ProcessMessages
// handles Qt's events too.
TEST(QtMainLoop, EventLoopServesTheMainThreadQueue)
{
    int argc = 1;
    char name[] = "platform_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    InstallQtMainLoop();

    TSteps thread;
    bool ended = false;
    thread.OnTerminate = [&](TThread&) {
        ended = IsMainThread();
        QCoreApplication::quit();
    };
    thread.Start();
    QTimer::singleShot(10000, &app, [] { QCoreApplication::exit(1); }); // never hang
    EXPECT_EQ(app.exec(), 0);
    thread.WaitFor();
    EXPECT_EQ(thread.Steps, 3);
    EXPECT_TRUE(ended);

    bool timerRan = false;
    QTimer::singleShot(0, &app, [&] { timerRan = true; });
    for (int i = 0; i < 100 && !timerRan; ++i)
        ProcessMessages();
    EXPECT_TRUE(timerRan);

    // The rest on the main thread is Qt's own wait: a Qt event ends it, and
    // so does a wake from another thread.
    using namespace std::chrono;
    bool fired = false;
    QTimer::singleShot(0, &app, [&] { fired = true; });
    auto begun = steady_clock::now();
    while (!fired && steady_clock::now() - begun < seconds(30))
        WaitMessage(60000);
    EXPECT_TRUE(fired);
    std::thread waker([] {
        std::this_thread::sleep_for(milliseconds(20));
        WakeMessageWaits();
    });
    begun = steady_clock::now();
    WaitMessage(60000);
    waker.join();
    EXPECT_LT(steady_clock::now() - begun, seconds(30)) << "the wake was missed";

    SetMainThreadWaker(nullptr);
    SetMessagePump(nullptr);
    SetMessageWait(nullptr);
}
