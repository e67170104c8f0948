// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The host of a show: the show's life cycle, its input rules and the cut of
// every present to the frame, written once for every surface, as a
// screen-saver framework owns a hack's window and leaves it its drawing.
//
// A surface derives from TShowHost and supplies what is its own:
//
//   - its size (SurfaceWidth, SurfaceHeight), and optionally where the
//     frame's pixels live (FrameStore);
//   - how a changed area of the frame goes on the screen (PresentArea);
//   - what ending means for it (ShowEnded: close its window, end the
//     event loop);
//   - its input, forwarded as facts (KeyPressed, PointerAt).
//
// The host does the rest:
//
//     surface                     host                      TShow
//     size, FrameStore  <------   MakeShow      ------->    made, fatal end attached
//                                 StartShow     ------->    Paint, Start, PresentNow
//     PresentArea       <------   Present       <-------    what a drawing changed
//                                 (cut to the frame; an empty area goes nowhere)
//     KeyPressed,       ------>   the rules  -> EndShow ->  End
//     PointerAt
//     ShowEnded         <------
//
// All of it on the GUI thread, but for the presents of a surface that
// presents where the frames are drawn (PresentsWhereDrawn).
#include "show/PointerRule.h"
#include "show/Show.h"
#include "show/ShowSurface.h"

#include <cstdint>
#include <memory>
#include <string>

namespace lf {

// What memory running out ends: the program, for a show that is the
// program's one task; or only the show's pacing, for a show inside another
// program's window, whose owner decides (it keeps its last picture).
enum class TFatalEnd { Program, Pacing };

// A key pressed on a surface, as its keyboard tells it.
struct TKeyPress {
    // The key is Alt (or AltGr).
    bool Alt = false;
    // Alt is held while it is pressed.
    bool AltHeld = false;
};

// The key rule: what the system treats as its own keys, Alt alone or with
// another key, does not end the show; every other key does.
constexpr bool KeyEndsShow(const TKeyPress& key) { return !key.Alt && !key.AltHeld; }

class TShowHost : public TShowSurface {
public:
    explicit TShowHost(TFatalEnd fatalEnd = TFatalEnd::Program) : FFatalEnd(fatalEnd) {}
    ~TShowHost() override;
    TShowHost(const TShowHost&) = delete;
    TShowHost& operator=(const TShowHost&) = delete;

    // The show, once made (null before, and after DropShow).
    TShow* Show() const { return FShow.get(); }
    bool Valid() const { return FShow && FShow->Valid(); }
    // No show, or one that is ending.
    bool Closing() const { return !FShow || FShow->Ending(); }

    // The input rules: a key ends the show unless KeyEndsShow says not; the
    // pointer (desktop pixels) ends it once it is more than 5 pixels from
    // where it was first seen.
    void KeyPressed(const TKeyPress& key);
    void PointerAt(int32_t x, int32_t y);
    // Where the pointer stands as the surface comes up, for a surface that
    // can ask its window system: the reference of the pointer rule, which
    // otherwise takes the first position reported.
    void PointerStartsAt(int32_t x, int32_t y) { FPointerRule.StartsAt(x, y); }
    // Stops the show (a running transition within a frame), then ends the
    // surface (ShowEnded). For input, a termination signal, a host's window
    // gone.
    void EndShow();

    // Changed, cut to Frame, goes to PresentArea unless nothing is left.
    void Present(TBitmap& frame, const TRegion& changed) final;
    void Present(TBitmap& frame, const TRect& changed)
    {
        if (!changed.Empty())
            Present(frame, TRegion::FromRect(changed.Left, changed.Top, changed.Right, changed.Bottom));
    }

protected:
    // Makes the show of AlbumFile at the surface's size (which it must know
    // by now), replacing any earlier one; memory running out ends what
    // TFatalEnd says. Fails with the album's error. Returns Valid().
    bool MakeShow(const std::string& albumFile, const TShowSettings& settings, TShowMusic music);
    // The first picture painted into the frame and presented at once (not
    // after the event loop's next round), the pacing started. An error
    // raised here goes to the error box and the show goes on.
    void StartShow();
    // Stops the pacing, the music and the transitions and waits for them;
    // the frame keeps the last picture.
    void CloseShow();
    // Closes the show and lets it go with its frame. A surface whose
    // FrameStore lends memory of its own calls it first in its destructor,
    // so that the frame's pixels go before that memory's owner; the host's
    // destructor calls it for every other surface.
    void DropShow();

    // Area (inside Frame, never empty; rectangles that may overlap) is to
    // be shown, exactly that. On the GUI thread, or on the drawing thread
    // when PresentsWhereDrawn. Frame's canvas is not locked: drawing may go
    // on meanwhile, and the surface locks what it reads.
    virtual void PresentArea(TBitmap& frame, const TRegion& area) = 0;
    // After EndShow has stopped the show: the surface's own end.
    virtual void ShowEnded() {}

private:
    TFatalEnd FFatalEnd;
    TPointerRule FPointerRule;
    std::unique_ptr<TShow> FShow;
};

} // namespace lf
