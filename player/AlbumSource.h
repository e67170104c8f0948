// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which file's album the player plays: its own program file, or the file
// given with --album (an album made for another machine, or appended to any
// other file), played by this player in any mode.
#include <string>

namespace lf {

// The file whose album every mode plays: the --album file (absolute), else
// the program file itself.
std::string AlbumFileName();

// Makes Path the album file after checking that it is a regular, readable
// file that carries an album. Fails (std::runtime_error) with one line that
// names the file and says what is wrong.
void UseAlbumFile(const std::string& path);

} // namespace lf
