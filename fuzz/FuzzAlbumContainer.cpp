// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes, as a whole program file, to the container reader
// and then to the extension reader. A text running past the end may raise
// the stream read error; anything else thrown (the extension reader throws
// nothing), any sanitizer report or a broken invariant below is a fault.
#include "fuzz/FuzzSupport.h"
#include "album/AlbumContainer.h"
#include "album/AlbumExtension.h"
#include "platform/core/Streams.h"
#include "platform/core/SysUtils.h"

#include <cstdlib>
#include <cstring>

using namespace lf;

namespace {

uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    TAlbumContainer album;
    try {
        album = ReadAlbumContainer(stream);
    } catch (const EReadError&) {
        return 0;
    }

    TPresentation presentation = ReadAlbumExtension(stream, album);
    for (const auto& caption : presentation.Captions)
        fuzz::Check(caption.size() <= MaxCaptionBytes && CleanCaption(caption) == caption);
    // What was read is what a writer would store again.
    auto block = EncodePresentation(presentation);
    auto again = DecodePresentation(block.data(), block.size() - (block.empty() ? 0 : ExtensionFooterSize));
    fuzz::Check(again && *again == presentation);

    if (!album.Valid) {
        // Only the signature decides; an invalid album holds nothing.
        fuzz::Check(size < 8 || Get32(data + size - 4) != AlbumSignature);
        fuzz::Check(album.Header == TAlbumHeader{});
        fuzz::Check(presentation == TPresentation{});
        fuzz::Check(album.Photos.empty() && album.GeneratorName.empty() && album.GeneratorMaker.empty());
        return 0;
    }
    fuzz::Check(size >= 8 && Get32(data + size - 4) == AlbumSignature);
    fuzz::Check(album.Trailer.HeaderOffset == Get32(data + size - 8));
    fuzz::Check(album.Photos.size() == album.Header.PhotoCount);
    fuzz::Check(MusicExtText(album.Header).size() <= size_t(MusicExtSize));
    // A text can only hold bytes that the file has.
    fuzz::Check(album.GeneratorName.size() + album.GeneratorMaker.size() <= size);

    // When the whole tail lies in the file with non-negative text lengths,
    // writing back what was read must give the same bytes.
    uint64_t at = album.Trailer.HeaderOffset;
    if (at + AlbumHeaderSize + 4 <= size && int32_t(Get32(data + at + AlbumHeaderSize)) >= 0) {
        uint64_t makerAt = at + AlbumHeaderSize + 4 + album.GeneratorName.size();
        if (makerAt + 4 <= size && int32_t(Get32(data + makerAt)) >= 0) {
            auto tail = EncodeAlbumTail(album.Header, album.GeneratorName, album.GeneratorMaker, album.Photos,
                                        album.Trailer.HeaderOffset);
            if (at + tail.size() == size)
                fuzz::Check(std::memcmp(tail.data(), data + at, tail.size()) == 0);
        }
    }
    return 0;
}
