// SPDX-License-Identifier: GPL-3.0-or-later
// The show's slide load (read, decode, fit) of a photo as lumenfold-pack
// stores it with --max-size, against the same photo stored as it came,
// measured in pairs in the same run. Usage:
//   pack_slide_bench ORIGINAL.scr PACKED.scr [WIDTHxHEIGHT] [PAIRS]
// Each album's first photo is loaded; prints the median of the pairs'
// CPU-time ratios.
#include "album/AlbumBrowser.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// One slide load of the album's first photo, in CPU seconds.
double Load(lf::TScreenBrowser& browser)
{
    double t0 = ThreadSeconds();
    browser.GoTo(0);
    return ThreadSeconds() - t0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s ORIGINAL.scr PACKED.scr [WIDTHxHEIGHT] [PAIRS]\n", argv[0]);
        return 2;
    }
    int width = 3840, height = 2160, pairs = argc > 4 ? std::atoi(argv[4]) : 15;
    if (argc > 3 && std::sscanf(argv[3], "%dx%d", &width, &height) != 2) {
        std::fprintf(stderr, "bad size %s\n", argv[3]);
        return 2;
    }
    lf::TScreenBrowser original(argv[1], width, height), packed(argv[2], width, height);
    // The first loads allocate the bitmaps, as at the start of a show.
    original.GoTo(0), original.GoTo(0), packed.GoTo(0), packed.GoTo(0);
    std::vector<double> ratios, originalTimes, packedTimes;
    for (int i = 0; i < pairs; ++i) {
        double o = Load(original), p = Load(packed);
        originalTimes.push_back(o);
        packedTimes.push_back(p);
        ratios.push_back(p / o);
    }
    std::printf(
        "slide load at %dx%d (median of %d pairs, CPU time): original %.1f ms, packed %.1f ms, "
        "ratio %.2fx\n",
        width, height, pairs, Median(originalTimes) * 1e3, Median(packedTimes) * 1e3, Median(ratios));
    return 0;
}
