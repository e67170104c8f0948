#include "shell/ShowWindow.h"

#include "album/AlbumBrowser.h"
#include "effects/Effect.h"
#include "music/PlaySound.h"
#include "platform/raster/Canvas.h"
#include "platform/qt/ErrorBox.h"
#include "platform/core/IntMath.h"
#include "platform/core/SysUtils.h"
#include "platform/core/Ticks.h"
#include "settings/Settings.h"
#include "shell/BrowserThread.h"
#include "shell/HostWindow.h"
#include "shell/ScreenCovers.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace lf {

namespace {

// When the program's own code began to run (static initialisation), on the
// tick clock, for the start-up log.
const uint32_t ProgramStartTick = uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now().time_since_epoch())
                                               .count());

QScreen* PrimaryScreen() { return QGuiApplication::primaryScreen(); }

// The primary screen in device pixels (a HiDPI screen is not shown scaled).
QSize ScreenSize()
{
    QScreen* s = PrimaryScreen();
    return s ? s->geometry().size() * s->devicePixelRatio() : QSize(0, 0);
}

bool IsSystemKey(const QKeyEvent* key)
{
    // What the system treats as its own keys: Alt alone or with another key.
    return key->key() == Qt::Key_Alt || key->key() == Qt::Key_AltGr || (key->modifiers() & Qt::AltModifier);
}

} // namespace

TfmMain::TfmMain()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint)
{
    setObjectName("fmMain");
    setWindowTitle("fmMain");
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setWindowState(Qt::WindowMaximized);
    FormCreate();
}

TfmMain::TfmMain(std::unique_ptr<TX11Window> host, bool playMusic) : QWidget(nullptr)
{
    setObjectName("fmMain");
    FMusicAllowed = playMusic;
    FHost = std::make_unique<THostWindow>(std::move(host), [this](const TX11Event& e) {
        switch (e.Kind) {
        case TX11Event::Resized:
            Resize(e.Rect.Width(), e.Rect.Height());
            break;
        case TX11Event::Exposed: {
            TCanvasLock lock(FFrame.Canvas());
            RequestPresent(e.Rect);
            break;
        }
        case TX11Event::Destroyed:
            EndShow();
            break;
        }
    });
    FormCreate();
}

TfmMain::~TfmMain()
{
    qApp->removeEventFilter(this);
    FormClose();
}

void TfmMain::FormCreate()
{
    if (!FHost) {
        QGuiApplication::setOverrideCursor(Qt::BlankCursor);
        FCursorHidden = true;
    }
    FClosing = false;
    LoadSettings(FEffectSeq, FPhotoSeq, FEffectDelay, FPhotoDelay, FPlaySound);
    FSound.reset();

    QSize size = ScreenSize();
    if (FHost) {
        TRect r = FHost->Window().Geometry().value_or(TRect{});
        size = QSize(r.Width(), r.Height());
    } else {
        auto watch = [this](QScreen* screen) {
            connect(screen, &QScreen::geometryChanged, this, [this] { FollowScreens(); });
        };
        for (QScreen* screen : QGuiApplication::screens())
            watch(screen);
        connect(qApp, &QGuiApplication::screenAdded, this, [this, watch](QScreen* screen) {
            watch(screen);
            FollowScreens();
        });
        connect(qApp, &QGuiApplication::screenRemoved, this, [this] { FollowScreens(); });
        connect(qApp, &QGuiApplication::primaryScreenChanged, this, [this] { FollowScreens(); });
        FPixelRatio = PrimaryScreen() ? PrimaryScreen()->devicePixelRatio() : 1;
    }
    FScreenWidth = size.width();
    FScreenHeight = size.height();
    FFittedWidth = size.width();
    FFittedHeight = size.height();
    FFrame.SetPixelFormat(TPixelFormat::pf32bit);
    FFrame.SetSize(size.width(), size.height());
    // Line by line: a termination cut short by its grace period (Termination.h)
    // must not lose what was measured.
    if (const char* log = std::getenv("LUMENFOLD_FRAME_LOG"); log && *log)
        if ((FFrameLog = std::fopen(log, "w")))
            std::setvbuf(FFrameLog, nullptr, _IOLBF, 0);
    FFrame.Canvas().OnChanged = [this](const TRect& changed) {
        if (FFrameLog)
            LogFrame();
        RequestPresent(changed);
    };

    FEffect = std::make_unique<TEffect>(FFrame.Canvas(), size.width(), size.height());
    FEffect->FDelay = uint16_t(WrapMul(FEffectDelay, EffectDelayUnitMs)); // the low 16 bits, as stored
    FEffect->FThreaded = false;

    uint32_t loadStart = GetTickCount();
    FBrowser = std::make_unique<TScreenBrowser>(ExeName(), size.width(), size.height());
    if (const char* log = std::getenv("LUMENFOLD_START_LOG"); log && *log)
        FStartLog = std::fopen(log, "w");
    if (FStartLog)
        std::fprintf(FStartLog, "main %u\ncreate %u\nload %u\n", ProgramStartTick, loadStart,
                     GetTickCount() - loadStart);
    FBrowser->SetPhotoOrder(FPhotoSeq);
    FBrowser->SetEffectOrder(FEffectSeq);
    if (!FBrowser->Valid())
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    FBrowser->SetStatus(TBrowserStatus::InShow);
    FBrowser->OnChange = [this](TAlbumBrowser& sender) { BrowserChange(sender); };
    if (!FHost)
        qApp->installEventFilter(this);
}

