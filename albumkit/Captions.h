// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The captions an album stores, one per photo in the album's order: the date
// each photo was taken, its file's name, or a line of a caption file. (The
// place captions' texts, the places, come from albumkit/Places.)
#include "album/Presentation.h"
#include "albumkit/Inputs.h"

#include <string>
#include <vector>

namespace lf::pack {

// The captions of Kind for Photos; none for None and Place (whose texts
// are the places). Date and DatePlace take the dates. Text takes
// CaptionsFile's lines. A photo stored in an album input keeps the caption
// its album gave it when that was of Kind (its file name and metadata are
// not at hand), else it has none. Text without a caption file (an opened
// album saved again) works the same way. A line longer than a caption may
// be is cut, and its number (from 1) goes to CutLines. Raises EPackError
// when the file cannot be read, a line is not UTF-8, or the lines do not
// match the photos one for one.
std::vector<std::string> MakeCaptions(TCaptionKind kind, const std::vector<TPhotoSource>& photos,
                                      const std::string& captionsFile, std::vector<size_t>& cutLines);

// Whether captions stored for Kind A serve Kind B: the same kind, or both
// dates (Date and DatePlace store the dates alike).
bool SameCaptions(TCaptionKind a, TCaptionKind b);

// The lines of a caption file: split at LF, a CR before it dropped (files
// from other systems), no line after the last LF, a UTF-8 byte-order mark
// at the start ignored. Each line must be UTF-8.
std::vector<std::string> ReadCaptionLines(const std::string& path);

} // namespace lf::pack
