// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/FileDescriptor.h"

#include <cerrno>
#include <unistd.h>

namespace lf {

int TFileDescriptor::Close()
{
    int fd = Release();
    if (fd < 0 || ::close(fd) == 0)
        return 0;
    // EINTR still closed it on Linux; it is no write error of ours.
    return errno == EINTR ? 0 : errno;
}

} // namespace lf
