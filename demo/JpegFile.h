// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writes JPEG files row by row through libjpeg, for the demo photos and for
// tests that need real JPEGs of a given size.
#include <cstdint>
#include <functional>
#include <string>

namespace lf {

struct TJpegOptions {
    int Quality = 90;
    bool Progressive = false; // otherwise baseline; colour is always 4:2:0
};

// Fill writes row Y as Width RGB triples.
using TJpegRowFill = std::function<void(int y, uint8_t* rgb)>;

// Raises std::runtime_error with libjpeg's message, or when Path cannot be
// created.
void WriteJpegFile(const std::string& path, int width, int height, const TJpegRowFill& fill,
                   const TJpegOptions& options = {});

} // namespace lf
