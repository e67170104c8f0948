// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the fuzz targets share: a property that must hold (its failure is a
// crash libFuzzer reports with the input), and one in-memory file for the
// readers that take a path, rewritten for every input.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace lf::fuzz {

inline void Check(bool ok)
{
    if (!ok)
        std::abort();
}

// A path that names Data's bytes now: a memfd of its own, named Name.
inline std::string FileOf(const char* name, const uint8_t* data, size_t size)
{
    static int fd = memfd_create(name, MFD_CLOEXEC);
    Check(fd >= 0 && ftruncate(fd, 0) == 0);
    for (size_t done = 0; done < size;) {
        ssize_t n = pwrite(fd, data + done, size - done, off_t(done));
        Check(n > 0);
        done += size_t(n);
    }
    return "/proc/self/fd/" + std::to_string(fd);
}

} // namespace lf::fuzz
