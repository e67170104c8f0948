// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Albums as inputs: a file whose trailer holds an album (one the packer or
// the maker wrote, or one appended to any other program image; the
// container's offsets are absolute, so the trailer finds it whatever the
// image is) gives its photos as they are stored, and its music and choices.
//
// Its blocks are read again when they are copied, maybe long after the
// album was read (the maker keeps an opened album's photos as places in its
// file). By then another program may have replaced or rewritten the file,
// and the same places hold something else: so the file's identity is taken
// when the album is read, and a block is copied only from that same file.
#include "album/AlbumContainer.h"
#include "albumkit/JpegMeta.h"
#include "albumkit/PackError.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lf {
class TFileStream;
} // namespace lf

namespace lf::pack {

// Which file an album was, and how it was, when it was read. Not known
// (all zero): nothing to check against.
struct TFileIdentity {
    uint64_t Device = 0, Inode = 0;
    int64_t Size = 0, ModifiedNs = 0;
    bool Known() const { return Inode != 0 || Device != 0; }
    bool operator==(const TFileIdentity&) const = default;
};

// The identity of the file Stream has open.
TFileIdentity IdentityOf(const TFileStream& stream);

// An album input that is no longer the file it was when it was read.
class EAlbumChanged : public EPackError {
public:
    explicit EAlbumChanged(const std::string& path);
};

// The album Path carries, or nothing when it carries none or is not a
// regular file; Identity, when given, becomes the identity of the file as
// it was read. Raises EPackError when the album's directory or music point
// past the end of the file: its blocks could not be copied.
std::optional<TAlbumContainer> ReadAlbumInput(const std::string& path, TFileIdentity* identity = nullptr);

// Path opened to copy blocks of the album it carried as Identity; raises
// EAlbumChanged when it has been replaced or rewritten since (an Identity
// not known is not checked).
std::unique_ptr<TFileStream> OpenAlbumInput(const std::string& path, const TFileIdentity& identity);
// Count bytes at Offset of that album, read the same way.
std::vector<uint8_t> ReadAlbumBlock(const std::string& path, const TFileIdentity& identity, int64_t offset,
                                    int32_t count);

// The presentation Album (read from Path as Identity) carries; the default
// when it carries none or Path cannot be read again as it was.
TPresentation ReadAlbumInputPresentation(const std::string& path, const TAlbumContainer& album,
                                         const TFileIdentity& identity = {});

// The photo stored in Block of the album Path (read as Identity), decoded
// whole by the show's own decoder (albumkit/Photo.h) first: an album made
// elsewhere, or damaged since, may hold what the show cannot show. Fault
// then says which photo and why (empty when the show decodes it; an entry
// without a picture has nothing to decode). Raises EPackError when the
// block cannot be read, EAlbumChanged when Path is no longer that album.
TBytes ReadStoredPhoto(const std::string& path, const TFileIdentity& identity, const TPhotoEntry& block,
                       std::string& fault);

// A stored photo another program may have packed with its metadata (a GPS
// position, a serial number): stripped as a new photo is, the pixels and
// the colour profile untouched. False, with Fault saying which photo and
// why, when its segments cannot be told apart; an already stripped photo
// comes back byte for byte.
bool StripStoredPhoto(TBytes& jpeg, const std::string& path, const TPhotoEntry& block, std::string& fault);

// Whether Path carries an album, without raising.
bool CarriesAlbum(const std::string& path);

} // namespace lf::pack
