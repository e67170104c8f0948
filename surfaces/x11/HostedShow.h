// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The show in another client's window (a screen-saver daemon's): the show's
// surface for hosted mode. It opens no window, takes no input and shows no
// dialog; the frame's changed area goes into the host's window through
// platform/x11 after each drawing. The host ends the show (a termination
// signal, or its window destroyed), and the show follows its window's size.
#include "show/ShowHost.h"

#include <memory>
#include <string>

namespace lf {

class THostWindow;
class TX11Window;

class THostedShow : public TShowHost {
public:
    // Plays the album AlbumFile carries in Host's window, the music as
    // Music says.
    THostedShow(std::unique_ptr<TX11Window> host, const std::string& albumFile, TShowMusic music);
    ~THostedShow() override;

    // Shows the first photo and starts the pacing.
    void Start() { StartShow(); }

    int32_t SurfaceWidth() const override { return FWidth; }
    int32_t SurfaceHeight() const override { return FHeight; }
    // The frame and the stage in memory shared with the X server: each goes
    // to the window in place.
    std::shared_ptr<TPixelStore> FrameStore() override;
    // On a connection of its own: from the pacing thread, after each frame.
    bool PresentsWhereDrawn() const override { return true; }

protected:
    void PresentArea(TBitmap& frame, const TRegion& area) override;
    // The event loop ends.
    void ShowEnded() override;

private:
    std::unique_ptr<THostWindow> FHost;
    int32_t FWidth = 0, FHeight = 0;
    // What the GUI thread presents while a transition draws is copied out
    // before it is sent (GUI thread).
    TBitmap FStage;
};

} // namespace lf
