#include "shell/Termination.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace lf {

namespace {
std::atomic<bool> gRequested{false};
int gPipe[2] = {-1, -1};

extern "C" void HandleSignal(int)
{
    gRequested.store(true);
    if (gPipe[1] >= 0) {
        char c = 1;
        [[maybe_unused]] auto n = ::write(gPipe[1], &c, 1); // async-signal-safe wake-up
    }
}
} // namespace

void InstallTermination()
{
    if (gPipe[0] >= 0)
        return;
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        gPipe[0] = gPipe[1] = -1;
    struct sigaction sa {};
    sa.sa_handler = HandleSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

bool TerminationRequested() { return gRequested.load(); }

void OnTermination(std::function<void()> handler)
{
    if (gPipe[0] < 0 || !QCoreApplication::instance())
        return;
    auto* notifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [handler] {
        char buf[16];
        while (::read(gPipe[0], buf, sizeof buf) > 0) {
        }
        handler();
    });
    if (gRequested.load())
        handler();
}

} // namespace lf
