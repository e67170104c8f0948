// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The show in full-screen windows on a Wayland compositor without the
// layer shell (GNOME), or where it is not to be used: the stand-in for
// TLayerShow (LayerShow.h), a window of Qt's on the primary output and a
// black one on every other output (or, where the album asks for every
// screen, one playing a show of its own: ScreenShow.h), the pointer hidden
// over them.
//
// A Wayland client can neither place its windows nor grab the keyboard:
// each window asks for the full-screen state on its own output, the show
// fits itself to the size the compositor gives, and the pointer is known
// only from the events on our windows. The input rules are the host's
// (show/ShowHost.h); Qt paints the frame.
//
// The pointer's place is where it entered or moved, and its first place the
// reference of the 5-pixel rule: a compositor that sends no enter to a
// window mapped under a resting pointer (mutter, GNOME's) then makes the
// first move the reference, however far it went. Where relative pointers
// are offered, the distance travelled since the show came up is held to
// the same rule as well, so that one jump of the pointer ends the show
// there too.
#include "show/ShowHost.h"
#include "surfaces/qt/BlankCursor.h"
#include "surfaces/qt/ShowWindowFrame.h"

#include <QSize>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace lf {

class TShowGroup;
class TWaylandCursor;
class TWindowInput;

class TFullScreenShow : public QWidget, public TShowHost {
public:
    // The album AlbumFile carries, with Settings.
    TFullScreenShow(const std::string& albumFile, const TShowSettings& settings);
    ~TFullScreenShow() override;

    // Shows the window full screen on the primary output; the show starts
    // with it.
    void Open();
    // Runs once whenever the window closes, however it is closed.
    void FormClose();

    // The compositor decides the size; until it has, the screen's.
    int32_t SurfaceWidth() const override;
    int32_t SurfaceHeight() const override;

protected:
    void PresentArea(TBitmap& frame, const TRegion& area) override;
    void ShowEnded() override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceCovers();
    void HideCovers();
    void FollowScreens();
    void PointerTravelled(double dx, double dy);

    TShowWindowFrame FFrame;
    TBlankCursor FCursor;
    bool FShown = false;
    bool FStarted = false;
    // How far the pointer went since the show started, and the rule that
    // measures it from nothing.
    double FTravelX = 0, FTravelY = 0;
    TPointerRule FTravel;
    // Where the album asks for every screen: the group of this window's
    // show and those of the other outputs, and what they play. It goes
    // after the covers.
    std::unique_ptr<TShowGroup> FGroup;
    std::string FAlbumFile;
    TShowSettings FSettings;
    // Black windows on the outputs other than the primary one, or their
    // own shows (TScreenShow) where every screen plays.
    std::vector<std::unique_ptr<QWidget>> FCovers;
    // No cursor over this window and the covers (Qt sets none). It asks for
    // the covers, so it goes first.
    std::unique_ptr<TWaylandCursor> FWaylandCursor;
    std::unique_ptr<TWindowInput> FInput;
};

} // namespace lf
