// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The show window on X11: a frameless, always-on-top window over the whole
// primary monitor that plays the show (show/Show.h) and ends it at the
// first key press or a mouse movement of more than 5 pixels from where the
// pointer stood as the window mapped (the host's rules, show/ShowHost.h).
// The monitors other than the primary one are covered in black, or play
// shows of their own where the album asks for every screen
// (MonitorShows.h); the pointer is hidden.
//
// The window places itself over the primary monitor and takes the keyboard
// before the show starts; it never plays without it. The frame goes from
// memory shared with the X server into a child window of its own, without
// Qt's copy of it into a backing store; where no such child can be made
// (another Qt platform, as in the tests), Qt paints the frame. A paint
// request of the window system paints the current photo into the frame
// first (FormPaint); the show's own requests only present.
//
// On a Wayland compositor without the layer shell, TFullScreenShow
// (surfaces/wayland/FullScreenShow.h) is the full-screen window instead.
#include "show/ShowHost.h"
#include "surfaces/qt/BlankCursor.h"
#include "surfaces/qt/ShowWindowFrame.h"
#include "surfaces/x11/FrameWindow.h"
#include "surfaces/x11/KeyboardGrab.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace lf {

class TMonitorShows;
class TWindowInput;

class TfmMain : public QWidget, public TShowHost {
public:
    // The album AlbumFile carries, with Settings.
    TfmMain(const std::string& albumFile, const TShowSettings& settings);
    ~TfmMain() override;

    // Shows the window; the show starts once it holds the keyboard.
    void Open() { show(); }
    // Runs once whenever the window closes, however it is closed.
    void FormClose();
    // The show ended before it began: another client kept the keyboard.
    bool KeyboardRefused() const { return FKeyboardRefused; }

    int32_t SurfaceWidth() const override;
    int32_t SurfaceHeight() const override;
    std::shared_ptr<TPixelStore> FrameStore() override;
    // Through the frame window, on a connection of its own: from the
    // pacing thread, right after each frame.
    bool PresentsWhereDrawn() const override { return FFrameWindow.Direct(); }
    // The frame's own window (null where Qt paints the frame), for tests
    // that watch what it sends.
    TX11Window* FrameWindow() const { return FFrameWindow.Connection(); }

protected:
    void PresentArea(TBitmap& frame, const TRegion& area) override;
    void ShowEnded() override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    QPaintEngine* paintEngine() const override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate(const std::string& albumFile, const TShowSettings& settings);
    void FormShow();
    void KeyboardTaken(bool held);
    void ShowFrameWindow();
    void PlaceCovers();
    void FollowScreens();

    // The frame's own window over this one (Direct; without it Qt paints
    // the frame).
    TX11FrameWindow FFrameWindow{*this};
    TShowWindowFrame FFrame;
    TKeyboardGrab FKeyboard;
    bool FKeyboardRefused = false;
    TBlankCursor FCursor;
    bool FShown = false;
    bool FStarted = false;
    // Black windows over the monitors other than the primary one; or,
    // where the album asks for every screen, shows of their own.
    std::vector<std::unique_ptr<QWidget>> FCovers;
    std::unique_ptr<TMonitorShows> FMonitorShows;
    std::unique_ptr<TWindowInput> FInput;
};

} // namespace lf
