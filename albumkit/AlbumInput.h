// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Albums as inputs: a file whose trailer holds an album (one the packer or
// the maker wrote, or one appended to any other program image; the
// container's offsets are absolute, so the trailer finds it whatever the
// image is) gives its photos as they are stored, and its music and choices.
#include "album/AlbumContainer.h"
#include "albumkit/JpegMeta.h"

#include <optional>
#include <string>

namespace lf::pack {

// The album Path carries, or nothing when it carries none or is not a
// regular file. Raises EPackError when the album's directory or music
// point past the end of the file: its blocks could not be copied.
std::optional<TAlbumContainer> ReadAlbumInput(const std::string& path);

// The presentation Album (read from Path) carries; the default when it
// carries none or Path cannot be read again.
TPresentation ReadAlbumInputPresentation(const std::string& path, const TAlbumContainer& album);

// The photo stored in Block of the album Path, decoded whole by the show's
// own decoder (albumkit/Photo.h) first: an album made elsewhere, or damaged
// since, may hold what the show cannot show. Fault then says which photo
// and why (empty when the show decodes it; an entry without a picture has
// nothing to decode). Raises EPackError when the block cannot be read.
TBytes ReadStoredPhoto(const std::string& path, const TPhotoEntry& block, std::string& fault);

// A stored photo another program may have packed with its metadata (a GPS
// position, a serial number): stripped as a new photo is, the pixels and
// the colour profile untouched. False, with Fault saying which photo and
// why, when its segments cannot be told apart; an already stripped photo
// comes back byte for byte.
bool StripStoredPhoto(TBytes& jpeg, const std::string& path, const TPhotoEntry& block, std::string& fault);

// Whether Path carries an album, without raising.
bool CarriesAlbum(const std::string& path);

} // namespace lf::pack
