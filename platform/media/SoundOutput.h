// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one SDL audio output that every open device renders into: taken up
// with the first device and let go after the last one, so a program without
// music never touches the sound system; running (with its audio thread)
// only while something plays, so a device opened but never played (music
// switched off) costs no CPU.
//
// Lock order: a thread may call these while holding nothing, or while
// holding locks the mixer never takes. The mixer runs on the audio thread;
// stopping the output waits for it, so nobody may stop the output while
// holding a lock the mixer takes.

namespace lf::media {

// Stereo float at a fixed rate: SDL converts for the hardware, and every
// device renders in one known format.
constexpr int OutputRate = 44100;

// Audio thread: fills Mix (cleared to silence) with the next Frames frames.
using TMixer = void (*)(float* mix, int frames);

// Takes up the sound system for one more device. False where there is none;
// SDL_AUDIODRIVER=dummy gives a silent output in time.
bool AcquireOutput();
// Lets go of it for one device; the last one stops the output.
void ReleaseOutput();
// Starts the output, if it is not running yet, with Mixer as its source.
// False when no device holds the output or it cannot be opened.
bool StartOutput(TMixer mixer);
// Stops the output unless Playing (asked with the output locked, so that a
// play arriving meanwhile waits and starts it again) says a device plays.
void RestOutput(bool (*playing)());

} // namespace lf::media
