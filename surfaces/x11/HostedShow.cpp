// SPDX-License-Identifier: GPL-3.0-or-later
#include "surfaces/x11/HostedShow.h"

#include "platform/core/SysUtils.h"
#include "platform/qt/ErrorBox.h"
#include "platform/raster/Canvas.h"
#include "platform/x11/X11Window.h"
#include "show/FatalError.h"
#include "surfaces/x11/HostWindow.h"

#include <QCoreApplication>

#include <cstring>

namespace lf {

THostedShow::THostedShow(std::unique_ptr<TX11Window> host, const std::string& albumFile, bool playMusic)
{
    FHost = std::make_unique<THostWindow>(std::move(host), [this](const TX11Event& e) {
        if (!FShow)
            return;
        switch (e.Kind) {
        case TX11Event::Resized:
            FShow->Resize(e.Rect.Width(), e.Rect.Height());
            break;
        case TX11Event::Exposed:
            FShow->Invalidate(e.Rect);
            break;
        case TX11Event::Destroyed:
            EndShow();
            break;
        }
    });
    TRect r = FHost->Window().Geometry().value_or(TRect{});
    FWidth = r.Width();
    FHeight = r.Height();
    FStage.SetPixelStore(FrameStore());
    FShow = std::make_unique<TShow>(*this, albumFile, TShowSettings::Load(), playMusic);
    FShow->OnCannotGoOn = EndOnFatalError;
}

THostedShow::~THostedShow()
{
    FShow.reset(); // its pacing thread waited for while the host is still here
}

std::shared_ptr<TPixelStore> THostedShow::FrameStore() { return FHost->Window().SharedPixelStore(); }

void THostedShow::Start()
{
    RunHandler([this] {
        FShow->Paint();
        FShow->Start();
    });
    // Photo 0 goes on the screen now, not after the event loop's first
    // round (the present queued by the paint then finds nothing to do).
    if (!FShow->Ending())
        FShow->PresentNow();
}

void THostedShow::EndShow()
{
    FShow->End();
    QCoreApplication::quit();
}

void THostedShow::Present(TBitmap& frame, const TRect& changed)
{
    TRect r;
    {
        TCanvasLock lock(frame.Canvas());
        r = {std::max(changed.Left, 0), std::max(changed.Top, 0), std::min(changed.Right, frame.Width()),
             std::min(changed.Bottom, frame.Height())};
        if (r.Width() <= 0 || r.Height() <= 0)
            return;
        if (!FShow->TransitionRunning()) {
            // No transition draws meanwhile: straight from the frame (the
            // first picture, a repaint), without a copy of it to make.
            FHost->Window().PutBitmap(frame, r, r.Left, r.Top);
            r = {};
        } else {
            // Copied out under the lock, sent after it: the transition's
            // next frame need not wait for the X server. The stage keeps
            // the frame's size, so that it is allocated once and not for
            // each frame's changed part.
            FStage.SetSize(frame.Width(), frame.Height());
            for (int32_t y = r.Top; y < r.Bottom; ++y)
                std::memcpy(FStage.ScanLine(y) + r.Left, frame.ScanLine(y) + r.Left, size_t(r.Width()) * 4);
        }
    }
    if (r.Width() > 0)
        FHost->Window().PutBitmap(FStage, r, r.Left, r.Top);
    FHost->Poll();
}

} // namespace lf
