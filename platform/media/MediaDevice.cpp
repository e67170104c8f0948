// SPDX-License-Identifier: GPL-3.0-or-later
// The state every device shares: playing or not, and the position against
// the length, in frames at the output's rate.
#include "platform/media/MediaDevice.h"

#include <algorithm>

namespace lf::media {

uint32_t TMediaDevice::Length() const { return static_cast<uint32_t>((FLengthFrames * 1000 + FRate - 1) / FRate); }

uint32_t TMediaDevice::Position() const
{
    if (FPositionFrames >= FLengthFrames)
        return Length();
    auto position = static_cast<uint32_t>(FPositionFrames * 1000 / FRate);
    // A synthesizer may run a block past the computed length; while it
    // plays it is not at the end yet.
    if (FPlaying && Length() > 0)
        position = std::min(position, Length() - 1);
    return position;
}

bool TMediaDevice::Play()
{
    if (FPositionFrames >= FLengthFrames)
        return false;
    if (!FPlaying) {
        FPlaying = true;
        StartPlaying();
    }
    return true;
}

void TMediaDevice::Stop()
{
    if (FPlaying) {
        FPlaying = false;
        StopPlaying();
    }
}

void TMediaDevice::SeekToStart()
{
    Stop();
    FPositionFrames = 0;
    Rewind();
}

void TMediaDevice::SeekToEnd()
{
    Stop();
    FPositionFrames = FLengthFrames;
}

} // namespace lf::media
