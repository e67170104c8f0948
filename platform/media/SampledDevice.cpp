// SPDX-License-Identifier: GPL-3.0-or-later
// The sampled-audio device: SDL2_mixer decodes the whole file (WAV, OGG,
// MP3, FLAC...) into memory in the output's own format, stereo float, and
// the audio thread copies it out frame by frame. Owning the position
// ourselves gives an exact length, position and end.
#include "platform/media/MediaControl.h"
#include "platform/media/MediaDevice.h"

#include <SDL_mixer.h>

#include <algorithm>

namespace lf::media {

namespace {

class TSampledDevice : public TMediaDevice {
public:
    TSampledDevice(int rate, Mix_Chunk* chunk)
        : TMediaDevice(rate, chunk->alen / (2 * sizeof(float))), FChunk(chunk),
          FSamples(reinterpret_cast<const float*>(chunk->abuf))
    {}
    ~TSampledDevice() override { Mix_FreeChunk(FChunk); }

    int Render(float* mix, int frames) override
    {
        if (!FPlaying)
            return -1;
        auto n = static_cast<int>(std::min<uint64_t>(frames, FLengthFrames - FPositionFrames));
        const float* from = FSamples + FPositionFrames * 2;
        for (int i = 0; i < n * 2; ++i)
            mix[i] += from[i];
        FPositionFrames += n;
        if (FPositionFrames < FLengthFrames)
            return -1;
        FPlaying = false;
        return n;
    }

protected:
    void StartPlaying() override {}
    void StopPlaying() override {}
    void Rewind() override {}

private:
    Mix_Chunk* FChunk;
    const float* FSamples;
};

} // namespace

std::unique_ptr<TMediaDevice> OpenSampledDevice(const std::string& path, int rate, uint32_t& error)
{
    // The output is open in stereo float at Rate, and chunks are converted
    // to the output's format on loading.
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) {
        error = MCIERR_INVALID_FILE;
        return nullptr;
    }
    return std::make_unique<TSampledDevice>(rate, chunk);
}

} // namespace lf::media
