// SPDX-License-Identifier: GPL-3.0-or-later
// The SDL audio output's life. SDL2_mixer owns the device; our mixer is its
// music hook, so every block it asks for is rendered by the open devices.
#include "platform/media/SoundOutput.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace lf::media {

namespace {

// The output's users (open devices), whether it runs, and what it plays.
// The audio thread never takes OutputLock.
std::mutex OutputLock;
int OutputUsers = 0;
bool OutputRunning = false;
bool Exiting = false; // the program is ending: the output stays stopped
TMixer Mixer = nullptr;

void SDLCALL Render(void*, Uint8* stream, int length)
{
    std::memset(stream, 0, static_cast<std::size_t>(length));
    Mixer(reinterpret_cast<float*>(stream), length / static_cast<int>(2 * sizeof(float)));
}

// Under OutputLock.
void StopOutputLocked()
{
    if (!OutputRunning)
        return;
    Mix_HookMusic(nullptr, nullptr);
    Mix_CloseAudio(); // waits for the audio thread
    OutputRunning = false;
}

// A program can end while its music plays without closing the device: Qt
// calls exit() when the X server goes away. Static destructors then run
// while the audio thread still mixes the open devices, whose table, locks
// and notice windows they destroy. This exit hook, registered after all of
// those were constructed, runs before they are destroyed, and stops the
// output for good.
void StopOutputAtExit()
{
    std::lock_guard lock(OutputLock);
    StopOutputLocked();
    Exiting = true;
}

} // namespace

bool AcquireOutput()
{
    std::lock_guard lock(OutputLock);
    if (OutputUsers == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    ++OutputUsers;
    return true;
}

void ReleaseOutput()
{
    std::lock_guard lock(OutputLock);
    if (--OutputUsers == 0) {
        StopOutputLocked();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

bool StartOutput(TMixer mixer)
{
    std::lock_guard lock(OutputLock);
    if (OutputRunning)
        return true;
    if (OutputUsers == 0 || Exiting)
        return false;
    static const bool hooked = std::atexit(StopOutputAtExit) == 0;
    if (!hooked)
        return false; // could not make sure to stop it in time: stay silent
    if (Mix_OpenAudioDevice(OutputRate, AUDIO_F32SYS, 2, 1024, nullptr, 0) != 0)
        return false;
    Mixer = mixer;
    Mix_HookMusic(Render, nullptr);
    OutputRunning = true;
    return true;
}

void RestOutput(bool (*playing)())
{
    std::lock_guard lock(OutputLock);
    if (!playing())
        StopOutputLocked();
}

} // namespace lf::media
