// SPDX-License-Identifier: GPL-3.0-or-later
#include "surfaces/x11/PreviewThread.h"

#include "album/AlbumBrowser.h"
#include "platform/core/Ticks.h"
#include "show/Caption.h"

#include <cstdio>

namespace lf {

TPreviewThread::TPreviewThread(uint32_t wnd, const std::string& fileName, std::function<bool()> stopRequested)
    : FWnd(wnd), FStopRequested(std::move(stopRequested))
{
    FWindow = std::make_unique<TX11Window>(FWnd);
    FDC = std::make_unique<TX11DC>(*FWindow);
    TRect r = FWindow->Geometry().value_or(TRect{});
    FWidth = r.Right - r.Left;
    FHeight = r.Bottom - r.Top;
    FBrowser = std::make_unique<TScreenBrowser>(fileName, FWidth, FHeight, CaptionDrawer());
    FBrowser->SetPhotoOrder(OrderCode(TOrder::Forward));
    Start();
}

TPreviewThread::~TPreviewThread()
{
    WaitFor(); // the owner waits first; this only guards a failure path
    FBrowser.reset();
}

void TPreviewThread::Execute()
{
    try {
        FBrowser->Advance();
        FBrowser->CopyToDC(FDC.get());
        int32_t countdown = 2000;
        // The host's window alone ends the loop; a termination signal too,
        // so that the daemon that started us can stop us cleanly.
        while (FWindow->Exists() && !FStopRequested()) {
            Sleep(100);
            // A host that resized its pane gets the current photo refitted
            // over all of it at once; the next ones come at the new size.
            if (TRect r = FWindow->Geometry().value_or(TRect{});
                r.Width() > 0 && r.Height() > 0 && (r.Width() != FWidth || r.Height() != FHeight)) {
                FWidth = r.Width();
                FHeight = r.Height();
                FBrowser->Refit(FWidth, FHeight);
                FBrowser->CopyToDC(FDC.get());
            }
            countdown -= 100;
            if (countdown <= 0) {
                FBrowser->Advance();
                FBrowser->CopyToDC(FDC.get());
                countdown = 2000;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumenfold: %s\n", e.what());
        throw;
    }
}

} // namespace lf
