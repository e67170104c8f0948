// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/Termination.h"

#include "platform/qt/ErrorBox.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <pthread.h>
#include <ctime>
#include <unistd.h>
#include <vector>

namespace lf {

namespace {
std::atomic<bool> Requested{false};
std::atomic<int> ReceivedSignal{0}; // the first termination signal
int SignalPipe[2] = {-1, -1};
// Armed by the first termination signal: its end ends the grace period.
// A timer, not a thread waiting for the signal: the start-up needs no
// thread, so a process that cannot have one still starts and says so.
timer_t GraceTimer;
bool HaveGraceTimer = false;
constexpr int GraceSignal = SIGALRM;
QPointer<QSocketNotifier> Notifier;
std::vector<std::function<void()>> Handlers;

extern "C" void HandleSignal(int number)
{
    int saved = errno;
    int none = 0;
    bool first = ReceivedSignal.compare_exchange_strong(none, number);
    Requested.store(true);
    char c = 1;
    if (SignalPipe[1] >= 0) [[maybe_unused]]
        auto n = ::write(SignalPipe[1], &c, 1); // async-signal-safe wake-up
    if (first && HaveGraceTimer) {
        itimerspec grace{};
        grace.it_value.tv_sec = TerminationGraceMs / 1000;
        grace.it_value.tv_nsec = long(TerminationGraceMs % 1000) * 1000000;
        ::timer_settime(GraceTimer, 0, &grace, nullptr); // async-signal-safe
    }
    errno = saved;
}

// Ends the process by signal Number's default action (the calling thread's
// mask must not hold it back). Only async-signal-safe calls: the grace
// period's end calls it from a signal handler.
[[noreturn]] void DieBy(int number)
{
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(number, &sa, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, number);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(number);
    ::_exit(128 + number); // not reached: the default action ends the process
}

// The grace period is over: the clean end did not finish in time.
extern "C" void HandleGraceEnd(int) { DieBy(ReceivedSignal.load()); }

void RunHandlers()
{
    CloseErrorBoxes();
    // A handler may add another (a mode that ends starts its own clean-up).
    for (size_t i = 0; i < Handlers.size(); ++i) {
        auto handler = Handlers[i];
        handler();
    }
}
} // namespace

void InstallTermination()
{
    if (SignalPipe[0] >= 0)
        return;
    if (::pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        SignalPipe[0] = SignalPipe[1] = -1;
    struct sigaction grace {};
    grace.sa_handler = HandleGraceEnd;
    sigemptyset(&grace.sa_mask);
    sigaction(GraceSignal, &grace, nullptr);
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = GraceSignal;
    HaveGraceTimer = ::timer_create(CLOCK_MONOTONIC, &event, &GraceTimer) == 0;
    struct sigaction sa {};
    sa.sa_handler = HandleSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

bool TerminationRequested() { return Requested.load(); }

int FinishTermination(int code)
{
    if (Requested.load()) {
        std::fflush(stderr);
        DieBy(ReceivedSignal.load());
    }
    return code;
}

void WatchTermination()
{
    if (Notifier || SignalPipe[0] < 0 || !QCoreApplication::instance())
        return;
    Notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(Notifier, &QSocketNotifier::activated, Notifier, [] {
        char buf[16];
        while (::read(SignalPipe[0], buf, sizeof buf) > 0) {
        }
        RunHandlers();
    });
    if (Requested.load())
        CloseErrorBoxes();
}

void OnTermination(std::function<void()> handler)
{
    WatchTermination();
    if (!Notifier)
        return;
    Handlers.push_back(handler);
    if (Requested.load())
        handler();
}

} // namespace lf
