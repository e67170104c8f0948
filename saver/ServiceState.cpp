// SPDX-License-Identifier: GPL-3.0-or-later
#include "saver/ServiceState.h"

#include "saver/Session.h"

#include "platform/core/IniFile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace lf {

namespace {

// Answers two separate questions: whether a login would start the idle service, and which
// processes run it now. The first is read from autostart entries and the systemd unit's link, the
// second from the process folders under procRoot. ServiceSessionKey ties a process to its session,
// and works the same on our own environment and on one read from another process.
bool IsFile(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// An autostart entry that a login runs: not hidden, not turned off.
bool EntryRuns(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    bool inEntry = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') {
            // Keys count only inside this group; a file can hold others, such as desktop actions,
            // whose lines are passed over.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry)
            continue;
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false")
            return false;
    }
    return true;
}

} // namespace

std::string UserAutostartEntry() { return GetWindowsDir() + "autostart/" + AutostartEntryName; }

TServiceOn ServiceTurnedOn()
{
    const std::string user = UserAutostartEntry();
    // The user's own file hides the system ones of the same name: if it is turned off, the system
    // folders are not searched, and only the systemd link can still turn the service on.
    if (IsFile(user)) {
        if (EntryRuns(user))
            return {true, user};
    } else {
        const char* dirs = std::getenv("XDG_CONFIG_DIRS");
        // An empty variable counts as unset, as the XDG base directory rules have it.
        std::stringstream list(dirs && *dirs ? dirs : "/etc/xdg");
        for (std::string dir; std::getline(list, dir, ':');) {
            const std::string entry = dir + "/autostart/" + AutostartEntryName;
            // An empty piece, as between the colons of "/a::/b", is skipped; it would otherwise
            // name a folder at the root.
            if (!dir.empty() && IsFile(entry)) {
                if (EntryRuns(entry))
                    return {true, entry};
                break; // the first one found is the one that counts
            }
        }
    }
    const std::string unit = GetWindowsDir() + "systemd/user/graphical-session.target.wants/" + UserUnitName;
    // A link (systemctl's), which may point anywhere.
    struct stat st {};
    // lstat looks at the link itself, so it counts even when its target cannot be reached from
    // here.
    if (lstat(unit.c_str(), &st) == 0)
        return {true, unit};
    return {};
}

// With the runtime folder "/run/user/1000", no Wayland display and DISPLAY ":0", the key is
// "/run/user/1000||:0". An unset variable and an empty one give the same key.
std::string ServiceSessionKey(const std::function<const char*(const char*)>& env)
{
    std::string key;
    for (const char* name : {"XDG_RUNTIME_DIR", "WAYLAND_DISPLAY", "DISPLAY"}) {
        const char* value = env(name);
        key += std::string(key.empty() ? "" : "|") + (value ? value : "");
    }
    return key;
}

std::vector<int> RunningServices(const std::string& sessionKey, const std::string& procRoot)
{
    std::vector<int> found;
    DIR* dir = opendir(procRoot.c_str());
    if (!dir)
        return found;
    const uid_t me = geteuid();
    const int self = getpid();
    while (dirent* entry = readdir(dir)) {
        // Process folders are named by their pid; other entries of /proc begin with a letter or a
        // dot.
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0])))
            continue;
        const int pid = std::atoi(entry->d_name);
        const std::string processDir = procRoot + "/" + entry->d_name;
        struct stat st {};
        // Leaves out this process and those of other users. A process that ended since readdir
        // fails the stat and is skipped too.
        if (pid == self || stat(processDir.c_str(), &st) != 0 || st.st_uid != me)
            continue;
        std::vector<std::string> argv;
        std::string cmdline = ReadProcFile(processDir + "/cmdline");
        for (size_t start = 0; start < cmdline.size();) {
            size_t end = cmdline.find('\0', start);
            // Arguments are separated by NUL bytes: "a\0b\0" gives "a" and "b", with no empty
            // third, and a last argument without its NUL is still taken.
            if (end == std::string::npos)
                end = cmdline.size();
            argv.push_back(cmdline.substr(start, end - start));
            start = end + 1;
        }
        // Compares the name after the last slash. Without a slash, rfind gives npos, and adding 1
        // wraps to 0, so the whole word is compared.
        if (argv.empty() || argv[0].substr(argv[0].rfind('/') + 1) != "lumenfold-saver")
            continue;
        // The same program also does short jobs; a process with one of these options, alone or
        // with "=value", is not a service.
        bool service = true;
        for (size_t i = 1; i < argv.size(); ++i)
            for (const char* other : {"--status", "--choose", "--help", "-h", "--version"})
                if (argv[i] == other || argv[i].rfind(std::string(other) + "=", 0) == 0)
                    service = false;
        if (!service)
            continue;
        const auto environ = ProcessEnvironment(processDir);
        // A name that is absent gives null, just as getenv does, so both sides build their keys
        // alike and can be compared as text.
        const std::string key = ServiceSessionKey([&](const char* name) -> const char* {
            for (const auto& [k, v] : environ)
                if (k == name)
                    return v.c_str();
            return nullptr;
        });
        if (key == sessionKey)
            found.push_back(pid);
    }
    closedir(dir);
    // readdir promises no order; sorting makes the first entry the lowest pid, which PrintStatus
    // shows.
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace lf
