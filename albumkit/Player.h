// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which player the album is appended to.
#include <string>
#include <vector>

namespace lf::pack {

// Whether Path is a regular file that begins with the ELF magic bytes.
bool IsProgramFile(const std::string& path);

// The player: Inputs' first entry when it is a program file that carries
// no album (it is then taken out of Inputs), else $LUMENFOLD_PLAYER, else the
// lumenfold beside this executable, else ../player/lumenfold.stripped or
// ../player/lumenfold from its folder (a build tree).
// Raises EPackError when none is found.
std::string FindPlayer(std::vector<std::string>& inputs);

} // namespace lf::pack
