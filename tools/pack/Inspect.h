// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// lumenfold-pack --inspect: what a program file carries, as text or JSON.
#include <string>

namespace lf::pack {

// Prints the trailer, every header field, both texts and the directory of
// Path on stdout; returns ExitNoAlbum when the file carries no album.
int Inspect(const std::string& path, bool json);

} // namespace lf::pack
