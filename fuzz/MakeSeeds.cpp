// Writes a few small albums into a folder, as the fuzzer's first corpus.
#include "album/AlbumContainer.h"
#include "tests/support/AlbumFile.h"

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
    test::TTestAlbum album{.HeaderValue = 4000, .GeneratorName = name, .GeneratorMaker = maker};
    for (int i = 0; i < 35; ++i)
        album.Effects.push_back(uint8_t(i + 1));
    for (int i = 0; i < photos; ++i) {
        std::vector<uint8_t> photo = {0xFF, 0xD8};
        photo.insert(photo.end(), size_t(2 + i), uint8_t(i));
        photo.insert(photo.end(), {0xFF, 0xD9});
        album.Photos.push_back(photo);
    }
    if (musicSize) {
        album.Music = {'M', 'T', 'h', 'd'};
        album.Music.resize(musicSize, 0);
    }
    std::vector<uint8_t> file(imageSize, 0x7F);
    test::AppendAlbum(file, album);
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