void TfmMain::showEvent(QShowEvent*)
{
    if (FShown)
        return;
    FShown = true;
    RunHandler([this] { FormShow(); });
}

void TfmMain::FormShow()
{
    if (!FHost) {
        // The primary monitor, wherever it stands on the desktop; the others
        // are covered in black.
        QScreen* screen = PrimaryScreen();
        QRect area = screen ? screen->geometry() : QRect(0, 0, 0, 0);
        setGeometry(area);
        PlaceCovers();
        // Without a window manager nothing gives us the keyboard: take it,
        // as a screen saver does, so that any key press reaches the show.
        activateWindow();
        grabKeyboard();
        grabMouse();
    }

    FBrowserThread = std::make_unique<TBrowserThread>(*this);
    // The music starts once the first picture is on the screen: opening it
    // (a soundfont to load) must not hold the picture back.
}

void TfmMain::StartMusic()
{
    if (FMusicStarted || FClosing || !FMusicAllowed || !FBrowser)
        return;
    FMusicStarted = true;
    std::string path = FBrowser->ExtractMusic(ExeName());
    FSound = std::make_unique<TPlaySound>(path);
    if (FSound->Opened() && FPlaySound)
        FSound->Play();
}

void TfmMain::StartHosted()
{
    RunHandler([this] {
        FormPaint();
        FormShow();
    });
    // Photo 0 goes on the screen now, not after the event loop's first
    // round (the present queued by the paint then finds nothing to do).
    if (!FClosing)
        Present();
}

void TfmMain::PlaceCovers()
{
    FCovers.clear();
    QScreen* primary = PrimaryScreen();
    std::vector<TRect> screens;
    size_t primaryIndex = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen == primary)
            primaryIndex = screens.size();
        QRect g = screen->geometry();
        screens.push_back({g.left(), g.top(), g.left() + g.width(), g.top() + g.height()});
    }
    for (const TRect& r : ScreenCovers(screens, primaryIndex)) {
        auto cover = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint |
                                                            Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint |
                                                            Qt::WindowDoesNotAcceptFocus);
        cover->setObjectName("fmCover");
        cover->setAttribute(Qt::WA_QuitOnClose, false);
        cover->setAttribute(Qt::WA_ShowWithoutActivating);
        QPalette palette = cover->palette();
        palette.setColor(QPalette::Window, Qt::black);
        cover->setPalette(palette);
        cover->setAutoFillBackground(true);
        cover->setGeometry(r.Left, r.Top, r.Width(), r.Height());
        cover->show();
        FCovers.push_back(std::move(cover));
    }
}

void TfmMain::FollowScreens()
{
    if (FClosing || FHost)
        return;
    QSize size = ScreenSize();
    Resize(size.width(), size.height());
    if (FShown) {
        QScreen* screen = PrimaryScreen();
        if (screen)
            setGeometry(screen->geometry());
        PlaceCovers();
    }
}

void TfmMain::Resize(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0 || FClosing)
        return;
    {
        TCanvasLock lock(FFrame.Canvas());
        if (width == FFrame.Width() && height == FFrame.Height())
            return;
        FFrame.SetSize(width, height); // black
        FScreenWidth = width;
        FScreenHeight = height;
        RequestPresent(TRect{0, 0, width, height});
    }
    RunHandler([this] { FormPaint(); });
}

