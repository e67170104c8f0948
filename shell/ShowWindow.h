#pragma once
// The show window: a frameless, always-on-top window over the whole primary
// screen that shows the album's photos with transitions and ends the show at
// the first key press or a mouse movement of more than 5 pixels.
//
// Its canvas is a framebuffer bitmap of the screen's size in device pixels.
// Every drawing goes into the framebuffer under the canvas's lock, from
// whichever thread draws (the pacing thread draws transition frames, the GUI
// thread paints), and the GUI thread puts the framebuffer on the screen
// after each change. A paint request of the window system runs FormPaint
// (the current photo into the framebuffer); our own requests only present.
#include "platform/raster/Bitmap.h"

#include <QWidget>

#include <atomic>
#include <cstdio>
#include <memory>

namespace lf {

class TBrowserThread;
class TEffect;
class TPlaySound;
class TScreenBrowser;
class TAlbumBrowser;

class TfmMain : public QWidget {
public:
    TfmMain();
    ~TfmMain() override;

    void EndShow();
    // Runs FormClose once if the window is closed in any other way.
    void FormClose();
    TCanvas& Canvas() { return FFrame.Canvas(); }

    // Shared with the pacing thread (it reads them through the form).
    std::unique_ptr<TBrowserThread> FBrowserThread;
    std::atomic<bool> FClosing{false};
    int32_t FPhotoDelay = 3;
    int32_t FEffectDelay = 4;
    uint8_t FEffectSeq = 1;
    uint8_t FPhotoSeq = 1;
    bool FPlaySound = true;
    std::unique_ptr<TScreenBrowser> FBrowser;
    std::unique_ptr<TPlaySound> FSound;
    std::unique_ptr<TEffect> FEffect;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormPaint();
    void BrowserChange(TAlbumBrowser& sender);
    void AppMessage(QEvent* event);
    void RequestPresent(const TRect& changed);
    void LogFrame();

    TBitmap FFrame;
    qreal FPixelRatio = 1;
    // Kept by the GUI thread for the pacing thread's slide changes.
    std::atomic<int32_t> FScreenWidth{0}, FScreenHeight{0};
    bool FShown = false;
    bool FPresentOnly = false;
    bool FCursorHidden = false;
    std::atomic<bool> FPresentPending{false};
    TRect FDirty; // drawn since the last present; under the canvas lock
    // Diagnostics: with LUMENFOLD_FRAME_LOG set, the time of each transition
    // frame (its first drawing) goes to that file, for the pacing benchmark.
    FILE* FFrameLog = nullptr;
    int FLoggedProgress = -1;
};

} // namespace lf
