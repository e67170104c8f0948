// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktops the idle service's end-to-end cases run on, each headless,
// private to the test and on a session bus of its own (dbus-daemon), as a
// login would give it: Mutter (GNOME's compositor) with its idle monitor,
// KWin with ext-idle-notify, sway (through tests/player/SwaySupport.h, as
// its unprivileged user when the test runs as root) with org_kde_kwin_idle,
// and an X server (Xvfb) with MIT-SCREEN-SAVER. Each says how a key is
// pressed on its seat and, where the test can read it, what its first
// screen shows.
#include "tests/player/E2eSupport.h"
#include "tests/player/SwaySupport.h"
#include "tests/support/ExecArgv.h"

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace lf::test {

using TEnv = std::vector<std::pair<std::string, std::string>>;

// A child process of the test (and its process group), its output in a
// log file; ended with the object.
class TChild {
public:
    TChild() = default;
    TChild(pid_t pid, std::string log) : FPid(pid), FLog(std::move(log)) {}
    TChild(TChild&& other) noexcept { *this = std::move(other); }
    TChild& operator=(TChild&& other) noexcept
    {
        Stop();
        FPid = std::exchange(other.FPid, -1);
        FLog = std::move(other.FLog);
        FExit = other.FExit;
        return *this;
    }
    ~TChild() { Stop(); }

    pid_t Pid() const { return FPid; }
    // The exit code (128 + a signal) once it ended within Timeout.
    std::optional<int> WaitExit(std::chrono::milliseconds timeout)
    {
        WaitFor(
            [&] {
                int status = 0;
                if (!FExit && FPid > 0 && waitpid(FPid, &status, WNOHANG) == FPid)
                    FExit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return FExit.has_value();
            },
            timeout, std::chrono::milliseconds(10));
        return FExit;
    }
    bool Running() { return FPid > 0 && !WaitExit(std::chrono::milliseconds(0)); }
    void Signal(int signal) const
    {
        if (FPid > 0)
            kill(FPid, signal);
    }
    void Stop()
    {
        if (FPid > 0 && !FExit) {
            kill(-FPid, SIGKILL);
            kill(FPid, SIGKILL);
            waitpid(FPid, nullptr, 0);
        }
        FPid = -1;
        FExit.reset();
    }
    std::string Output() const { return TSway::Slurp(FLog); }
    // Waits until the output holds Text.
    bool Says(const std::string& text, std::chrono::milliseconds timeout) const
    {
        return WaitFor([&] { return Output().find(text) != std::string::npos; }, timeout,
                       std::chrono::milliseconds(20));
    }

private:
    pid_t FPid = -1;
    std::string FLog;
    std::optional<int> FExit;
};

// Whether process Pid exists now (a child reaped by its parent does not).
inline bool ProcessExists(pid_t pid) { return pid > 0 && kill(pid, 0) == 0; }

class TDesktop {
public:
    virtual ~TDesktop() = default;
    // Empty once the desktop is up, else why not.
    const std::string& Error() const { return FError; }
    const std::string& Dir() const { return FDir; }

    // A program of the desktop's user with the desktop's variables (and
    // Extra's); its output goes to Dir()/Log.
    virtual TChild Spawn(const std::vector<std::string>& argv, const std::string& log, const TEnv& extra = {}) const
    {
        const std::string path = FDir + "/" + log;
        pid_t pid = fork();
        if (pid == 0) {
            setpgid(0, 0);
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS",
                                     "DBUS_SYSTEM_BUS_ADDRESS", "XDG_CURRENT_DESKTOP", "XDG_SESSION_ID", "SWAYSOCK"})
                unsetenv(name);
            setenv("HOME", FDir.c_str(), 1);
            setenv("XDG_RUNTIME_DIR", FDir.c_str(), 1);
            for (const TEnv* env : {&FEnv, &extra})
                for (const auto& [name, value] : *env)
                    setenv(name.c_str(), value.c_str(), 1);
            if (!freopen(path.c_str(), "w", stdout) || dup2(fileno(stdout), 2) < 0)
                _exit(126);
            ExecArgv(argv);
        }
        return TChild(pid, path);
    }
    // A program of the build tree where the desktop's user can run it.
    virtual std::string Reachable(const std::string& program) const { return program; }
    // Path (a folder and what it holds) handed to the desktop's user.
    virtual void Give(const std::string& /*path*/) const {}

    // A key pressed and released on the seat, as from a keyboard.
    virtual bool Key() = 0;
    // The first screen as it is now, where the test can read it.
    virtual bool Shot(TBitmap& /*out*/) { return false; }
    // The size the show fits its photos to on the first screen.
    virtual std::pair<int, int> ScreenSize() const = 0;
    virtual std::string Log() const { return FServer.Output(); }

