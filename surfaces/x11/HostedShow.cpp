// SPDX-License-Identifier: GPL-3.0-or-later
#include "surfaces/x11/HostedShow.h"

#include "platform/raster/Canvas.h"
#include "platform/x11/X11Window.h"
#include "surfaces/x11/HostWindow.h"

#include <QCoreApplication>
#include <QThread>

#include <cstring>

namespace lf {

THostedShow::THostedShow(std::unique_ptr<TX11Window> host, const std::string& albumFile, TShowMusic music)
{
    FHost = std::make_unique<THostWindow>(std::move(host), [this](const TX11Event& e) {
        if (!Show())
            return;
        switch (e.Kind) {
        case TX11Event::Resized:
            Show()->Resize(e.Rect.Width(), e.Rect.Height());
            break;
        case TX11Event::Exposed:
            Show()->Invalidate(e.Rect);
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
    MakeShow(albumFile, TShowSettings::Load(), music);
}

THostedShow::~THostedShow()
{
    DropShow(); // its pacing thread waited for, and its frame gone, while the host is still here
}

std::shared_ptr<TPixelStore> THostedShow::FrameStore() { return FHost->Window().SharedPixelStore(); }

void THostedShow::ShowEnded() { QCoreApplication::quit(); }

void THostedShow::PresentArea(TBitmap& frame, const TRegion& area)
{
    bool staged = false;
    {
        TCanvasLock lock(frame.Canvas());
        // On the drawing thread nothing draws meanwhile, nor on the GUI
        // thread between transitions (the first picture, a repaint):
        // straight from the frame.
        const bool drawingThread = QThread::currentThread() != qApp->thread();
        if (drawingThread || !Show()->TransitionRunning()) {
            FHost->Window().PutArea(frame, area);
        } else {
            // Copied out under the lock, sent after it: the transition's
            // next frame need not wait for the X server. The stage keeps
            // the frame's size, so that it is allocated once and not for
            // each frame's changed part.
            FStage.SetSize(frame.Width(), frame.Height());
            area.ForEachPiece([&](const TRect& r) {
                for (int32_t y = r.Top; y < r.Bottom; ++y)
                    std::memcpy(FStage.ScanLine(y) + r.Left, frame.ScanLine(y) + r.Left, size_t(r.Width()) * 4);
            });
            staged = true;
        }
    }
    if (staged)
        FHost->Window().PutArea(FStage, area);
    FHost->PollSoon();
}

} // namespace lf
