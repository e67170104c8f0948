// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The demo album's own photos, painted row by row at any size.
#include <cstdint>
#include <span>

namespace lf {

struct TDemoScene {
    const char* Name; // the file name the demo album stores it under
    int Width, Height;
    bool Progressive;
    // Fills row Y (W RGB triples) of the scene painted at W x H.
    void (*Paint)(int w, int h, int y, uint8_t* row);
};

std::span<const TDemoScene> DemoScenes();

} // namespace lf
