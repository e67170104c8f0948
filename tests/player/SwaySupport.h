// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A private headless sway for the Wayland end-to-end tests: its outputs in
// memory (pixman renderer), a bar, a virtual keyboard and pointer on its
// seat, screenshots with grim, keys with wtype and pointer moves through
// sway's own seat commands.
//
// sway refuses to run as root. Run as root (as CI does), the compositor and
// every client of the test run as the unprivileged user that
// scripts/setup.sh makes (SwayUser), with a runtime folder of that user's
// alone; the test itself speaks to the sockets as root.
#include "tests/support/TempFolder.h"
#include "tests/support/WaitFor.h"

#include "platform/raster/Bitmap.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace lf::test {

inline constexpr const char* SwayUser = "lumenfold-test";

// Whether a program is on the PATH.
inline bool HaveProgram(const std::string& name)
{
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Who the compositor and its clients run as: this process's own user, or
// SwayUser when this process is root.
struct TSwayIdentity {
    uid_t Uid = geteuid();
    gid_t Gid = getegid();
    bool Switch = false;

    // Empty, or why there is no such user.
    std::string Find()
    {
        if (geteuid() != 0)
            return {};
        const passwd* pw = getpwnam(SwayUser);
        if (!pw)
            return std::string("no user ") + SwayUser + " to run sway as (scripts/setup.sh makes it)";
        Uid = pw->pw_uid;
        Gid = pw->pw_gid;
        Switch = true;
        return {};
    }
    // In a child right before its exec.
    void Become() const
    {
        if (!Switch)
            return;
        if (setgroups(0, nullptr) != 0 || setgid(Gid) != 0 || setuid(Uid) != 0)
            _exit(125);
    }
    // Hands Path (and what is in it) to the user.
    void Give(const std::string& path) const
    {
        if (!Switch)
            return;
        namespace fs = std::filesystem;
        if (chown(path.c_str(), Uid, Gid) != 0)
            return;
        if (fs::is_directory(path))
            for (const auto& e : fs::recursive_directory_iterator(path))
                (void)!chown(e.path().c_str(), Uid, Gid);
    }
};

// A P6 picture (what grim writes with -t ppm) as 0xRRGGBB pixels.
inline bool ReadPpm(const std::string& path, TBitmap& out)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    if (!(in >> magic >> w >> h >> max) || magic != "P6" || max != 255 || w <= 0 || h <= 0)
        return false;
    in.get();
    std::vector<unsigned char> rgb(size_t(w) * size_t(h) * 3);
    if (!in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size())))
        return false;
    out.SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
            out.ScanLine(y)[x] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
    return true;
}

class TSway {
public:
    // Config: lines added to the compositor's configuration.
    explicit TSway(const std::string& config)
    {
        if (std::string why = Who.Find(); !why.empty()) {
            FError = why;
            return;
        }
        chmod(Runtime.Path().c_str(), 0700);
        Who.Give(Runtime.Path());
        ShareSuppressions();
        std::ofstream(Runtime.File("config")) << "xwayland disable\n"
                                              << "output HEADLESS-1 mode 800x600 position 0 0\n"
                                              << "output HEADLESS-2 mode 640x480 position 800 0\n"
                                              << "output HEADLESS-3 mode 320x240 position 1440 0\n"
                                              << "bar {\n  position top\n}\n"
                                              // The cursor is drawn into the outputs' pictures: the
                                              // compositor hides it once the pointer rests.
                                              << "seat * hide_cursor 100\n"
                                              << config;
        FPid = Spawn({"sway", "-c", Runtime.File("config")}, Runtime.File("sway.log"));
        bool up = WaitFor(
            [&] {
                for (const auto& e : std::filesystem::directory_iterator(Runtime.Path())) {
                    std::string name = e.path().filename();
                    if (name.rfind("sway-ipc.", 0) == 0)
                        FIpc = e.path();
                }
                return !FIpc.empty() && std::filesystem::exists(Runtime.File("wayland-1")) &&
                       Run("swaymsg -t get_version >/dev/null") == 0;
            },
            std::chrono::seconds(15), std::chrono::milliseconds(20));
        if (!up) {
            FError = "sway did not start:\n" + Log();
            return;
        }
        // A keyboard on the seat for the whole run, as on a desk: a key typed
        // later is then a key press, not a key already down when a keyboard
        // appeared (wtype's own comes and goes with each run).
        // And a pointer, for the cursor and the seat's cursor commands.
        FKeyboard = Spawn({"wtype", "-s", "86400000"}, Runtime.File("keyboard.log"));
        FPointer = Spawn({Reachable(LUMENFOLD_VIRTUAL_POINTER)}, Runtime.File("pointer.log"));
        if (!WaitFor([&] { return Run("swaymsg -t get_seats | grep -q '\"capabilities\": 3'") == 0; },
                     std::chrono::seconds(10), std::chrono::milliseconds(20)))
            FError = "no keyboard and pointer on the seat:\n" + Slurp(Runtime.File("keyboard.log")) +
                     Slurp(Runtime.File("pointer.log"));
    }
    ~TSway()
    {
        for (const auto& [name, options] : FSanitizerOptions)
            setenv(name.c_str(), options.c_str(), 1);
        for (pid_t device : {FKeyboard, FPointer})
            if (device > 0) {
                kill(-device, SIGKILL);
                waitpid(device, nullptr, 0);
            }
        if (FPid > 0) {
            kill(FPid, SIGTERM);
            if (!WaitFor([&] { return waitpid(FPid, nullptr, WNOHANG) == FPid; }, std::chrono::seconds(5))) {
                kill(FPid, SIGKILL);
                waitpid(FPid, nullptr, 0);
            }
        }
    }
    TSway(const TSway&) = delete;
    TSway& operator=(const TSway&) = delete;

