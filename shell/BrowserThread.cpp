#include "shell/BrowserThread.h"

#include "album/AlbumBrowser.h"
#include "effects/Effect.h"
#include "platform/core/IntMath.h"
#include "platform/core/Ticks.h"
#include "settings/Settings.h"
#include "shell/ShowWindow.h"

#include <cstdio>

namespace lf {

TBrowserThread::TBrowserThread(TfmMain& form) : FForm(form) { Start(); }

TBrowserThread::~TBrowserThread()
{
    Terminate();
    WaitFor();
}

void TBrowserThread::Execute()
{
    try {
        int32_t countdown = WrapMul(FForm.FPhotoDelay, PhotoDelayUnitMs);
        while (!Terminated()) {
            Sleep(100);
            bool idle = !FForm.FEffect->Busy();
            if (idle)
                countdown = WrapSub(countdown, 100);
            if (countdown <= 0 && idle) {
                FForm.FBrowser->Advance();
                countdown = WrapMul(FForm.FPhotoDelay, PhotoDelayUnitMs);
            }
        }
    } catch (const std::exception& e) {
        // An error here (a photo that cannot be decoded) ends the pacing;
        // the show keeps its last picture and input still ends it.
        std::fprintf(stderr, "lumenfold: %s\n", e.what());
        throw;
    }
}

} // namespace lf
