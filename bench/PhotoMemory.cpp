// SPDX-License-Identifier: GPL-3.0-or-later
// Peak memory of loading one 24-megapixel 4:2:0 photo into the view: each
// measurement runs in a process of its own, resets the kernel's high-water
// mark and prints how far the resident size rose above where it started.
//
//   photo_memory [WxH ...]     (default: 1920x1080 3840x2160)
#include "album/AlbumBrowser.h"
#include "album/AlbumContainer.h"
#include "album/PhotoFit.h"
#include "platform/raster/JpegImage.h"
#include "platform/core/Streams.h"
#include "tests/support/AlbumFile.h"
#include "tests/support/JpegFixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int32_t PhotoWidth = 6000, PhotoHeight = 4000;
constexpr uint32_t ImageSize = 4096;

long StatusKiB(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + std::string(key).size());
    return -1;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double MiB(long kib) { return double(kib) / 1024.0; }

// Runs Body in a child process so that nothing of one measurement (freed
// but kept heap, mapped pages) lowers or raises the next.
void InChild(const std::function<void()>& body)
{
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        body();
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::printf("  (measurement failed)\n");
}

void WriteAlbum(const std::string& path)
{
    auto photo =
        lf::test::EncodeJpeg({.Width = PhotoWidth, .Height = PhotoHeight, .Quality = 90},
                             [](int32_t y, uint8_t* rgb) { lf::test::PhotoLikeRow(PhotoWidth, PhotoHeight, y, rgb); });
    lf::test::WriteAlbumFile(path, std::vector<uint8_t>(ImageSize, 0x90),
                             {.Photos = {photo}, .GeneratorName = "bench", .GeneratorMaker = "bench"});
    std::printf("photo: %dx%d 4:2:0, %zu KiB\n", PhotoWidth, PhotoHeight, photo.size() >> 10);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::pair<int32_t, int32_t>> sizes;
    for (int i = 1; i < argc; ++i) {
        int w = 0, h = 0;
        if (std::sscanf(argv[i], "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
            std::fprintf(stderr, "usage: photo_memory [WxH ...]\n");
            return 2;
        }
        sizes.push_back({w, h});
    }
    if (sizes.empty())
        sizes = {{1920, 1080}, {3840, 2160}};

    std::string path = "/tmp/lf-photo-memory-" + std::to_string(getpid()) + ".scr";
    InChild([&] { WriteAlbum(path); });

    for (auto [w, h] : sizes) {
        std::printf("view %dx%d:\n", w, h);
        // The browser as the show uses it: the first load (constructor), then
        // a later one, when the shown photo and the back bitmap both exist.
        InChild([&] {
            long base = StatusKiB("VmRSS:");
            ResetPeak();
            lf::TScreenBrowser browser(path, w, h);
            long first = StatusKiB("VmHWM:");
            ResetPeak();
            browser.GoTo(0);
            long later = StatusKiB("VmHWM:");
            std::printf("  slide load, first:         peak %6.1f MiB above start\n", MiB(first - base));
            std::printf("  slide load, later:         peak %6.1f MiB above start (shown + back bitmap)\n",
                        MiB(later - base));
        });
        // For comparison: the whole photo decoded, then resampled.
        InChild([&] {
            long base = StatusKiB("VmRSS:");
            ResetPeak();
            lf::TFileStream file(path, lf::TFileMode::OpenRead);
            std::vector<uint8_t> block(static_cast<size_t>(file.Size() - ImageSize));
            file.SetPosition(ImageSize);
            file.ReadBuffer(block.data(), int32_t(block.size()));
            lf::TJpegImage photo(block.data(), block.size());
            lf::TBitmap full, view(w, h);
            photo.DecodeTo(full);
            lf::FitPhoto(full, view);
            long peak = StatusKiB("VmHWM:");
            std::printf("  whole-photo decode + fit:  peak %6.1f MiB above start\n", MiB(peak - base));
        });
    }
    std::remove(path.c_str());
    return 0;
}
