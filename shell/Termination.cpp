/*
 * Turns SIGTERM and SIGINT into an orderly end with a time limit. The signal handler records the
 * signal and writes a byte to two pipes: one wakes a QSocketNotifier on the Qt event loop, which
 * runs the registered handlers, the other a detached thread that kills the process after the grace
 * period. InstallTermination must come before WatchTermination, which needs the pipe and a
 * QCoreApplication.
 */
#include "shell/Termination.h"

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
std::atomic<bool> gRequested{false};
std::atomic<int> gSignal{0}; // the first termination signal
int gPipe[2] = {-1, -1};
int gGracePipe[2] = {-1, -1};
QPointer<QSocketNotifier> gNotifier;
std::vector<std::function<void()>> gHandlers;

extern "C" void HandleSignal(int number)
{
    int saved = errno;
    int none = 0;
    // Swaps only while gSignal is 0, so SIGINT (2) followed by SIGTERM (15) leaves 2 for DieBy.
    gSignal.compare_exchange_strong(none, number);
    gRequested.store(true);
    char c = 1;
    if (gPipe[1] >= 0)
        [[maybe_unused]] auto n = ::write(gPipe[1], &c, 1); // async-signal-safe wake-up
    if (gGracePipe[1] >= 0)
        [[maybe_unused]] auto n = ::write(gGracePipe[1], &c, 1);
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
    while (::read(gGracePipe[0], &c, 1) < 0 && errno == EINTR) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(TerminationGraceMs));
    DieBy(gSignal.load());
}

void RunHandlers()
{
    CloseErrorBoxes();
    // A handler may add another (a mode that ends starts its own clean-up).
    for (size_t i = 0; i < gHandlers.size(); ++i) {
        // Called through a copy: a push_back from inside the handler may reallocate gHandlers and
        // destroy the function being run.
        auto handler = gHandlers[i];
        handler();
    }
}
} // namespace

void InstallTermination()
{
    if (gPipe[0] >= 0)
        return;
    // Non-blocking at both ends: a full pipe cannot stall the signal handler, and the notifier's
    // drain loop stops once the pipe is empty.
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        gPipe[0] = gPipe[1] = -1;
    if (::pipe2(gGracePipe, O_CLOEXEC) == 0) {
        ::fcntl(gGracePipe[1], F_SETFL, O_NONBLOCK);
        std::thread(GraceWatch).detach();
    } else {
        gGracePipe[0] = gGracePipe[1] = -1;
    }
    struct sigaction sa {};
    sa.sa_handler = HandleSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

bool TerminationRequested() { return gRequested.load(); }

// After a termination signal this does not return: the process dies by the first signal, and code
// is dropped.
int FinishTermination(int code)
{
    if (gRequested.load())
        DieBy(gSignal.load());
    return code;
}

void WatchTermination()
{
    if (gNotifier || gPipe[0] < 0 || !QCoreApplication::instance())
        return;
    gNotifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(gNotifier, &QSocketNotifier::activated, gNotifier, [] {
        char buf[16];
        while (::read(gPipe[0], buf, sizeof buf) > 0) {
        }
        RunHandlers();
    });
    if (gRequested.load())
        CloseErrorBoxes();
}

void OnTermination(std::function<void()> handler)
{
    WatchTermination();
    if (!gNotifier)
        return;
    gHandlers.push_back(handler);
    // A late handler runs here and, if the wake-up byte is still unread, again from the notifier,
    // so it must bear a second call.
    if (gRequested.load())
        handler();
}

} // namespace lf
