// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The packer's inputs: files opened safely, folders turned into lists of
// photos, and the orders those lists can take.
#include "album/AlbumContainer.h"
#include "album/Presentation.h"
#include "platform/core/Streams.h"
#include "albumkit/JpegMeta.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lf::pack {

// An input file opened for reading; it must be a regular file.
std::unique_ptr<TFileStream> OpenInput(const std::string& path);
// The whole of an input file.
TBytes ReadInput(const std::string& path);

enum class TPhotoSort { None, Name, Date };

struct TInputOptions {
    bool Recursive = false;
    TPhotoSort Sort = TPhotoSort::None;
};

// "IMG_2" before "IMG_10": runs of digits compare by their value.
bool NaturalLess(const std::string& a, const std::string& b);

// Whether the opening bytes (at least 12) are those of a format the packer
// reads (JPEG, PNG, WebP, TIFF, HEIC/HEIF).
bool LooksLikeImage(const uint8_t* head, size_t size);
// The same for a file; false when it cannot be read.
bool LooksLikeImage(const std::string& path);

// One photo of the album to be: a file to convert, or a block stored in
// an album input, copied as it is.
struct TPhotoSource {
    std::string Path;
    bool Stored = false;
    TPhotoEntry Block{}; // with Stored: where the photo lies in Path
    // With Stored: the caption its album gave it, and of what kind.
    TCaptionKind CaptionKind = TCaptionKind::None;
    std::string Caption{};
    // Quarter turns clockwise (0 to 3) asked for on top of the photo's own
    // EXIF orientation, for a photo its camera tagged wrongly.
    uint8_t QuarterTurns = 0;
    // The place its captions show, when given (empty: none, as when the
    // maker's user cleared it); a stored photo's is its album's. Not given:
    // a photo file's GPS position is looked up when packing.
    std::optional<std::string> Place{};
    bool operator==(const TPhotoSource&) const = default;
};

// An album given as an input.
struct TAlbumSource {
    std::string Path;
    TAlbumContainer Album;
    TPresentation Presentation{};
};

// The photos named by Args: files as given, folders as the images inside
// them in natural name order (subfolders with Recursive; hidden entries
// and files that are not images are passed over and counted in Skipped),
// then in the order Sort asks for. None keeps the command line's order.
// A file given that is not an image but carries an album gives the
// album's photos as stored, in its directory order; it is added to Albums
// when that is given. Albums inside folders are not looked for.
std::vector<TPhotoSource> CollectPhotos(const std::vector<std::string>& args, const TInputOptions& options,
                                        std::vector<std::string>& skipped, std::vector<TAlbumSource>* albums = nullptr);

// The photo's EXIF original date as "YYYY:MM:DD HH:MM:SS", else its
// modification time in the same form.
std::string PhotoDate(const std::string& path);
// The photo's EXIF original date alone, read from the file as given (so
// before any metadata is removed); empty when it has none that is a date.
std::string ExifOriginalDate(const std::string& path);

} // namespace lf::pack