protected:
    // Prefix: the name of the desktop's own folder (its runtime folder and
    // home), unless it has one already.
    explicit TDesktop(const char* prefix)
    {
        if (prefix) {
            FOwnDir = std::make_unique<TTempFolder>(prefix);
            FDir = FOwnDir->Path();
            chmod(FDir.c_str(), 0700);
        }
    }

    // The session bus at Dir()/bus, for the desktop and its clients.
    bool StartBus()
    {
        const std::string socket = FDir + "/bus";
        FBus =
            Spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + socket}, "dbus.log");
        FEnv.emplace_back("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + socket);
        struct stat st {};
        if (!WaitFor([&] { return stat(socket.c_str(), &st) == 0; }, std::chrono::seconds(10)))
            return Fail("dbus-daemon did not start: " + FBus.Output());
        return true;
    }
    // Whether Name has an owner on the desktop's session bus now.
    bool BusHas(const std::string& name) const
    {
        TChild ask = Spawn({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
                            "org.freedesktop.DBus.NameHasOwner", "string:" + name},
                           "bus-ask.log");
        return ask.WaitExit(std::chrono::seconds(5)) == 0 && ask.Output().find("boolean true") != std::string::npos;
    }
    bool Fail(const std::string& why)
    {
        if (FError.empty())
            FError = why;
        return false;
    }
    // A helper that must end with 0 within a few seconds.
    bool RunHelper(const std::vector<std::string>& argv) const
    {
        TChild helper = Spawn(argv, "helper.log");
        return helper.WaitExit(std::chrono::seconds(10)) == 0;
    }

    std::unique_ptr<TTempFolder> FOwnDir;
    std::string FDir;
    std::string FError;
    TEnv FEnv; // what the desktop's clients get
    TChild FBus, FServer;
};

// Mutter as GNOME runs it, headless: one virtual monitor, Wayland only.
class TMutterDesktop : public TDesktop {
public:
    TMutterDesktop() : TDesktop("lf-mutter")
    {
        if (!HaveProgram("mutter") || !HaveProgram("dbus-daemon")) {
            Fail("mutter or dbus-daemon is not installed (scripts/setup.sh installs them)");
            return;
        }
        if (!StartBus())
            return;
        FServer = Spawn({"mutter", "--headless", "--wayland", "--no-x11", "--virtual-monitor", "1920x1080",
                         "--wayland-display", "wayland-lf"},
                        "mutter.log");
        if (!WaitFor([&] { return PathExists(FDir + "/wayland-lf") && BusHas("org.gnome.Mutter.IdleMonitor"); },
                     std::chrono::seconds(20), std::chrono::milliseconds(50)))
            Fail("mutter did not start:\n" + Log());
        FEnv.emplace_back("WAYLAND_DISPLAY", "wayland-lf");
        FEnv.emplace_back("XDG_CURRENT_DESKTOP", "GNOME");
    }
    // Through Mutter's remote desktop interface, a virtual keyboard of its own.
    bool Key() override { return RunHelper({LUMENFOLD_SESSION_DOUBLE, "mutter-key", "30"}); }
    std::pair<int, int> ScreenSize() const override { return {1920, 1080}; }

private:
    static bool PathExists(const std::string& path)
    {
        struct stat st {};
        return stat(path.c_str(), &st) == 0;
    }
};

