// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/InstanceMarker.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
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

} // namespace

TInstanceMarker::TInstanceMarker(const std::string& name, const std::string& scope)
{
    FSocket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (FSocket < 0)
        return; // no marker to be had: go on as if it were new
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Abstract namespace: a leading NUL byte, no file anywhere.
    std::string id = name + "." + std::to_string(::getuid());
    if (!scope.empty())
        id += "." + Sanitized(scope);
    size_t len = std::min(id.size(), sizeof addr.sun_path - 1);
    std::memcpy(addr.sun_path + 1, id.data(), len);
    auto size = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + len);
    if (::bind(FSocket, reinterpret_cast<sockaddr*>(&addr), size) != 0) {
        FAlreadyExists = errno == EADDRINUSE;
        ::close(FSocket);
        FSocket = -1;
    }
}

TInstanceMarker::~TInstanceMarker()
{
    if (FSocket >= 0)
        ::close(FSocket);
}

} // namespace lf