    // A program of the build tree where the compositor's user can run it:
    // the build tree may lie in a folder only its owner enters (a home).
    std::string Reachable(const std::string& program) const
    {
        if (!Who.Switch)
            return program;
        std::string copy = Runtime.File(std::filesystem::path(program).filename());
        std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing);
        Who.Give(copy);
        return copy;
    }

    // Empty once the compositor answers, else why not.
    const std::string& Error() const { return FError; }
    std::string Log() const { return Slurp(Runtime.File("sway.log")); }

    // The variables a client of this compositor needs.
    std::vector<std::pair<std::string, std::string>> Env() const
    {
        return {{"XDG_RUNTIME_DIR", Runtime.Path()}, {"WAYLAND_DISPLAY", "wayland-1"}, {"SWAYSOCK", FIpc}};
    }
    std::string EnvPrefix() const
    {
        std::string prefix;
        for (const auto& [name, value] : Env())
            prefix += name + "='" + value + "' ";
        return prefix;
    }
    // A shell command with the compositor's variables, as this process.
    int Run(const std::string& command) const { return std::system((EnvPrefix() + command).c_str()); }

    // A child of the compositor's user with its variables; output to Log.
    pid_t Spawn(const std::vector<std::string>& argv, const std::string& log,
                const std::vector<std::pair<std::string, std::string>>& env = {}) const
    {
        pid_t pid = fork();
        if (pid == 0) {
            setpgid(0, 0); // the whole group ends with the test
            Who.Become();
            unsetenv("DISPLAY");
            unsetenv("QT_QPA_PLATFORM"); // the tests' offscreen one is no desktop's
            // No EGL for the Qt clients (E2eSupport.h's NoWaylandEgl).
            setenv("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "none", 0);
            setenv("HOME", Runtime.Path().c_str(), 1);
            setenv("WLR_BACKENDS", "headless", 1);
            setenv("WLR_LIBINPUT_NO_DEVICES", "1", 1);
            setenv("WLR_RENDERER", "pixman", 1);
            setenv("XDG_RUNTIME_DIR", Runtime.Path().c_str(), 1);
            if (!FIpc.empty()) {
                setenv("WAYLAND_DISPLAY", "wayland-1", 1);
                setenv("SWAYSOCK", FIpc.c_str(), 1);
            } else {
                unsetenv("WAYLAND_DISPLAY");
            }
            for (const auto& [name, value] : env)
                setenv(name.c_str(), value.c_str(), 1);
            if (!freopen(log.c_str(), "w", stdout) || dup2(fileno(stdout), 2) < 0)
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

    // One output's picture.
    bool Shot(const std::string& output, TBitmap& out, bool cursor = false) const
    {
        std::string file = Runtime.File("shot-" + output + ".ppm");
        std::remove(file.c_str());
        return Run("grim -t ppm " + std::string(cursor ? "-c " : "") + "-o " + output + " '" + file +
                   "' 2>/dev/null") == 0 &&
               ReadPpm(file, out);
    }

    static std::string Slurp(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    TSwayIdentity Who;
    TTempFolder Runtime{"lf-sway"};

private:
    // The sanitizers' suppression files (the leak checker's, the thread
    // checker's), copied where the compositor's user can read them (a
    // sanitizer that cannot read its file stops the program), for the
    // children started while this compositor runs.
    void ShareSuppressions()
    {
        if (!Who.Switch)
            return;
        for (const char* name : {"LSAN_OPTIONS", "TSAN_OPTIONS"}) {
            const char* options = std::getenv(name);
            if (!options)
                continue;
            std::string text = options;
            const std::string key = "suppressions=";
            size_t at = text.find(key);
            if (at == std::string::npos)
                continue;
            size_t end = text.find_first_of(": ", at); // either separates the options
            std::string path =
                text.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
            std::string copy = Runtime.File(std::string(name) + ".supp");
            std::error_code error;
            if (!std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing, error))
                continue;
            Who.Give(copy);
            FSanitizerOptions.emplace_back(name, text);
            text.replace(at + key.size(), path.size(), copy);
            setenv(name, text.c_str(), 1);
        }
    }
    std::vector<std::pair<std::string, std::string>> FSanitizerOptions; // as they were, when changed

private:
    pid_t FPid = -1;
    pid_t FKeyboard = -1, FPointer = -1;
    std::string FIpc;
    std::string FError;
};

} // namespace lf::test
