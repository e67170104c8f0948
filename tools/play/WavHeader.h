// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The 44-byte header of a 16-bit stereo PCM WAV file, for lumenfold-play's
// recordings and the music tests' tones.
#include <cstdint>
#include <vector>

namespace lf {

inline std::vector<uint8_t> WavHeader(uint32_t rate, uint32_t dataBytes)
{
    std::vector<uint8_t> out;
    auto text = [&](const char* tag) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(tag[i]));
    };
    auto le = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    text("RIFF");
    le(36 + dataBytes, 4);
    text("WAVE");
    text("fmt ");
    le(16, 4); // format chunk size
    le(1, 2);  // PCM
    le(2, 2);  // channels
    le(rate, 4);
    le(rate * 4, 4); // bytes a second
    le(4, 2);        // bytes a frame
    le(16, 2);       // bits a sample
    text("data");
    le(dataBytes, 4);
    return out;
}

} // namespace lf
