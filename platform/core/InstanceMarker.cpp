// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/InstanceMarker.h"

#include "platform/core/PrivateDir.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace lf {

namespace {

// The scope as a file-name-safe part ("localhost:10.0" gives
// "localhost_10.0"): the name stays one readable token whatever it holds.
std::string Sanitized(const std::string& scope)
{
    std::string out = scope;
    for (char& c : out)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-'))
            c = '_';
    return out;
}

// A file name holds at most 255 bytes.
constexpr size_t MaxName = 200;

} // namespace

TInstanceMarker::TInstanceMarker(const std::string& name, const std::string& scope)
{
    // A folder of its own inside the user's private one: the music written
    // there is named after albums, which could be named like a marker.
    std::string path, reason;
    TFileDescriptor runtime = OpenRuntimeDirectory("lumenfold", path, reason);
    if (!runtime.Valid())
        return;
    TFileDescriptor markers = OpenPrivateDirectory(path, "markers", reason);
    if (!markers.Valid())
        return;
    std::string file = name + "." + std::to_string(::geteuid());
    if (!scope.empty())
        file += "." + Sanitized(scope);
    file.resize(std::min(file.size(), MaxName));
    FLock = TFileDescriptor(
        ::openat(markers.Get(), file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!FLock.Valid())
        return;
    while (::flock(FLock.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        FAlreadyExists = errno == EWOULDBLOCK;
        FLock.Close();
        return;
    }
}

} // namespace lf
