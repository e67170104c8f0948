#pragma once
// Program files with an album, written on the spot for tests and
// benchmarks: the bytes of a program followed by the photos, the music and
// the album's tail, as the packer lays them out.
#include "album/AlbumContainer.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace lf::test {

// Appends Photos, then Music when it is not empty (as ".mid"), then the tail
// to File. Header gives the orders and effects; the counts, the offsets and
// the sizes are set here.
inline void AppendAlbum(std::vector<uint8_t>& file, TAlbumHeader header, const std::vector<std::vector<uint8_t>>& photos,
                        const std::vector<uint8_t>& music, const std::string& name)
{
    header.PhotoCount = uint16_t(photos.size());
    std::vector<TPhotoEntry> entries;
    for (const auto& p : photos) {
        entries.push_back({uint32_t(file.size()), uint32_t(p.size())});
        file.insert(file.end(), p.begin(), p.end());
    }
    if (!music.empty()) {
        header.MusicOffset = uint32_t(file.size());
        header.MusicSize = uint32_t(music.size());
        SetMusicExt(header, ".mid");
        file.insert(file.end(), music.begin(), music.end());
    }
    auto tail = EncodeAlbumTail(header, name, name, entries, uint32_t(file.size()));
    file.insert(file.end(), tail.begin(), tail.end());
}

inline void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace lf::test
