// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files replaced whole. The new contents go into a file of their own beside
// the old one, which is then renamed over it: a reader, or a program started
// after a crash, finds the old file or the new one, never a mix.
//
// While it is written the new file has no name at all (O_TMPFILE), so a
// writer killed or failing meanwhile leaves nothing behind. It is named
// "." + Name + ".new..." only for the two calls that link it and rename it
// into place; a writer killed between exactly those two leaves that name. A
// caller that lets one writer at a time (under a lock) asks for the fixed
// name, which the next writer then simply replaces. On a file system without
// unnamed files the named file is made at the start instead.
#include <string>
#include <string_view>
#include <sys/types.h>

namespace lf {

enum class TSync {
    // The rename alone: after a power cut the file may be the old one, the
    // new one or empty. For copies that are made again when found wrong.
    None,
    // The data reaches the disk before the rename, and the rename before the
    // call returns: after a power cut the file is the old one or the new one.
    Durable,
};

enum class TTempName {
    Unique, // writers may overlap: each uses a name of its own
    Fixed,  // the caller lets one writer at a time: a leftover is replaced
};

struct TReplaceOptions {
    mode_t Mode = 0666;     // the new file's mode, less the umask...
    bool ExactMode = false; // ...or exactly Mode (to keep an old file's mode)
    TSync Sync = TSync::Durable;
    TTempName TempName = TTempName::Unique;
};

// The file that a write through Path changes: Path itself, or where its
// chain of links ends (even when nothing is there yet); Linked tells which.
// Returns 0, or the error number of what could not be followed (ELOOP for
// a chain of more than 40 links).
int ResolveLinks(const std::string& path, std::string& target, bool& linked);

// Replaces Name in the directory open as Dir (O_RDONLY, so that it can be
// synced) with Bytes. Returns 0, or the error number of the call that
// failed; the old file is then untouched and nothing new is left in Dir.
int ReplaceFileAt(int dir, const std::string& name, std::string_view bytes, const TReplaceOptions& options);

} // namespace lf
