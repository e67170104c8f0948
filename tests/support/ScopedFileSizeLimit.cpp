// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/ScopedFileSizeLimit.h"

#include <cerrno>
#include <system_error>

namespace lf::test {

TScopedFileSizeLimit::TScopedFileSizeLimit(rlim_t bytes)
{
    if (getrlimit(RLIMIT_FSIZE, &FOldLimit) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot read the file size limit");
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &FOldAction);
    struct rlimit small = FOldLimit;
    small.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) {
        int error = errno;
        sigaction(SIGXFSZ, &FOldAction, nullptr);
        throw std::system_error(error, std::generic_category(), "cannot lower the file size limit");
    }
}

TScopedFileSizeLimit::~TScopedFileSizeLimit()
{
    // The limit first: a write between the two would otherwise meet the
    // small limit with the signal's old, deadly handling.
    setrlimit(RLIMIT_FSIZE, &FOldLimit);
    sigaction(SIGXFSZ, &FOldAction, nullptr);
}

} // namespace lf::test