void TfmMain::FitToView()
{
    int32_t w = FScreenWidth, h = FScreenHeight;
    if ((w == FFittedWidth && h == FFittedHeight) || w <= 0 || h <= 0 || FClosing)
        return;
    {
        std::lock_guard effect(FEffectMutex);
        TCanvasLock lock(FFrame.Canvas());
        auto player = std::make_unique<TEffect>(FFrame.Canvas(), w, h);
        player->FDelay = FEffect->FDelay.load();
        player->FThreaded = false;
        FEffect = std::move(player);
    }
    FBrowser->SetViewSize(w, h);
    FFittedWidth = w;
    FFittedHeight = h;
    // The current photo again, fitted to the new size: a reload without
    // the listener, which would take it for a slide change.
    auto listener = std::move(FBrowser->OnChange);
    FBrowser->OnChange = nullptr;
    try {
        FBrowser->GoTo(FBrowser->GetPhotoIndex());
    } catch (...) {
        FBrowser->OnChange = std::move(listener);
        throw;
    }
    FBrowser->OnChange = std::move(listener);
    TCanvasLock lock(FFrame.Canvas());
    if (FFrame.Width() == w && FFrame.Height() == h)
        FBrowser->DrawOn(FFrame.Canvas());
}

void TfmMain::LogFrame()
{
    // Under the canvas lock on the drawing thread; one line per new progress.
    int progress = FEffect && FEffect->Busy() ? FEffect->Progress() : -1;
    if (progress == FLoggedProgress)
        return;
    FLoggedProgress = progress;
    if (progress >= 0)
        std::fprintf(FFrameLog, "%u %d\n", GetTickCount(), progress);
}

void TfmMain::RequestPresent(const TRect& changed)
{
    // Runs under the canvas lock on the drawing thread: note what changed
    // and ask the GUI thread to show it, once per batch of drawings. Only
    // the changed part is copied on and sent to the X server.
    if (changed.Right > changed.Left && changed.Bottom > changed.Top) {
        if (FDirty.Right <= FDirty.Left || FDirty.Bottom <= FDirty.Top)
            FDirty = changed;
        else
            FDirty = {std::min(FDirty.Left, changed.Left), std::min(FDirty.Top, changed.Top),
                      std::max(FDirty.Right, changed.Right), std::max(FDirty.Bottom, changed.Bottom)};
    }
    if (FPresentPending.exchange(true))
        return;
    QMetaObject::invokeMethod(this, [this] { Present(); }, Qt::QueuedConnection);
}

void TfmMain::Present()
{
    if (FHost) {
        FPresentPending = false;
        PresentToHost();
    } else {
        TRect dirty;
        {
            TCanvasLock lock(FFrame.Canvas());
            FPresentPending = false;
            dirty = std::exchange(FDirty, TRect{});
        }
        if (dirty.Right > dirty.Left && dirty.Bottom > dirty.Top) {
            // In the window's logical pixels, rounded outwards.
            int left = int(dirty.Left / FPixelRatio), top = int(dirty.Top / FPixelRatio);
            int right = int(std::ceil(dirty.Right / FPixelRatio));
            int bottom = int(std::ceil(dirty.Bottom / FPixelRatio));
            FPresentOnly = true;
            repaint(left, top, right - left, bottom - top);
            FPresentOnly = false;
        }
    }
    if (FStartLog && FBrowserThread) {
        std::fprintf(FStartLog, "shown %u\n", GetTickCount());
        std::fclose(FStartLog);
        FStartLog = nullptr;
    }
    if (!FMusicStarted && FBrowserThread)
        RunHandler([this] { StartMusic(); });
}

void TfmMain::PresentToHost()
{
    TRect r;
    {
        TCanvasLock lock(FFrame.Canvas());
        r = {std::max(FDirty.Left, 0), std::max(FDirty.Top, 0), std::min(FDirty.Right, FFrame.Width()),
             std::min(FDirty.Bottom, FFrame.Height())};
        FDirty = {};
        if (r.Width() <= 0 || r.Height() <= 0)
            return;
        if (!FEffect || !FEffect->Busy()) {
            // No transition draws meanwhile: straight from the frame (the
            // first picture, a repaint), without a copy of it to make.
            FHost->Window().PutBitmap(FFrame, r, r.Left, r.Top);
            r = {};
        } else {
            // Copied out under the lock, sent after it: the transition's
            // next frame need not wait for the X server.
            // The stage keeps the frame's size, so that it is allocated
            // once and not for each frame's changed part.
            FStage.SetSize(FFrame.Width(), FFrame.Height());
            for (int32_t y = r.Top; y < r.Bottom; ++y)
                std::memcpy(FStage.ScanLine(y) + r.Left, FFrame.ScanLine(y) + r.Left, size_t(r.Width()) * 4);
        }
    }
    if (r.Width() > 0)
        FHost->Window().PutBitmap(FStage, r, r.Left, r.Top);
    FHost->Poll();
}

