// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/Termination.h"

#include "platform/qt/ErrorBox.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace lf {

namespace {
std::atomic<bool> Requested{false};
std::atomic<int> ReceivedSignal{0}; // the first termination signal
int SignalPipe[2] = {-1, -1};
int GracePipe[2] = {-1, -1};
QPointer<QSocketNotifier> Notifier;
std::vector<std::function<void()>> Handlers;

extern "C" void HandleSignal(int number)
{
    int saved = errno;
    int none = 0;
    ReceivedSignal.compare_exchange_strong(none, number);
    Requested.store(true);
    char c = 1;
    if (SignalPipe[1] >= 0) [[maybe_unused]]
        auto n = ::write(SignalPipe[1], &c, 1); // async-signal-safe wake-up
    if (GracePipe[1] >= 0) [[maybe_unused]]
        auto n = ::write(GracePipe[1], &c, 1);
    errno = saved;
}

// Ends the process by signal Number's default action (the calling thread's mask
// must not hold it back).
[[noreturn]] void DieBy(int number)
{
    std::fflush(stderr);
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

// Waits for the first signal, then gives the clean end its grace period.
void GraceWatch()
{
    char c;
    while (::read(GracePipe[0], &c, 1) < 0 && errno == EINTR) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(TerminationGraceMs));
    DieBy(ReceivedSignal.load());
}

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
    if (::pipe2(GracePipe, O_CLOEXEC) == 0) {
        ::fcntl(GracePipe[1], F_SETFL, O_NONBLOCK);
        std::thread(GraceWatch).detach();
    } else {
        GracePipe[0] = GracePipe[1] = -1;
    }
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
    if (Requested.load())
        DieBy(ReceivedSignal.load());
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
