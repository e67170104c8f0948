// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Program files with an album, written on the spot for tests, benchmarks and
// fuzz seeds: the bytes of a program followed by the photos, the music and
// the album's tail, laid out as the packer lays them out. Every test that
// needs an album file makes it here.
#include "album/AlbumContainer.h"
#include "album/AlbumExtension.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace lf::test {

// What goes into an album. The counts, the offsets and the sizes follow
// from the blocks; the rest is stored as given.
struct TTestAlbum {
    std::vector<std::vector<uint8_t>> Photos{};
    std::vector<uint8_t> Music{};  // none when empty
    std::string MusicExt = ".mid"; // stored only with music
    std::vector<uint8_t> Effects{};
    uint8_t PhotoOrder = 1, EffectOrder = 1; // forward
    uint16_t HeaderValue = 0;
    std::string GeneratorName{}, GeneratorMaker{};
    // When not empty, stored as the directory instead of the photos' own
    // entries (entries that lie, or that no photo backs).
    std::vector<TPhotoEntry> Entries{};
    // Stored in the extension block before the header; the default stores
    // none, as albums were written before the block existed.
    TPresentation Presentation{};
};

// Appends Album to File (the program's bytes so far). Returns what the
// container reader must find in the result.
inline TAlbumContainer AppendAlbum(std::vector<uint8_t>& file, const TTestAlbum& album)
{
    TAlbumContainer written;
    written.Valid = true;
    for (const auto& p : album.Photos) {
        written.Photos.push_back({uint32_t(file.size()), uint32_t(p.size())});
        file.insert(file.end(), p.begin(), p.end());
    }
    if (!album.Entries.empty())
        written.Photos = album.Entries;
    TAlbumHeader& h = written.Header;
    h.PhotoOrder = album.PhotoOrder;
    h.EffectOrder = album.EffectOrder;
    h.HeaderValue = album.HeaderValue;
    h.EffectCount = uint8_t(album.Effects.size());
    std::copy(album.Effects.begin(), album.Effects.end(), h.EffectList.begin());
    h.PhotoCount = uint16_t(written.Photos.size());
    if (!album.Music.empty()) {
        h.MusicOffset = uint32_t(file.size());
        h.MusicSize = uint32_t(album.Music.size());
        SetMusicExt(h, album.MusicExt);
        file.insert(file.end(), album.Music.begin(), album.Music.end());
    }
    written.GeneratorName = album.GeneratorName;
    written.GeneratorMaker = album.GeneratorMaker;
    auto headerOffset = uint32_t(file.size() + EncodePresentation(album.Presentation).size());
    written.Trailer = {headerOffset, AlbumSignature};
    auto tail =
        EncodeAlbumTail(h, album.GeneratorName, album.GeneratorMaker, written.Photos, headerOffset, album.Presentation);
    file.insert(file.end(), tail.begin(), tail.end());
    return written;
}

inline void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Writes Image followed by Album to Path (replacing any file there).
inline TAlbumContainer WriteAlbumFile(const std::string& path, std::vector<uint8_t> image, const TTestAlbum& album)
{
    TAlbumContainer written = AppendAlbum(image, album);
    WriteFileBytes(path, image);
    return written;
}

} // namespace lf::test