void TfmMain::paintEvent(QPaintEvent*)
{
    if (!FPresentOnly)
        RunHandler([this] { FormPaint(); });
    if (FFrame.Empty())
        return;
    TCanvasLock lock(FFrame.Canvas());
    QImage frame(reinterpret_cast<const uchar*>(FFrame.ScanLine(0)), FFrame.Width(), FFrame.Height(),
                 FFrame.Width() * 4, QImage::Format_RGB32);
    frame.setDevicePixelRatio(FPixelRatio);
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, frame);
}

void TfmMain::FormPaint()
{
    if (!FBrowser)
        return;
    TCanvas& canvas = FFrame.Canvas();
    if (FFittedWidth == FFrame.Width() && FFittedHeight == FFrame.Height()) {
        FBrowser->DrawOn(canvas);
        return;
    }
    // The size has just changed and the photo is not refitted yet: the
    // current photo in the middle, black around it, over the whole frame.
    TBitmap photo;
    FBrowser->AssignPhotoTo(&photo);
    TCanvasLock lock(canvas);
    canvas.FillRect({0, 0, FFrame.Width(), FFrame.Height()}, 0);
    if (!photo.Empty())
        canvas.Draw((FFrame.Width() - photo.Width()) / 2, (FFrame.Height() - photo.Height()) / 2, photo);
}

void TfmMain::BrowserChange(TAlbumBrowser&)
{
    uint8_t e = FBrowser->NextEffect();
    FEffect->FEffectType = e;
    if (e == 0) {
        FBrowser->DrawOn(FFrame.Canvas());
        return;
    }
    // The size the photo was fitted to and the effect player works at; a
    // size change since is taken up after the slide change (FitToView).
    // One picture bitmap for every change: a new one each time costs a
    // full frame of fresh pages.
    FPicture.SetSize(FFittedWidth, FFittedHeight);
    {
        TCanvasLock lock(FPicture.Canvas());
        FPicture.Canvas().FillRect({0, 0, FPicture.Width(), FPicture.Height()}, 0);
    }
    FEffect->SetPicture(&FPicture);
    if (!FClosing) {
        FEffect->Run();
        FBrowser->AssignPhotoTo(&FPicture);
        FEffect->SetPicture(&FPicture);
        if (!FClosing)
            FEffect->Run();
    }
}

bool TfmMain::eventFilter(QObject* watched, QEvent* event)
{
    // Qt hands an input event to the window first and then to its widgets;
    // looking at the window's copy sees each event once. The filter belongs
    // to the show's own loop: while a modal box (the error box) runs its
    // loop, the key that dismisses it is the box's, not the end of the show.
    if (watched->isWindowType() && !QApplication::activeModalWidget())
        AppMessage(event);
    return false; // key and mouse events are dispatched as usual
}

void TfmMain::AppMessage(QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (!IsSystemKey(static_cast<QKeyEvent*>(event)))
            EndShow();
        break;
    case QEvent::MouseMove: {
        QPoint pos = QCursor::pos(); // where the pointer is now, not the event's copy
        bool moved = false;
        if (!FFirstMousePos.HaveX) {
            FFirstMousePos.X = pos.x();
            FFirstMousePos.HaveX = true;
        } else {
            moved = std::abs(pos.x() - FFirstMousePos.X) > 5;
        }
        if (!FFirstMousePos.HaveY) {
            FFirstMousePos.Y = pos.y();
            FFirstMousePos.HaveY = true;
        } else {
            moved = moved || std::abs(pos.y() - FFirstMousePos.Y) > 5;
        }
        if (moved)
            EndShow();
        break;
    }
    default:
        break;
    }
}

void TfmMain::EndShow()
{
    FClosing = true;
    {
        std::lock_guard effect(FEffectMutex);
        if (FEffect)
            FEffect->Stop();
    }
    FCovers.clear();
    close();
    if (FHost)
        QCoreApplication::quit(); // never shown: closing it ends nothing
}

void TfmMain::closeEvent(QCloseEvent*)
{
    FormClose();
}

void TfmMain::FormClose()
{
    FCovers.clear();
    if (FBrowserThread) {
        FBrowserThread->Stop();
        FBrowserThread->WaitFor();
        FBrowserThread.reset();
    }
    FBrowser.reset();
    FSound.reset();
    if (FEffect) {
        if (FEffect->Busy())
            FEffect->Stop();
        FEffect.reset();
    }
    if (FFrameLog) {
        std::fclose(FFrameLog);
        FFrameLog = nullptr;
    }
    if (FStartLog) {
        std::fclose(FStartLog);
        FStartLog = nullptr;
    }
    if (FCursorHidden) {
        QGuiApplication::restoreOverrideCursor();
        FCursorHidden = false;
    }
}

} // namespace lf
