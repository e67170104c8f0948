// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the maker ends when it is told to (SIGINT, SIGTERM, SIGHUP: a log-out,
// a closed terminal, kill) or loses its display: at once, and leaving
// nothing behind. An album being saved is only a temporary file beside its
// target, which the album kit's own handler removes; what the maker writes
// just to show or play lies in scratch folders of its own (TScratchFolder),
// which go with everything in them. Nothing is asked and nothing waited
// for: a save, a show or a sound would hold the end up.
//
// The handler runs in any thread and only makes system calls that are safe
// there: the folders are registered beforehand by name, each is renamed out
// of the way first (so that a worker still writing into it cannot put a file
// back under the old name), emptied through its descriptor and removed.
#include <string>

namespace lf::maker {

// Installs the handlers. Call it first thing in main: SDL takes SIGINT and
// SIGTERM for itself when it finds them unset (as it opens the sound
// device), and the maker would then no longer end by them.
void EndOnSignals();

// Path, a folder of ours, is removed on such an end until forgotten; -1
// when every place is taken (it is then only removed as it goes).
int RememberScratchFolder(const std::string& path);
void ForgetScratchFolder(int slot);

// While one lives, exit() (what Qt calls when the display goes away) ends
// the maker as SIGTERM does: the file the save is writing goes too.
class TSaveInProgress {
public:
    TSaveInProgress();
    ~TSaveInProgress();
    TSaveInProgress(const TSaveInProgress&) = delete;
    TSaveInProgress& operator=(const TSaveInProgress&) = delete;
};

} // namespace lf::maker
