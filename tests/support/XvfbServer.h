// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Starts a private Xvfb (or a nested Xephyr) for a test and stops it
// afterwards. The server picks a free display number itself (-displayfd), so
// parallel tests never clash.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace lf::test {

// A display name no X server answers on this machine now: the first from
// :1990 up with neither a socket nor a lock file (another program's server
// may have taken any fixed number, :77 as well as :0).
inline std::string UnusedDisplay()
{
    for (int n = 1990;; ++n) {
        const std::string number = std::to_string(n);
        if (access(("/tmp/.X11-unix/X" + number).c_str(), F_OK) != 0 &&
            access(("/tmp/.X" + number + "-lock").c_str(), F_OK) != 0)
            return ":" + number;
    }
}

// An X server of ours: it picks a free display number itself (-displayfd)
// and is stopped with the object.
class TXServer {
public:
    TXServer(const TXServer&) = delete;
    TXServer& operator=(const TXServer&) = delete;
    ~TXServer()
    {
        if (FPid > 0) {
            kill(FPid, SIGTERM);
            waitpid(FPid, nullptr, 0);
        }
    }

    bool Running() const { return !FDisplay.empty(); }
    const std::string& Display() const { return FDisplay; }
    // Ends the server now, as a crash or a log-out would for its clients.
    void Stop()
    {
        if (FPid > 0) {
            kill(FPid, SIGKILL);
            waitpid(FPid, nullptr, 0);
            FPid = -1;
        }
    }

protected:
    TXServer() = default;

    // Runs Program with Args after "-displayfd N"; Host, when given, is the
    // display a nested server opens its window on.
    void Start(const char* program, std::vector<std::string> args, const std::string& host = "")
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        FPid = fork();
        if (FPid == 0) {
            close(fds[0]);
            if (!host.empty())
                setenv("DISPLAY", host.c_str(), 1);
            args.insert(args.begin(), {program, "-displayfd", std::to_string(fds[1])});
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execvp(program, argv.data());
            _exit(127);
        }
        close(fds[1]);
        char buf[32] = {};
        ssize_t n = 0, got;
        while (n < ssize_t(sizeof buf - 1) && (got = read(fds[0], buf + n, sizeof buf - 1 - size_t(n))) > 0) {
            n += got;
            if (buf[n - 1] == '\n')
                break;
        }
        close(fds[0]);
        if (n > 0)
            FDisplay = ":" + std::string(buf, size_t(n - (buf[n - 1] == '\n' ? 1 : 0)));
    }

private:
    pid_t FPid = -1;
    std::string FDisplay;
};

class TXvfbServer : public TXServer {
public:
    explicit TXvfbServer(const std::string& screen = "1024x768x24")
    {
        Start("Xvfb", {"-screen", "0", screen, "-nolisten", "tcp", "-noreset"});
    }
};

// A nested X server in a window of Host's display, whose screen size RandR
// can change (xrandr -s), which Xvfb's cannot.
class TXephyrServer : public TXServer {
public:
    TXephyrServer(const std::string& host, const std::string& size)
    {
        Start("Xephyr", {"-screen", size, "-resizeable", "-nolisten", "tcp", "-noreset"}, host);
    }
};

} // namespace lf::test
