// SPDX-License-Identifier: GPL-3.0-or-later
#include "saver/Session.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lf {

namespace {

// Works out the desktop and the display type from environment variables, and finds running
// screen-saver daemons by walking the process table. DetectSession maps names to a desktop through
// DesktopOf, and DesktopName puts the result into words. RunningSaverDaemons narrows the process
// folders by owner, then program name, then display. ProgramName and ProcessEnvironment supply the
// last two, both through ReadProcFile, whose empty result on failure makes a vanished process
// match nothing. No result is cached, so each call looks afresh.
bool NonEmpty(const char* value) { return value && *value; }

std::string Lower(std::string s)
{
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF, which non-ASCII bytes become where char is signed.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// XDG_CURRENT_DESKTOP is a colon-separated list, most specific first
// ("ubuntu:GNOME", "GNOME-Flashback:GNOME"): the first known name wins.
TDesktop DesktopOf(const std::string& names)
{
    static const struct {
        const char* Name;
        TDesktop Desktop;
    } known[] = {
        {"gnome", TDesktop::Gnome},       {"kde", TDesktop::Plasma},    {"plasma", TDesktop::Plasma},
        {"mate", TDesktop::Mate},         {"xfce", TDesktop::Xfce},     {"x-cinnamon", TDesktop::Cinnamon},
        {"cinnamon", TDesktop::Cinnamon}, {"sway", TDesktop::Wlroots},  {"wlroots", TDesktop::Wlroots},
        {"hyprland", TDesktop::Wlroots},  {"river", TDesktop::Wlroots}, {"wayfire", TDesktop::Wlroots},
        {"labwc", TDesktop::Wlroots},     {"niri", TDesktop::Wlroots},
    };
    // The table holds lowercase names only, so the input is lowered to match: "ubuntu:GNOME" tries
    // "ubuntu", which is not listed, then "gnome", which gives Gnome.
    std::string rest = Lower(names);
    // An empty item at the very end is still tried, since substr accepts start == size; the next
    // start is then size + 1, which ends the loop.
    for (size_t start = 0; start <= rest.size();) {
        size_t end = rest.find(':', start);
        if (end == std::string::npos)
            end = rest.size();
        const std::string name = rest.substr(start, end - start);
        for (const auto& k : known)
            if (name == k.Name)
                return k.Desktop;
        start = end + 1;
    }
    return TDesktop::Unknown;
}

// Without a slash, rfind gives npos and npos + 1 wraps to 0, so the whole string is returned.
std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The program a process runs: argv[0]'s last part (the kernel's comm is cut
// to 15 characters, too few for "mate-screensaver"), or a Python script's
// (cinnamon-screensaver is one) when argv[0] is the interpreter.
std::string ProgramName(const std::string& processDir)
{
    const std::string cmdline = ReadProcFile(processDir + "/cmdline");
    // The kernel separates the arguments with NUL bytes. With no NUL at all, first is npos and the
    // whole text counts as argv[0].
    const size_t first = cmdline.find('\0');
    const std::string program = BaseName(cmdline.substr(0, first));
    // A prefix test, so that versioned names such as "python3" count as the interpreter too.
    if (program.rfind("python", 0) != 0 || first == std::string::npos)
        return program;
    const size_t second = cmdline.find('\0', first + 1);
    // For "python3", NUL, "/usr/bin/cinnamon-screensaver", NUL, first is 7 and second is 37, so 29
    // characters from position 8 are the script's path.
    return BaseName(cmdline.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1));
}

// These names must stay equal to the ones DaemonName returns: a new daemon needs an entry here,
// there and in the list RunningSaverDaemons loops over, or it is never found.
bool IsDaemonName(const std::string& name)
{
    return name == "xscreensaver" || name == "mate-screensaver" || name == "xfce4-screensaver" ||
           name == "cinnamon-screensaver";
}

// ":0.0" and ":0" are one display: the screen number is left off.
std::string DisplayOnly(const std::string& display)
{
    const size_t colon = display.rfind(':');
    const size_t dot = display.rfind('.');
    // Only a dot after the last colon starts a screen number: ":0.0" becomes ":0", while the dot
    // in "my.host:0" belongs to the host and stays.
    if (colon != std::string::npos && dot != std::string::npos && dot > colon)
        return display.substr(0, dot);
    return display;
}

std::string EnvironmentValue(const std::vector<std::pair<std::string, std::string>>& environment, const char* name)
{
    for (const auto& [k, v] : environment)
        if (k == name)
            return v;
    return {};
}

} // namespace

