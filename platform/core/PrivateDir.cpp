// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/PrivateDir.h"

#include "platform/core/SysUtils.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lf {

namespace {

// Makes or opens a directory and returns a descriptor to it once the owner and mode have been
// checked. The runtime variant first tries the base named by XDG_RUNTIME_DIR, if it passes the
// test here. When that base or the open inside it fails, it goes on to the temporary directory.
// Callers should test the descriptor, since reason may still hold the first attempt's text after
// the second succeeds.
bool IsPrivateDirectory(const struct stat& st)
{
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

} // namespace

TFileDescriptor OpenPrivateDirectory(const std::string& parent, const std::string& name, std::string& reason)
{
    std::string path = parent + name;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        reason = path + ": " + std::strerror(errno);
        return {};
    }
    // The owner and mode checks below work on this descriptor, so they concern the directory
    // really opened even if the name changes meanwhile.
    TFileDescriptor dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!dir.Valid() || ::fstat(dir.Get(), &st) != 0) {
        reason = path + ": " + (errno == ELOOP || errno == ENOTDIR ? "not a directory" : std::strerror(errno));
        return {};
    }
    if (st.st_uid != ::geteuid()) {
        reason = path + " belongs to another user";
        return {};
    }
    // Mode 0755 masked with 077 leaves 055 and is tightened; 0700 leaves 0 and passes.
    if ((st.st_mode & 077) != 0 && ::fchmod(dir.Get(), 0700) != 0) {
        reason = path + ": " + std::strerror(errno);
        return {};
    }
    return dir;
}

TFileDescriptor OpenRuntimeDirectory(const std::string& name, std::string& path, std::string& reason)
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        struct stat st;
        std::string base = runtime;
        if (base.back() != '/')
            base += '/';
        if (::stat(runtime, &st) == 0 && IsPrivateDirectory(st)) {
            TFileDescriptor dir = OpenPrivateDirectory(base, name, reason);
            if (dir.Valid()) {
                path = base + name + "/";
                return dir;
            }
        }
    }
    // The user id keeps users apart in a shared directory.
    std::string shared = name + "-" + std::to_string(::geteuid());
    path = GetTempDir() + shared + "/";
    return OpenPrivateDirectory(GetTempDir(), shared, reason);
}

} // namespace lf
