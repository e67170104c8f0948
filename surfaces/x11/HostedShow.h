// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The show in another client's window (a screen-saver daemon's): the show's
// surface for hosted mode. It opens no window, takes no input and shows no
// dialog; the frame's changed area goes into the host's window through
// platform/x11 after each drawing. The host ends the show (a termination
// signal, or its window destroyed), and the show follows its window's size.
#include "show/Show.h"
#include "show/ShowSurface.h"

#include <memory>
#include <string>

namespace lf {

class THostWindow;
class TX11Window;

class THostedShow : public TShowSurface {
public:
    // Plays the album AlbumFile carries in Host's window; the music plays
    // only when PlayMusic allows (and the settings do).
    THostedShow(std::unique_ptr<TX11Window> host, const std::string& albumFile, bool playMusic);
    ~THostedShow() override;

    bool Valid() const { return FShow && FShow->Valid(); }
    bool Closing() const { return FShow->Ending(); }
    // Shows the first photo and starts the pacing.
    void Start();
    // Ends the show and the event loop.
    void EndShow();

    int32_t SurfaceWidth() const override { return FWidth; }
    int32_t SurfaceHeight() const override { return FHeight; }
    void Present(TBitmap& frame, const TRect& changed) override;
    // The frame and the stage in memory shared with the X server: each goes
    // to the window in place.
    std::shared_ptr<TPixelStore> FrameStore() override;

private:
    std::unique_ptr<THostWindow> FHost;
    int32_t FWidth = 0, FHeight = 0;
    std::unique_ptr<TShow> FShow;
    // The part of the frame a transition draws over meanwhile is copied out
    // before it is sent.
    TBitmap FStage;
};

} // namespace lf