TSession DetectSession(const TEnvironment& env)
{
    TSession s;
    // An unrecognised value is kept in Name but does not end the search, so a later variable can
    // replace it: "foo" followed by "xfce" gives Xfce with the name "xfce".
    for (const char* variable : {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION"})
        if (const char* value = env(variable); NonEmpty(value)) {
            s.Name = value;
            s.Desktop = DesktopOf(value);
            if (s.Desktop != TDesktop::Unknown)
                break;
        }
    // sway started by hand sets none of them, but its socket.
    if (s.Desktop == TDesktop::Unknown && NonEmpty(env("SWAYSOCK")))
        s.Desktop = TDesktop::Wlroots;
    s.Wayland = NonEmpty(env("WAYLAND_DISPLAY"));
    s.X11 = NonEmpty(env("DISPLAY"));
    return s;
}

std::string DesktopName(const TSession& s)
{
    switch (s.Desktop) {
    case TDesktop::Gnome:
        return "GNOME";
    case TDesktop::Plasma:
        return "KDE Plasma";
    case TDesktop::Mate:
        return "MATE";
    case TDesktop::Xfce:
        return "Xfce";
    case TDesktop::Cinnamon:
        return "Cinnamon";
    case TDesktop::Wlroots:
        return "sway or another wlroots compositor";
    case TDesktop::Unknown:
        break;
    }
    // Wayland is tested first because a Wayland session with Xwayland has both variables set.
    if (s.Wayland)
        return "a Wayland session";
    return s.X11 ? "an X11 session" : "no graphical session";
}

const char* DaemonName(TSaverDaemon daemon)
{
    switch (daemon) {
    case TSaverDaemon::Xscreensaver:
        return "xscreensaver";
    case TSaverDaemon::MateScreensaver:
        return "mate-screensaver";
    case TSaverDaemon::XfceScreensaver:
        return "xfce4-screensaver";
    case TSaverDaemon::CinnamonScreensaver:
        return "cinnamon-screensaver";
    }
    return "";
}

std::vector<TSaverDaemon> RunningSaverDaemons(const std::string& procRoot)
{
    const char* display = std::getenv("DISPLAY");
    // An unset DISPLAY becomes an empty string, since a std::string cannot be built from null; the
    // overload then returns an empty list.
    return RunningSaverDaemons(procRoot, display ? display : "");
}

std::vector<TSaverDaemon> RunningSaverDaemons(const std::string& procRoot, const std::string& display)
{
    std::vector<TSaverDaemon> found;
    const std::string ours = DisplayOnly(display);
    // Without this return, a daemon whose environment has no DISPLAY would compare equal to our
    // empty one and be reported.
    if (ours.empty())
        return found;
    DIR* dir = opendir(procRoot.c_str());
    if (!dir)
        return found;
    const uid_t me = geteuid();
    while (dirent* entry = readdir(dir)) {
        // Process folders are named by their number; entries such as "self" are skipped.
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0])))
            continue;
        const std::string processDir = procRoot + "/" + entry->d_name;
        struct stat st {};
        // Another user's daemon saves another session's screen.
        if (stat(processDir.c_str(), &st) != 0 || st.st_uid != me)
            continue;
        const std::string name = ProgramName(processDir);
        // The name is tested first so that the environment is read only for daemons. An unreadable
        // environment gives an empty display, which cannot equal ours here.
        if (!IsDaemonName(name) || DisplayOnly(EnvironmentValue(ProcessEnvironment(processDir), "DISPLAY")) != ours)
            continue;
        for (TSaverDaemon d : {TSaverDaemon::Xscreensaver, TSaverDaemon::MateScreensaver, TSaverDaemon::XfceScreensaver,
                               TSaverDaemon::CinnamonScreensaver})
            if (name == DaemonName(d) && std::find(found.begin(), found.end(), d) == found.end())
                found.push_back(d);
    }
    closedir(dir);
    // Sorted in the enum's order, so the result does not depend on the order in which the folder
    // lists processes.
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::pair<std::string, std::string>> ProcessEnvironment(const std::string& processDir)
{
    std::vector<std::pair<std::string, std::string>> environment;
    const std::string text = ReadProcFile(processDir + "/environ");
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\0', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string item = text.substr(start, end - start);
        // Split at the first '=' only, as values may hold more: "A=b=c" gives "A" and "b=c". An
        // item without '=' is dropped.
        if (size_t eq = item.find('='); eq != std::string::npos)
            environment.emplace_back(item.substr(0, eq), item.substr(eq + 1));
        start = end + 1;
    }
    return environment;
}

std::string ReadProcFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string text;
    char buffer[4096];
    // Files in /proc commonly report a size of 0, so the length cannot be asked beforehand;
    // reading goes on until read returns 0.
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            text.clear(); // gone while read: nothing half-read
        break;
    }
    close(fd);
    return text;
}

} // namespace lf
