// SPDX-License-Identifier: GPL-3.0-or-later
#include "albumkit/AlbumInput.h"

#include "album/AlbumExtension.h"
#include "albumkit/Inputs.h"
#include "albumkit/JpegMeta.h"
#include "albumkit/PackError.h"
#include "albumkit/Photo.h"

#include <cstdint>
#include <cstdio>

namespace lf::pack {

// Reads existing albums as input for packing: the container is parsed and its block ranges checked
// against the file size, then presentation and photos are fetched by reopening the same path. An
// unopenable file or one that holds no album gives no value, while a damaged album throws. Photo
// problems that concern one photo come back as fault text, so the caller decides what to do with
// it.
std::optional<TAlbumContainer> ReadAlbumInput(const std::string& path)
{
    std::unique_ptr<TFileStream> stream;
    try {
        stream = OpenInput(path);
    } catch (const std::exception&) {
        return std::nullopt; // not an album; whoever reads it as a photo says why
    }
    TAlbumContainer album;
    try {
        album = ReadAlbumContainer(*stream);
    } catch (const EReadError& e) {
        throw EPackError("the album in " + path + " is damaged: " + e.TextWithReason());
    }
    if (!album.Valid)
        return std::nullopt;
    int64_t size = stream->Size();
    // Summed in 64 bits, as two large 32-bit values would wrap and appear to fit.
    auto fits = [&](uint32_t offset, uint32_t count) { return int64_t(offset) + int64_t(count) <= size; };
    for (const auto& p : album.Photos)
        if (!fits(p.Offset, p.Size))
            throw EPackError("the album in " + path + " is damaged: a photo's block lies past the end of the file");
    if (album.Header.MusicSize > 0 && !fits(album.Header.MusicOffset, album.Header.MusicSize))
        throw EPackError("the album in " + path + " is damaged: its music lies past the end of the file");
    return album;
}

// A presentation that cannot be read costs only the extras: the album is then presented with the
// default values.
TPresentation ReadAlbumInputPresentation(const std::string& path, const TAlbumContainer& album)
{
    try {
        return ReadAlbumExtension(*OpenInput(path), album);
    } catch (const std::exception&) {
        return {}; // its photos are refused, if need be, when they are copied
    }
}

namespace {

std::string StoredPhotoName(const std::string& path, const TPhotoEntry& block)
{
    char where[64];
    std::snprintf(where, sizeof where, " (at offset %u, %u bytes)", block.Offset, block.Size);
    return "the photo" + std::string(where) + " of " + path;
}

} // namespace

// An entry of size 0 gives no bytes and no fault. An oversized block gives a fault without bytes,
// an undecodable one gives a fault together with its bytes, and a failed read throws.
TBytes ReadStoredPhoto(const std::string& path, const TPhotoEntry& block, std::string& fault)
{
    fault.clear();
    if (block.Size == 0)
        return {};
    const std::string photo = StoredPhotoName(path, block);
    // The read below takes its length as a signed 32-bit count.
    if (block.Size > uint32_t(INT32_MAX)) {
        fault = photo + ": it is larger than 2 GiB";
        return {};
    }
    TBytes jpeg(block.Size);
    try {
        OpenInput(path)->ReadBufferAt(block.Offset, jpeg.data(), int32_t(block.Size));
    } catch (const EStreamError& e) {
        throw EPackError("cannot read " + photo + ": " + e.TextWithReason());
    }
    if (std::string why = ShowDecodeFault(jpeg); !why.empty())
        fault = photo + ": the show could not decode it: " + why;
    return jpeg;
}

// An empty photo counts as stripped. On success the bytes are replaced and the fault text is left
// as it was; only EPackError becomes a fault, other exceptions pass through.
bool StripStoredPhoto(TBytes& jpeg, const std::string& path, const TPhotoEntry& block, std::string& fault)
{
    if (jpeg.empty())
        return true;
    try {
        jpeg = StripJpegMetadata(jpeg);
        return true;
    } catch (const EPackError& e) {
        fault = StoredPhotoName(path, block) + ": its metadata could not be removed: " + e.what();
        return false;
    }
}

// A file that cannot be opened counts as no album, because ReadAlbumInput returns no value for it
// instead of throwing.
bool CarriesAlbum(const std::string& path)
{
    try {
        return ReadAlbumInput(path).has_value();
    } catch (const std::exception&) {
        return true; // a damaged album is still an album, refused when read
    }
}

} // namespace lf::pack
