// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A named marker that exists while one process holds it: the stand-in for a
// named semaphore used only to tell "another one is running". It is a lock
// (flock) on a file named after the name and the user id, in a directory
// of the user's own that nobody else can enter (platform/core/PrivateDir).
// The kernel lets go of the lock when its holder ends, however it ends, so
// a crashed holder locks nobody out; and no other user can take the name
// (an abstract socket's name, which any user may bind first, could be
// taken to keep a user's preview from ever starting). A scope, such as a
// display name, narrows the name further: holders in different scopes
// never meet. Where no private directory can be had, there is no marker
// and every holder goes on as if it were the first, as the system's own
// semaphore call that returns no handle.
#include "platform/core/FileDescriptor.h"

#include <string>

namespace lf {

class TInstanceMarker {
public:
    explicit TInstanceMarker(const std::string& name, const std::string& scope = {});
    TInstanceMarker(const TInstanceMarker&) = delete;
    TInstanceMarker& operator=(const TInstanceMarker&) = delete;

    // True when another holder already had the name; this one then holds
    // nothing.
    bool AlreadyExists() const { return FAlreadyExists; }

private:
    TFileDescriptor FLock;
    bool FAlreadyExists = false;
};

} // namespace lf
