// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The show window: a frameless, always-on-top window over the whole primary
// screen that plays the show (show/Show.h) and ends it at the first key
// press or a mouse movement of more than 5 pixels. The monitors other than
// the primary one are covered in black, and the pointer is hidden.
//
// On X11 the window places itself over the primary monitor and takes the
// keyboard before the show starts. On Wayland a client can neither place
// its windows nor grab: each surface asks for the full-screen state on its
// own output, and the show fits itself to the size the compositor gives.
//
// It is the show's full-screen surface: the show draws into its frame and
// the window puts the changed area on the screen. A paint request of the
// window system paints the current photo into the frame first (FormPaint);
// the show's own requests only present.
#include "surfaces/x11/KeyboardGrab.h"
#include "show/PointerRule.h"
#include "show/Show.h"
#include "show/ShowSurface.h"

#include <QPoint>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace lf {

class THostWindow;
class TWaylandCursor;
class TX11Window;

class TfmMain : public QWidget, public TShowSurface {
public:
    // The album AlbumFile carries, with Settings.
    TfmMain(const std::string& albumFile, const TShowSettings& settings);
    ~TfmMain() override;

    // Shows the window (full screen on its output under Wayland).
    void Open();
    void EndShow();
    // Runs FormClose once if the window is closed in any other way.
    void FormClose();
    bool Closing() const { return !FShow || FShow->Ending(); }
    bool Valid() const { return FShow && FShow->Valid(); }
    // The show ended before it began: another client kept the keyboard.
    bool KeyboardRefused() const { return FKeyboardRefused; }
    TShow& Show() { return *FShow; }

    int32_t SurfaceWidth() const override;
    int32_t SurfaceHeight() const override;
    void Present(TBitmap& frame, const TRect& changed) override;
    std::shared_ptr<TPixelStore> FrameStore() override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate(const std::string& albumFile, const TShowSettings& settings);
    void FormShow();
    void KeyboardTaken(bool held);
    void StartShow();
    void AppMessage(QEvent* event);
    // The 5-pixel rule for a pointer now at Pos.
    void PointerAt(const QPoint& pos);
    void FollowScreens();
    void PlaceCovers();

    void ShowFrameWindow();

    // On X11 the frame goes into a window of our own over the show window,
    // from memory shared with the server, without Qt's copy of it into a
    // backing store (FDirectPresent; elsewhere Qt paints it).
    std::unique_ptr<TX11Window> FFrameWindow;
    std::unique_ptr<THostWindow> FFrameEvents;
    bool FDirectPresent = false;
    // Native on a Wayland compositor: full-screen states instead of
    // geometry, and no grabs (Qt's Wayland platform has none for windows).
    bool FNative = false;
    TKeyboardGrab FKeyboard;
    bool FKeyboardRefused = false;
    // What the compositor gave the window, in device pixels (natively only;
    // empty until it said).
    QSize FGivenSize;
    // After the frame window: the frame's pixels go before its connection.
    std::unique_ptr<TShow> FShow;
    qreal FPixelRatio = 1;
    bool FShown = false;
    bool FStarted = false;
    bool FPresentOnly = false;
    bool FCursorHidden = false;
    // Black windows over the monitors other than the primary one.
    std::vector<std::unique_ptr<QWidget>> FCovers;
    // Natively: no cursor over this window and the covers (Qt sets none).
    // It asks for the covers, so it goes first.
    std::unique_ptr<TWaylandCursor> FWaylandCursor;
    TPointerRule FPointerRule;
};

} // namespace lf
