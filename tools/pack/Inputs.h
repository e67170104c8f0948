#pragma once
// The packer's inputs: files opened safely, folders turned into lists of
// photos, and the orders those lists can take.
#include "platform/core/Streams.h"
#include "tools/pack/JpegMeta.h"

#include <memory>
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

// The photos named by Args: files as given, folders as the images inside
// them in natural name order (subfolders with Recursive; hidden entries
// and files that are not images are passed over and counted in Skipped),
// then in the order Sort asks for. None keeps the command line's order.
std::vector<std::string> CollectPhotos(const std::vector<std::string>& args, const TInputOptions& options,
                                       std::vector<std::string>& skipped);

// The photo's EXIF original date as "YYYY:MM:DD HH:MM:SS", else its
// modification time in the same form.
std::string PhotoDate(const std::string& path);
// The photo's EXIF original date alone, read from the file as given (so
// before any metadata is removed); empty when it has none that is a date.
std::string ExifOriginalDate(const std::string& path);

} // namespace lf::pack
