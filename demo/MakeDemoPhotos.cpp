// SPDX-License-Identifier: GPL-3.0-or-later
// Paints the demo album's photos into a folder, as JPEG files.
//
// Usage: lumenfold-make-demo-photos FOLDER   (writes FOLDER/01-....jpg ...)
#include "demo/DemoPhotos.h"
#include "demo/JpegFile.h"

#include <cstdio>
#include <exception>
#include <string>

using namespace lf;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    try {
        for (const TDemoScene& scene : DemoScenes()) {
            std::string path = std::string(argv[1]) + "/" + scene.Name;
            TJpegOptions options;
            options.Progressive = scene.Progressive;
            WriteJpegFile(
                path, scene.Width, scene.Height,
                [&](int y, uint8_t* rgb) { scene.Paint(scene.Width, scene.Height, y, rgb); }, options);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
