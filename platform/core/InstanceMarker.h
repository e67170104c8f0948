// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A named marker that exists while one process holds it: the stand-in for a
// named semaphore used only to tell "another one is running". It is an
// abstract-namespace Unix socket bound to the name and the user id, which the
// kernel removes when its holder ends, however it ends (a file in /dev/shm
// would outlive a crashed holder and lock everyone out). A scope, such as a
// display name, narrows the name further: holders in different scopes never
// meet.
#include <string>

namespace lf {

class TInstanceMarker {
public:
    explicit TInstanceMarker(const std::string& name, const std::string& scope = {});
    ~TInstanceMarker();
    TInstanceMarker(const TInstanceMarker&) = delete;
    TInstanceMarker& operator=(const TInstanceMarker&) = delete;

    // True when another holder already had the name; this one then holds
    // nothing.
    bool AlreadyExists() const { return FAlreadyExists; }

private:
    int FSocket = -1;
    bool FAlreadyExists = false;
};

} // namespace lf
