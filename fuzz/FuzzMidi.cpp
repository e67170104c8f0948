// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes as the album's MIDI music: the tune's timing is
// read, then the media device opens it (FluidSynth with the system's
// soundfont) and plays it, rendered straight into a buffer: no sound system
// is involved. Opening may fail; playing must stay bounded and within the
// device's own rules (position never past the length, the end reported
// once).
#include "fuzz/FuzzSupport.h"
#include "platform/media/MediaControl.h"
#include "platform/media/MediaDevice.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace lf;

namespace {

constexpr int Rate = 22050, Block = 1024, MaxBlocks = 16;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    media::TMidiTiming timing;
    bool isMidi = media::ReadMidiTiming(data, size, timing);
    if (isMidi)
        fuzz::Check(timing.Seconds >= 0); // NaN fails too

    static const std::string path = "/tmp/lf-fuzz-midi-" + std::to_string(getpid()) + ".mid";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    uint32_t error = 0;
    auto device = media::OpenMidiDevice(path, Rate, error);
    if (!device) {
        fuzz::Check(error != 0);
        return 0;
    }
    fuzz::Check(isMidi);
    std::vector<float> mix(size_t(Block) * 2);
    int ends = 0;
    if (device->Play()) {
        for (int i = 0; i < MaxBlocks && device->Playing(); ++i) {
            if (device->Render(mix.data(), Block) >= 0)
                ++ends;
            fuzz::Check(device->Position() <= device->Length());
        }
        fuzz::Check(ends <= 1);
        fuzz::Check(ends == 0 || !device->Playing());
    }
    device->SeekToStart();
    fuzz::Check(device->Position() == 0);
    return 0;
}
