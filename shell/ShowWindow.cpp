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

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace lf {

namespace {

// The reference point of the 5-pixel rule; 0 means "not taken yet", and each
// coordinate is taken on its own.
struct {
    int32_t X = 0, Y = 0;
} FirstMousePos;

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

TfmMain::~TfmMain()
{
    qApp->removeEventFilter(this);
    FormClose();
}

void TfmMain::FormCreate()
{
    QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    FCursorHidden = true;
    FClosing = false;
    LoadSettings(FEffectSeq, FPhotoSeq, FEffectDelay, FPhotoDelay, FPlaySound);
    FSound.reset();

    QSize size = ScreenSize();
    FScreenWidth = size.width();
    FScreenHeight = size.height();
    if (QScreen* screen = PrimaryScreen())
        connect(screen, &QScreen::geometryChanged, this, [this] {
            QSize now = ScreenSize();
            FScreenWidth = now.width();
            FScreenHeight = now.height();
        });
    FPixelRatio = PrimaryScreen() ? PrimaryScreen()->devicePixelRatio() : 1;
    FFrame.SetPixelFormat(TPixelFormat::pf32bit);
    FFrame.SetSize(size.width(), size.height());
    if (const char* log = std::getenv("LUMENFOLD_FRAME_LOG"); log && *log)
        FFrameLog = std::fopen(log, "w");
    FFrame.Canvas().OnChanged = [this](const TRect& changed) {
        if (FFrameLog)
            LogFrame();
        RequestPresent(changed);
    };

    FEffect = std::make_unique<TEffect>(FFrame.Canvas(), size.width(), size.height());
    FEffect->FDelay = uint16_t(WrapMul(FEffectDelay, 10)); // the low 16 bits, as stored
    FEffect->FThreaded = false;

    size = ScreenSize();
    FBrowser = std::make_unique<TScreenBrowser>(ExeName(), size.width(), size.height());
    FBrowser->SetPhotoOrder(FPhotoSeq);
    FBrowser->SetEffectOrder(FEffectSeq);
    if (!FBrowser->Valid())
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    FBrowser->SetStatus(1);
    FBrowser->OnChange = [this](TAlbumBrowser& sender) { BrowserChange(sender); };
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
    QSize size = ScreenSize();
    setGeometry(0, 0, int(size.width() / FPixelRatio), int(size.height() / FPixelRatio));
    // Without a window manager nothing gives us the keyboard: take it, as a
    // screen saver does, so that any key press reaches the show.
    activateWindow();
    grabKeyboard();
    grabMouse();

    FBrowserThread = std::make_unique<TBrowserThread>(*this);
    std::string path = FBrowser->ExtractMusic(ExeName());
    FSound = std::make_unique<TPlaySound>(path);
    if (FSound->Opened() && FPlaySound)
        FSound->Play();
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
    QMetaObject::invokeMethod(
        this,
        [this] {
            TRect dirty;
            {
                TCanvasLock lock(FFrame.Canvas());
                FPresentPending = false;
                dirty = std::exchange(FDirty, TRect{});
            }
            if (dirty.Right <= dirty.Left || dirty.Bottom <= dirty.Top)
                return;
            // In the window's logical pixels, rounded outwards.
            int left = int(dirty.Left / FPixelRatio), top = int(dirty.Top / FPixelRatio);
            int right = int(std::ceil(dirty.Right / FPixelRatio)), bottom = int(std::ceil(dirty.Bottom / FPixelRatio));
            FPresentOnly = true;
            repaint(left, top, right - left, bottom - top);
            FPresentOnly = false;
        },
        Qt::QueuedConnection);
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
    if (FBrowser)
        FBrowser->DrawOn(FFrame.Canvas());
}

void TfmMain::BrowserChange(TAlbumBrowser&)
{
    uint8_t e = FBrowser->NextEffect();
    FEffect->FEffectType = e;
    if (e == 0) {
        FBrowser->DrawOn(FFrame.Canvas());
        return;
    }
    // The screen's size as the GUI thread last saw it: Qt's screen object
    // belongs to the GUI thread.
    TBitmap black(FScreenWidth, FScreenHeight); // new bitmaps are black
    FEffect->SetPicture(&black);
    if (!FClosing) {
        FEffect->Run();
        FBrowser->AssignPhotoTo(&black);
        FEffect->SetPicture(&black);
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
        if (FirstMousePos.X == 0)
            FirstMousePos.X = pos.x();
        else
            moved = std::abs(pos.x() - FirstMousePos.X) > 5;
        if (FirstMousePos.Y == 0)
            FirstMousePos.Y = pos.y();
        else
            moved = moved || std::abs(pos.y() - FirstMousePos.Y) > 5;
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
    if (FEffect)
        FEffect->Stop();
    close();
}

void TfmMain::closeEvent(QCloseEvent*)
{
    FormClose();
}

void TfmMain::FormClose()
{
    if (FBrowserThread) {
        FBrowserThread->Terminate();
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
    if (FCursorHidden) {
        QGuiApplication::restoreOverrideCursor();
        FCursorHidden = false;
    }
}

} // namespace lf
