// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An open POSIX file descriptor, closed when its holder goes away. Move-only:
// exactly one holder owns a descriptor at any time.
#include <utility>

namespace lf {

class TFileDescriptor {
public:
    TFileDescriptor() = default;
    // Takes over Fd; a negative value (a failed open) holds nothing.
    explicit TFileDescriptor(int fd) noexcept : FFd(fd < 0 ? -1 : fd) {}
    ~TFileDescriptor() { Close(); }
    TFileDescriptor(TFileDescriptor&& other) noexcept : FFd(std::exchange(other.FFd, -1)) {}
    TFileDescriptor& operator=(TFileDescriptor&& other) noexcept
    {
        if (this != &other) {
            Close();
            FFd = std::exchange(other.FFd, -1);
        }
        return *this;
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;

    int Get() const { return FFd; }
    bool Valid() const { return FFd >= 0; }
    // Hands the descriptor to the caller, who closes it.
    int Release() { return std::exchange(FFd, -1); }
    // Closes now: 0, or the error close reported (on some file systems the
    // first news of a failed write). Never retried: the descriptor is gone
    // either way.
    int Close();

private:
    int FFd = -1;
};

} // namespace lf
