// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes, as a program file given to the packer, to the
// album input reader: the container and the extension, then the stored
// photos' blocks read and decoded as the show would before they are
// stored. A damaged album may be refused (EPackError); a block the reader
// accepted must read whole; anything else thrown or a sanitizer report is
// a fault.
#include "fuzz/FuzzSupport.h"
#include "album/AlbumExtension.h"
#include "albumkit/AlbumInput.h"
#include "albumkit/Music.h"
#include "albumkit/PackError.h"

#include <algorithm>
#include <cstdlib>
#include <string>

using namespace lf;
using namespace lf::pack;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::FileOf("album-input", data, size);
    std::optional<TAlbumContainer> album;
    try {
        album = ReadAlbumInput(path);
    } catch (const EPackError&) {
        return 0; // damaged, and said so
    }
    if (!album)
        return 0;
    TPresentation presentation = ReadAlbumInputPresentation(path, *album);
    for (const auto& caption : presentation.Captions)
        fuzz::Check(caption.size() <= MaxCaptionBytes);
    // The music is copied only under a name the player plays.
    const std::string ext = MusicExtText(album->Header);
    fuzz::Check(!PlayerPlaysMusicExt(ext) || IsMusicExt(ext));
    // Every block lies in the file (the reader checked): it reads whole,
    // and is stored or left out with a reason. A few of them: many entries
    // may share one large block.
    for (size_t i = 0; i < std::min<size_t>(album->Photos.size(), 6); ++i) {
        const TPhotoEntry& entry = album->Photos[i];
        std::string fault;
        TBytes photo = ReadStoredPhoto(path, entry, fault);
        fuzz::Check(!fault.empty() || photo.size() == entry.Size);
    }
    return 0;
}
