// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The process's file size limit lowered for a scope, to make a write fail
// part way through. SIGXFSZ is ignored meanwhile, so that the write past the
// limit fails with EFBIG instead of ending the test program; the old limit
// and the old handling of the signal come back when the scope ends.
#include <csignal>
#include <sys/resource.h>

namespace lf::test {

class TScopedFileSizeLimit {
public:
    // Bytes: the soft limit for the scope (the hard one stays). Raises
    // std::system_error when the limit cannot be read or set.
    explicit TScopedFileSizeLimit(rlim_t bytes);
    ~TScopedFileSizeLimit();
    TScopedFileSizeLimit(const TScopedFileSizeLimit&) = delete;
    TScopedFileSizeLimit& operator=(const TScopedFileSizeLimit&) = delete;

private:
    struct rlimit FOldLimit {};
    struct sigaction FOldAction {};
};

} // namespace lf::test
