// SPDX-License-Identifier: GPL-3.0-or-later
// A copy of an album with its presentation changed, for the show benchmarks
// that pair an album against itself presented otherwise:
//   presented_album IN OUT [--pairs | --pair-all] [--every-screen] [--motion]
// --pairs pairs each two neighbouring portrait photos (taller than wide),
// as a packer that chose pairs would; --pair-all each two neighbours
// whatever their shape (the demo album holds one portrait only: its pairs
// cost what portraits' would, two photos decoded and fitted into halves).
// Every other option of IN stays.
#include "album/AlbumContainer.h"
#include "album/AlbumExtension.h"
#include "platform/core/Streams.h"
#include "platform/raster/JpegImage.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace lf;

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: presented_album IN OUT [--pairs | --pair-all] [--every-screen] [--motion]\n");
        return 2;
    }
    try {
        std::ifstream in(argv[1], std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        TFileStream stream(argv[1], TFileMode::OpenRead);
        const TAlbumContainer album = ReadAlbumContainer(stream);
        if (!album.Valid)
            throw std::runtime_error(std::string(argv[1]) + " carries no album");
        const TPresentation old = ReadAlbumExtension(stream, album);
        TPresentation presentation = old;
        for (int i = 3; i < argc; ++i) {
            const std::string option = argv[i];
            if (option == "--every-screen") {
                presentation.EveryScreen = true;
            } else if (option == "--motion") {
                presentation.Motion = true;
            } else if (option == "--pairs" || option == "--pair-all") {
                std::vector<bool> portrait;
                for (const TPhotoEntry& e : album.Photos) {
                    TJpegImage photo(bytes.data() + e.Offset, e.Size);
                    portrait.push_back(option == "--pair-all" || photo.Height() > photo.Width());
                }
                presentation.PairedWithNext.assign(portrait.size(), 0);
                for (size_t p = 0; p + 1 < portrait.size(); ++p)
                    if (portrait[p] && portrait[p + 1])
                        presentation.PairedWithNext[p++] = 1;
            } else {
                throw std::runtime_error("unknown option " + option);
            }
        }
        // The blocks up to the old extension block stay where they are; the
        // block, the header, the texts and the directory are written anew.
        const size_t kept = album.Trailer.HeaderOffset - EncodePresentation(old).size();
        bytes.resize(kept);
        const auto headerOffset = uint32_t(kept + EncodePresentation(presentation).size());
        const auto tail = EncodeAlbumTail(album.Header, album.GeneratorName, album.GeneratorMaker, album.Photos,
                                          headerOffset, presentation);
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        std::ofstream out(argv[2], std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out)
            throw std::runtime_error(std::string("cannot write ") + argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "presented_album: %s\n", e.what());
        return 1;
    }
    return 0;
}
