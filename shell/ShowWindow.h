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
//
// Hosted, the same show runs in another client's window (a screen-saver
// daemon's): the widget is never shown, takes no input, and the framebuffer
// goes into the host's window through platform/x11, its changed area after
// each drawing. The host ends the show (a termination signal, or its
// window destroyed).
//
// The show follows its target's size (the primary screen's, or the host
// window's): at once the framebuffer takes the new size and shows the
// current picture over all of it; the pacing thread then refits the current
// photo and the effect player to it, and fits every later slide to it.
#include "platform/core/Rect.h"
#include "platform/raster/Bitmap.h"
#include "settings/Settings.h"

#include <QWidget>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

namespace lf {

class TBrowserThread;
class TCustomEffect;
using TEffect = TCustomEffect;
class TPlaySound;
class TAlbumBrowser;
using TScreenBrowser = TAlbumBrowser;
class THostWindow;
class TX11Window;

class TfmMain : public QWidget {
public:
    TfmMain();
    // Hosted in Host's window; the music plays only when PlayMusic allows
    // (and the settings do).
    TfmMain(std::unique_ptr<TX11Window> host, bool playMusic);
    ~TfmMain() override;

    // Hosted: shows the first photo and starts the pacing (what showing the
    // window does otherwise).
    void StartHosted();
    void EndShow();
    // Pacing thread, between slide changes: brings the browser's view, the
    // current photo and the effect player to the target's size if it has
    // changed.
    void FitToView();
    // Runs FormClose once if the window is closed in any other way.
    void FormClose();
    TCanvas& Canvas() { return FFrame.Canvas(); }

    // Shared with the pacing thread (it reads them through the form).
    std::unique_ptr<TBrowserThread> FBrowserThread;
    std::atomic<bool> FClosing{false};
    // The settings as loaded when the window is made (the defaults until then).
    int32_t FPhotoDelay = SettingInfo(TSetting::PhotoDelay).Default;
    int32_t FEffectDelay = SettingInfo(TSetting::EffectDelay).Default;
    uint8_t FEffectSeq = uint8_t(SettingInfo(TSetting::EffectSeq).Default);
    uint8_t FPhotoSeq = uint8_t(SettingInfo(TSetting::PhotoSeq).Default);
    bool FPlaySound = SettingInfo(TSetting::PlaySound).Default != 0;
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
    void StartMusic();
    void BrowserChange(TAlbumBrowser& sender);
    void AppMessage(QEvent* event);
    // Under the canvas lock: notes what changed and asks the GUI thread to
    // show it.
    void RequestPresent(const TRect& changed);
    void Present();
    void PresentToHost();
    void LogFrame();
    // GUI thread: the target now has this size (device pixels).
    void Resize(int32_t width, int32_t height);
    void FollowScreens();
    void PlaceCovers();

    TBitmap FFrame;
    qreal FPixelRatio = 1;
    // Kept by the GUI thread for the pacing thread's slide changes.
    std::atomic<int32_t> FScreenWidth{0}, FScreenHeight{0};
    // The size the browser fits photos to and the effect player works at;
    // changed by the pacing thread only once it runs.
    std::atomic<int32_t> FFittedWidth{0}, FFittedHeight{0};
    // Keeps EndShow's Stop off an effect player that FitToView replaces.
    std::mutex FEffectMutex;
    bool FShown = false;
    bool FPresentOnly = false;
    bool FCursorHidden = false;
    std::atomic<bool> FPresentPending{false};
    // Drawn since the last present; under the canvas lock.
    TRect FDirty;
    // Hosted: the host's window; the part of the framebuffer it lacks is
    // copied out before it is sent.
    std::unique_ptr<THostWindow> FHost;
    TBitmap FStage;
    // The picture a slide change plays towards: black, then the new photo
    // (pacing thread).
    TBitmap FPicture;
    bool FMusicAllowed = true;
    bool FMusicStarted = false;
    // Black windows over the monitors other than the primary one.
    std::vector<std::unique_ptr<QWidget>> FCovers;
    // The reference point of the 5-pixel rule, each coordinate taken on its
    // own at the first pointer move.
    struct {
        int32_t X = 0, Y = 0;
        bool HaveX = false, HaveY = false;
    } FFirstMousePos;
    // Diagnostics: with LUMENFOLD_FRAME_LOG set, the time of each transition
    // frame (its first drawing) goes to that file, for the pacing benchmark.
    FILE* FFrameLog = nullptr;
    int FLoggedProgress = -1;
    // With LUMENFOLD_START_LOG set: how long photo 0 took to load (file,
    // container, decode and fit) and when it was first on the screen (the
    // tick), for the start-up benchmark.
    FILE* FStartLog = nullptr;
};

} // namespace lf
