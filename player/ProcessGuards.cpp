// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/ProcessGuards.h"

#include "platform/core/SysUtils.h"
#include "platform/qt/ErrorBox.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace lf {

void OpenStandardStreams()
{
    // open() takes the lowest free number, so opening until a number above
    // 2 comes back fills every gap among 0 to 2 and only those.
    for (;;) {
        int fd = ::open("/dev/null", O_RDWR);
        if (fd < 0) // no /dev/null (a bare chroot): a placeholder still holds the number
            fd = ::open("/", O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return;
        if (fd > 2) {
            ::close(fd);
            return;
        }
    }
}

void IgnoreBrokenPipes()
{
    struct sigaction sa {};
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGPIPE, &sa, nullptr);
}

namespace {

// Open descriptors, or -1 when they cannot be counted (not even the one the
// count itself needs is free).
long OpenDescriptors()
{
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return -1;
    long count = -1; // the directory's own descriptor
    while (const dirent* entry = ::readdir(dir))
        count += entry->d_name[0] != '.';
    ::closedir(dir);
    return count;
}

} // namespace

bool EnoughDescriptors(std::string& message)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return true; // nothing known: let the start speak for itself
    long open = OpenDescriptors();
    auto free = [&] { return open < 0 ? 0 : long(limit.rlim_cur) - open; };
    if (limit.rlim_cur != RLIM_INFINITY && free() < DescriptorsNeeded && limit.rlim_cur < limit.rlim_max) {
        // The soft limit is ours to raise as far as the hard one.
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? rlim_t(open + DescriptorsNeeded)
                                                          : std::min(limit.rlim_max, rlim_t(open + DescriptorsNeeded));
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            limit = raised;
            open = OpenDescriptors();
        }
    }
    if (limit.rlim_cur == RLIM_INFINITY || free() >= DescriptorsNeeded)
        return true;
    message = "too few free file descriptors: " + std::to_string(free()) + " free under a limit of " +
              std::to_string(limit.rlim_cur) + ", " + std::to_string(DescriptorsNeeded) +
              " needed (raise it with ulimit -n)";
    return false;
}

namespace {

// The error number of a thread that could not be started, else 0.
int ThreadShortage(const std::exception& error)
{
    auto* system = dynamic_cast<const std::system_error*>(&error);
    if (!system ||
        (system->code().category() != std::generic_category() && system->code().category() != std::system_category()))
        return 0;
    int code = system->code().value();
    return code == EAGAIN || code == ENOMEM ? code : 0;
}

} // namespace

std::string StartupErrorText(const std::exception& error)
{
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return "not enough memory";
    if (int code = ThreadShortage(error))
        return std::string("not enough memory to start a thread (") + std::strerror(code) + ")";
    return ErrorText(error);
}

bool RanShortOfMemory(const std::exception& error)
{
    return dynamic_cast<const std::bad_alloc*>(&error) || ThreadShortage(error);
}

void ReportStartupError(const std::exception& error)
{
    if (RanShortOfMemory(error))
        std::fprintf(stderr, "lumenfold: %s\n", StartupErrorText(error).c_str());
    else
        ShowErrorBox(ErrorText(error));
}

bool AddressSpaceShort()
{
    constexpr size_t Probe = size_t(64) << 20;
    void* block = ::mmap(nullptr, Probe, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (block == MAP_FAILED)
        return true;
    ::munmap(block, Probe);
    return false;
}

void SayCannotOpenDisplay(const char* display)
{
    std::fprintf(stderr, "lumenfold: cannot open display '%s'\n", display ? display : "");
}

namespace {

std::atomic<bool> gNoConnection{false};
QtMessageHandler gPreviousHandler = nullptr;

void DisplayMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // The xcb plugin warns "could not connect to display X" and then Qt
    // gives up with a fatal message about reinstalling the application.
    if (type != QtFatalMsg && text.contains(QLatin1String("could not connect to display")))
        gNoConnection = true;
    if (type == QtFatalMsg && gNoConnection) {
        SayCannotOpenDisplay(std::getenv("DISPLAY"));
        std::fflush(stderr);
        ::_exit(1);
    }
    // A thread of Qt's own that cannot start (its D-Bus connection's) leaves
    // Qt waiting for it for ever.
    if (text.contains(QLatin1String("Thread creation error"))) {
        std::fprintf(stderr, "lumenfold: not enough memory to start a thread (%s)\n", text.toLocal8Bit().constData());
        std::fflush(stderr);
        ::_exit(1);
    }
    if ((type == QtFatalMsg || type == QtWarningMsg || type == QtCriticalMsg) && AddressSpaceShort()) {
        // Qt's own words may blame the installation; the first of them say
        // what failed.
        QString first = text.section(QLatin1Char('.'), 0, 0);
        std::fprintf(stderr, "lumenfold: not enough memory (%s)\n", first.toLocal8Bit().constData());
        std::fflush(stderr);
        ::_exit(1);
    }
    if (gPreviousHandler)
        gPreviousHandler(type, context, text);
}

} // namespace

void GuardDisplayConnection()
{
    static std::atomic<bool> installed{false};
    if (!installed.exchange(true))
        gPreviousHandler = qInstallMessageHandler(DisplayMessageHandler);
}

} // namespace lf
