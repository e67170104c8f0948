// SPDX-License-Identifier: GPL-3.0-or-later
// Writes COUNT photo-like 6000x4000 JPEGs (4:2:0, quality 92) into FOLDER,
// each one a little different, for bench/pack_bench.sh:
//   pack_bench_photos FOLDER COUNT
#include "tests/support/JpegFixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FOLDER COUNT\n", argv[0]);
        return 2;
    }
    constexpr int32_t Width = 6000, Height = 4000;
    int count = std::atoi(argv[2]);
    for (int i = 0; i < count; ++i) {
        auto jpeg =
            lf::test::EncodeJpeg({.Width = Width, .Height = Height, .Quality = 92}, [&](int32_t y, uint8_t* rgb) {
                lf::test::PhotoLikeRow(Width, Height, (y + i * 37) % Height, rgb);
                for (int32_t x = 0; x < Width * 3; x += 3)
                    rgb[x + i % 3] = uint8_t(rgb[x + i % 3] / 2 + 64); // a cast of its own
            });
        char name[64];
        std::snprintf(name, sizeof name, "/IMG_%04d.jpg", i + 1);
        std::ofstream(argv[1] + std::string(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    }
    return 0;
}
