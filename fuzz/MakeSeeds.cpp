// Writes a few small albums into a folder, as the fuzzer's first corpus.
#include "album/AlbumContainer.h"

#include <cstdio>
#include <string>

using namespace lf;

namespace {

void Save(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::fclose(f);
}

// An image of ImageSize bytes, Photos tiny JPEG-like blocks, optional music.
std::vector<uint8_t> Album(size_t imageSize, int photos, size_t musicSize, const std::string& name,
                           const std::string& maker)
{
    std::vector<uint8_t> file(imageSize, 0x7F);
    TAlbumHeader h;
    h.PhotoOrder = 1;
    h.HeaderValue = 4000;
    h.EffectCount = 35;
    for (int i = 0; i < 35; ++i)
        h.EffectList[size_t(i)] = uint8_t(i + 1);
    h.EffectOrder = 1;
    h.PhotoCount = uint16_t(photos);
    std::vector<TPhotoEntry> dir;
    for (int i = 0; i < photos; ++i) {
        dir.push_back({uint32_t(file.size()), uint32_t(6 + i)});
        file.insert(file.end(), {0xFF, 0xD8});
        file.insert(file.end(), size_t(2 + i), uint8_t(i));
        file.insert(file.end(), {0xFF, 0xD9});
    }
    if (musicSize) {
        h.MusicOffset = uint32_t(file.size());
        h.MusicSize = uint32_t(musicSize);
        SetMusicExt(h, ".mid");
        file.insert(file.end(), {'M', 'T', 'h', 'd'});
        file.insert(file.end(), musicSize - 4, 0);
    }
    auto tail = EncodeAlbumTail(h, name, maker, dir, uint32_t(file.size()));
    file.insert(file.end(), tail.begin(), tail.end());
    return file;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    std::string dir = std::string(argv[1]) + "/";
    Save(dir + "album-music", Album(64, 3, 40, "Lumenfold Demo", "Lumenfold"));
    Save(dir + "album-silent", Album(16, 2, 0, "", "Lumenfold"));
    Save(dir + "album-empty", Album(0, 0, 0, "", ""));
    return 0;
}
