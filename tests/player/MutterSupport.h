// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A private headless mutter for the GNOME end-to-end tests: GNOME's own
// compositor (no layer shell, no virtual-keyboard protocol) on virtual
// monitors, on a session bus of its own, its settings in memory. Input goes
// in through its remote-desktop interface (witness/MutterInput.cpp), the
// one way into mutter's headless seat: one session for the compositor's
// whole life, primed until a window sees a first key.
#include "tests/support/TempFolder.h"
#include "tests/support/WaitFor.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace lf::test {

class TMutter {
public:
    // Monitors: the virtual monitors' sizes, "800x600", the first primary.
    explicit TMutter(const std::vector<std::string>& monitors)
    {
        if (std::system("command -v mutter dbus-daemon >/dev/null 2>&1") != 0) {
            FError = "mutter is not installed (scripts/setup.sh installs it)";
            return;
        }
        chmod(Runtime.Path().c_str(), 0700);
        FBus = "unix:path=" + Runtime.File("bus");
        FBusPid = Spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + FBus},
                        Runtime.File("bus.log"));
        if (!WaitFor([&] { return std::filesystem::exists(Runtime.File("bus")); }, std::chrono::seconds(10))) {
            FError = "no session bus:\n" + Slurp(Runtime.File("bus.log"));
            return;
        }
        std::vector<std::string> argv{"mutter", "--headless", "--wayland", "--no-x11", "--wayland-display", Display};
        for (const auto& m : monitors)
            argv.insert(argv.end(), {"--virtual-monitor", m});
        FPid = Spawn(argv, Runtime.File("mutter.log"), {{"GSETTINGS_BACKEND", "memory"}});
        if (!WaitFor([&] { return std::filesystem::exists(Runtime.File(Display)); }, std::chrono::seconds(15))) {
            FError = "mutter did not start:\n" + Log();
            return;
        }
        StartInput();
    }
    ~TMutter()
    {
        if (FInput)
            fclose(FInput);
        for (pid_t* pid : {&FInputPid, &FPid, &FBusPid})
            if (*pid > 0) {
                kill(-*pid, SIGTERM);
                if (!WaitFor([&] { return waitpid(*pid, nullptr, WNOHANG) == *pid; }, std::chrono::seconds(5))) {
                    kill(-*pid, SIGKILL);
                    waitpid(*pid, nullptr, 0);
                }
            }
    }
    TMutter(const TMutter&) = delete;
    TMutter& operator=(const TMutter&) = delete;

    // Empty once the compositor and its input answer, else why not.
    const std::string& Error() const { return FError; }
    std::string Log() const { return Slurp(Runtime.File("mutter.log")) + Slurp(Runtime.File("input.log")); }

    // The variables a client of this compositor needs.
    std::vector<std::pair<std::string, std::string>> Env() const
    {
        return {{"XDG_RUNTIME_DIR", Runtime.Path()},
                {"WAYLAND_DISPLAY", Display},
                {"DBUS_SESSION_BUS_ADDRESS", FBus},
                {"XDG_CURRENT_DESKTOP", "GNOME"}};
    }

    // A client with the compositor's variables; output to Log.
    pid_t Spawn(const std::vector<std::string>& argv, const std::string& log,
                const std::vector<std::pair<std::string, std::string>>& env = {}) const
    {
        pid_t pid = fork();
        if (pid == 0) {
            setpgid(0, 0); // the whole group ends with the test
            unsetenv("DISPLAY");
            unsetenv("QT_QPA_PLATFORM");
            // No EGL for the Qt clients (E2eSupport.h's NoWaylandEgl).
            setenv("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "none", 0);
            setenv("XDG_RUNTIME_DIR", Runtime.Path().c_str(), 1);
            setenv("WAYLAND_DISPLAY", Display, 1);
            if (!FBus.empty())
                setenv("DBUS_SESSION_BUS_ADDRESS", FBus.c_str(), 1);
            for (const auto& [name, value] : env)
                setenv(name.c_str(), value.c_str(), 1);
            int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0)
                _exit(126);
            std::vector<char*> args;
            for (const auto& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
        return pid;
    }

    // One line to the input session ("key 0x61", "move 10 0"); true once
    // mutter took it.
    bool Send(const std::string& line)
    {
        const size_t done = Count(Slurp(Runtime.File("input.log")), "ok\n") + 1;
        if (!FInput || std::fprintf(FInput, "%s\n", line.c_str()) < 0 || std::fflush(FInput) != 0)
            return false;
        return WaitFor([&] { return Count(Slurp(Runtime.File("input.log")), "ok\n") >= done; }, std::chrono::seconds(5),
                       std::chrono::milliseconds(5));
    }
    // Types Keysym until Seen says a window got it: the session's keyboard
    // is then in place.
    bool Prime(const std::string& keysym, const std::function<bool()>& seen)
    {
        return WaitFor([&] { return Send("key " + keysym) && WaitFor(seen, std::chrono::milliseconds(200)); },
                       std::chrono::seconds(15), std::chrono::milliseconds(1));
    }

    static std::string Slurp(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    static constexpr const char* Display = "lumenfold-mutter";
    TTempFolder Runtime{"lf-mutter"};

private:
    static size_t Count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
            ++n;
        return n;
    }
    // The remote-desktop session, retried until mutter offers it.
    void StartInput()
    {
        const bool up = WaitFor(
            [&] {
                int fds[2];
                if (pipe(fds) != 0)
                    return false;
                pid_t pid = fork();
                if (pid == 0) {
                    dup2(fds[0], 0);
                    close(fds[0]);
                    close(fds[1]);
                    setpgid(0, 0);
                    setenv("DBUS_SESSION_BUS_ADDRESS", FBus.c_str(), 1);
                    int out = open(Runtime.File("input.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                    dup2(out, 1);
                    dup2(out, 2);
                    execl(LUMENFOLD_MUTTER_INPUT, LUMENFOLD_MUTTER_INPUT, static_cast<char*>(nullptr));
                    _exit(127);
                }
                close(fds[0]);
                const bool started = WaitFor(
                    [&] {
                        return Slurp(Runtime.File("input.log")).find("started") != std::string::npos ||
                               waitpid(pid, nullptr, WNOHANG) == pid;
                    },
                    std::chrono::seconds(5), std::chrono::milliseconds(10));
                if (started && Slurp(Runtime.File("input.log")).find("started") != std::string::npos) {
                    FInputPid = pid;
                    FInput = fdopen(fds[1], "w");
                    return true;
                }
                close(fds[1]);
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
                return false;
            },
            std::chrono::seconds(15), std::chrono::milliseconds(100));
        if (!up)
            FError = "no remote-desktop session on mutter:\n" + Log();
    }

    std::string FBus;
    std::string FError;
    pid_t FBusPid = -1, FPid = -1, FInputPid = -1;
    FILE* FInput = nullptr;
};

} // namespace lf::test