// KWin (Plasma's compositor) on a virtual output. Its installed binary
// carries a file capability that a sandbox may refuse to run: a copy has
// none. Without permission checks it offers its fake-input interface, the
// tests' keyboard.
class TKWinDesktop : public TDesktop {
public:
    TKWinDesktop() : TDesktop("lf-kwin")
    {
        const char* installed = "/usr/bin/kwin_wayland";
        if (access(installed, X_OK) != 0 || !HaveProgram("dbus-daemon")) {
            Fail("kwin_wayland or dbus-daemon is not installed (scripts/setup.sh installs them)");
            return;
        }
        if (!StartBus())
            return;
        const std::string copy = FDir + "/kwin_wayland";
        std::filesystem::copy_file(installed, copy);
        FServer =
            Spawn({copy, "--virtual", "--width", "1920", "--height", "1080", "--socket", "wayland-lf"}, "kwin.log",
                  {{"KWIN_WAYLAND_NO_PERMISSION_CHECKS", "1"}, {"XDG_CONFIG_HOME", FDir + "/config"}});
        struct stat st {};
        if (!WaitFor([&] { return stat((FDir + "/wayland-lf").c_str(), &st) == 0; }, std::chrono::seconds(20),
                     std::chrono::milliseconds(50)))
            Fail("kwin_wayland did not start:\n" + Log());
        FEnv.emplace_back("WAYLAND_DISPLAY", "wayland-lf");
        FEnv.emplace_back("XDG_CURRENT_DESKTOP", "KDE");
    }
    bool Key() override { return RunHelper({LUMENFOLD_KWIN_KEY, "30"}); }
    std::pair<int, int> ScreenSize() const override { return {1920, 1080}; }

private:
};

// sway, headless, with a virtual keyboard and pointer (SwaySupport.h).
class TSwayDesktop : public TDesktop {
public:
    TSwayDesktop() : TDesktop(nullptr)
    {
        for (const char* program : {"sway", "swaymsg", "grim", "wtype", "dbus-daemon"})
            if (!HaveProgram(program)) {
                Fail(std::string(program) + " is not installed (scripts/setup.sh installs it)");
                return;
            }
        FSway = std::make_unique<TSway>("");
        FDir = FSway->Runtime.Path();
        if (!FSway->Error().empty()) {
            Fail(FSway->Error());
            return;
        }
        if (!StartBus())
            return;
        FEnv.emplace_back("XDG_CURRENT_DESKTOP", "sway");
    }
    TChild Spawn(const std::vector<std::string>& argv, const std::string& log, const TEnv& extra = {}) const override
    {
        TEnv env = FEnv;
        env.insert(env.end(), extra.begin(), extra.end());
        const std::string path = FDir + "/" + log;
        return TChild(FSway->Spawn(argv, path, env), path);
    }
    std::string Reachable(const std::string& program) const override { return FSway->Reachable(program); }
    void Give(const std::string& path) const override { FSway->Who.Give(path); }
    bool Key() override { return FSway->Run("wtype a") == 0; }
    bool Shot(TBitmap& out) override { return FSway->Shot("HEADLESS-1", out); }
    std::pair<int, int> ScreenSize() const override { return {800, 600}; }
    std::string Log() const override { return FSway ? FSway->Log() : ""; }

private:
    std::unique_ptr<TSway> FSway;
};

// An X server (Xvfb), as any X11 desktop has one.
class TXvfbDesktop : public TDesktop {
public:
    TXvfbDesktop() : TDesktop("lf-xvfb")
    {
        if (!FServer11.Running()) {
            Fail("Xvfb did not start");
            return;
        }
        if (!StartBus())
            return;
        FEnv.emplace_back("DISPLAY", FServer11.Display());
        FScreen = std::make_unique<TScreen>(FServer11.Display());
    }
    bool Key() override { return Xdotool(FServer11.Display(), "key a") == 0; }
    bool Shot(TBitmap& out) override { return FScreen && FScreen->Grab(out); }
    std::pair<int, int> ScreenSize() const override { return {1024, 768}; }
    std::string Log() const override { return "(Xvfb " + FServer11.Display() + ")"; }
    const std::string& Display() const { return FServer11.Display(); }

private:
    TXvfbServer FServer11{"1024x768x24"};
    std::unique_ptr<TScreen> FScreen;
};

} // namespace lf::test
