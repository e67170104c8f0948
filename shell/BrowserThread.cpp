#include "shell/BrowserThread.h"

#include "album/AlbumBrowser.h"
#include "effects/Effect.h"
#include "platform/core/IntMath.h"
#include "settings/Settings.h"
#include "shell/FatalError.h"
#include "shell/ShowWindow.h"

#include <chrono>
#include <cstdio>

namespace lf {

TBrowserThread::TBrowserThread(TfmMain& form) : FForm(form) { Start(); }

TBrowserThread::~TBrowserThread()
{
    Stop();
    WaitFor();
}

void TBrowserThread::Stop()
{
    {
        std::lock_guard lock(FNapMutex);
        Terminate();
    }
    FNapEnd.notify_all();
}

void TBrowserThread::Nap()
{
    // A step of the countdown; a stop request ends it at once, so that a
    // termination signal is answered in time.
    std::unique_lock lock(FNapMutex);
    FNapEnd.wait_for(lock, std::chrono::milliseconds(100), [this] { return Terminated(); });
}

void TBrowserThread::Execute()
{
    try {
        int32_t countdown = WrapMul(FForm.FPhotoDelay, PhotoDelayUnitMs);
        while (!Terminated()) {
            Nap();
            if (Terminated())
                break;
            bool idle = !FForm.FEffect->Busy();
            if (idle) {
                FForm.FitToView();
                countdown = WrapSub(countdown, 100);
            }
            if (countdown <= 0 && idle) {
                FForm.FBrowser->Advance();
                countdown = WrapMul(FForm.FPhotoDelay, PhotoDelayUnitMs);
            }
        }
    } catch (const std::exception& e) {
        // An error here (a photo that cannot be decoded) ends the pacing;
        // the show keeps its last picture and input still ends it. Memory
        // that ran out ends the show itself.
        if (IsFatalError(e))
            EndOnFatalError(e.what());
        else
            std::fprintf(stderr, "lumenfold: %s\n", e.what());
        throw;
    }
}

} // namespace lf
