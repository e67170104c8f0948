// SPDX-License-Identifier: GPL-3.0-or-later
#include "show/ShowHost.h"

#include "platform/qt/ErrorBox.h"
#include "platform/raster/Canvas.h"
#include "show/FatalError.h"

#include <utility>

namespace lf {

TShowHost::~TShowHost() { DropShow(); }

bool TShowHost::MakeShow(const std::string& albumFile, const TShowSettings& settings, TShowMusic music)
{
    // Made beside the earlier show: an album that fails leaves that one be.
    auto show = std::make_unique<TShow>(*this, albumFile, settings, music);
    if (FFatalEnd == TFatalEnd::Program)
        show->OnCannotGoOn = EndOnFatalError;
    FShow = std::move(show);
    FPointerRule = {};
    return Valid();
}

void TShowHost::StartShow()
{
    if (!FShow)
        return;
    RunHandler([this] {
        FShow->Paint();
        FShow->Start();
    });
    // The present queued by the paint then finds nothing left to do.
    if (!FShow->Ending())
        FShow->PresentNow();
}

void TShowHost::CloseShow()
{
    if (FShow)
        FShow->Close();
}

void TShowHost::DropShow()
{
    CloseShow();
    FShow.reset();
}

void TShowHost::KeyPressed(const TKeyPress& key)
{
    if (KeyEndsShow(key))
        EndShow();
}

void TShowHost::PointerAt(int32_t x, int32_t y)
{
    if (FPointerRule.Moved(x, y))
        EndShow();
}

void TShowHost::EndShow()
{
    if (FShow)
        FShow->End();
    ShowEnded();
}

void TShowHost::Present(TBitmap& frame, const TRegion& changed)
{
    // The frame changes its size on the GUI thread, under its lock.
    TRegion area;
    {
        TCanvasLock lock(frame.Canvas());
        area = changed.Cut({0, 0, frame.Width(), frame.Height()});
    }
    if (area.PieceArea() > 0)
        PresentArea(frame, area);
}

} // namespace lf
