// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Directories of the user's own that nobody else can enter, for files that
// other programs then parse (the album's music): in a shared place another
// user could plant or swap the bytes.
#include "platform/core/FileDescriptor.h"

#include <string>

namespace lf {

// Opens Parent + Name (Parent ends in '/') as a directory of ours that
// nobody else can enter, making it (0700) when missing. A link there is not
// followed; one of ours with a looser mode is tightened; anything else is
// refused: nothing is held then, and Reason says why.
TFileDescriptor OpenPrivateDirectory(const std::string& parent, const std::string& name, std::string& reason);

// The per-user private directory Name: in $XDG_RUNTIME_DIR when that is a
// private directory of ours, else Name + "-<uid>" in the temporary
// directory. Path gets its path, ending in '/', in both cases.
TFileDescriptor OpenRuntimeDirectory(const std::string& name, std::string& path, std::string& reason);

} // namespace lf
