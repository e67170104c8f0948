// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The installed screen saver's album: the one the user chose (their
// $XDG_CONFIG_HOME/lumenfold/saver.ini, settings/SaverChoice.h), else the
// demo album installed beside the saver. The saver is one fixed program in
// the daemons' hack folder; changing albums changes a line of the user's
// own configuration, never the program, so it needs no root.
//
// The chosen file is only ever read as an album (--album): its own copy of
// the player, if it carries one, never runs, so a file the user can merely
// read (an album on a shared folder) is as safe to choose as their own.
#include <string>

namespace lf {

struct TSaverAlbum {
    // The file to play; empty when there is none at all (no demo either).
    std::string File;
    // A line for stderr when the chosen album is not what plays (none
    // chosen, or it cannot be played), saying how to choose one; empty when
    // the chosen album plays.
    std::string Note;
};

// Chosen: the album from the user's choice (may be empty). Demo: the demo
// album's path. The chosen file is checked as --album checks any file
// (a regular, readable file that carries an album).
TSaverAlbum ChooseSaverAlbum(const std::string& chosen, const std::string& demo);

// The demo album of an installed saver: beside the program, where the
// package or the build tree puts it. Empty when neither holds one.
std::string InstalledDemoAlbum();

} // namespace lf
