// SPDX-License-Identifier: GPL-3.0-or-later
#include "surfaces/x11/ShowWindow.h"

#include "platform/core/SysUtils.h"
#include "platform/qt/ErrorBox.h"
#include "platform/raster/Canvas.h"
#include "platform/x11/X11Window.h"
#include "show/FatalError.h"
#include "surfaces/x11/HostWindow.h"
#include "surfaces/x11/ScreenCovers.h"
#include "surfaces/wayland/WaylandCursor.h"
#include "surfaces/qt/FramePainter.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

namespace lf {

namespace {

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

TfmMain::TfmMain(const std::string& albumFile, const TShowSettings& settings)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint)
{
    setObjectName("fmMain");
    setWindowTitle("fmMain");
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setCursor(Qt::BlankCursor);
    FNative = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    if (!FNative)
        setWindowState(Qt::WindowMaximized);
    else
        FWaylandCursor = std::make_unique<TWaylandCursor>([this] {
            std::vector<QWindow*> windows{windowHandle()};
            for (const auto& cover : FCovers)
                windows.push_back(cover->windowHandle());
            return windows;
        });
    FormCreate(albumFile, settings);
}

TfmMain::~TfmMain()
{
    qApp->removeEventFilter(this);
    FormClose();
}

// Natively the compositor decides the size; until it has, the screen's.
int32_t TfmMain::SurfaceWidth() const { return FGivenSize.isEmpty() ? ScreenSize().width() : FGivenSize.width(); }
int32_t TfmMain::SurfaceHeight() const { return FGivenSize.isEmpty() ? ScreenSize().height() : FGivenSize.height(); }

void TfmMain::Open()
{
    if (!FNative) {
        show();
        return;
    }
    if (QScreen* screen = PrimaryScreen()) {
        setScreen(screen);
        setGeometry(screen->geometry());
    }
    showFullScreen();
}

void TfmMain::resizeEvent(QResizeEvent*)
{
    if (!FNative || Closing())
        return;
    QSize given = size() * devicePixelRatio();
    if (given.isEmpty() || given == FGivenSize)
        return;
    FGivenSize = given;
    FPixelRatio = devicePixelRatio();
    FShow->Resize(SurfaceWidth(), SurfaceHeight());
}

void TfmMain::FormCreate(const std::string& albumFile, const TShowSettings& settings)
{
    QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    FCursorHidden = true;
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
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        auto window = std::make_unique<TX11Window>(0);
        if (window->Connected())
            FFrameWindow = std::move(window);
    }

    FShow = std::make_unique<TShow>(*this, albumFile, settings, true);
    FShow->OnCannotGoOn = EndOnFatalError;
    if (!FShow->Valid())
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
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
    if (FNative) {
        StartShow();
        return;
    }
    // The primary monitor, wherever it stands on the desktop.
    QScreen* screen = PrimaryScreen();
    QRect area = screen ? screen->geometry() : QRect(0, 0, 0, 0);
    setGeometry(area);
    // Without a window manager nothing gives us the keyboard: take it, as a
    // screen saver does, so that any key press reaches the show; never play
    // without it. The grab needs the window on the screen, which Qt puts
    // there after this show event.
    FKeyboard.Take(uint32_t(winId()), KeyboardPatience,
                   [this](bool held) { RunHandler([this, held] { KeyboardTaken(held); }); });
}

void TfmMain::KeyboardTaken(bool held)
{
    if (Closing())
        return;
    if (!held) {
        std::fprintf(stderr, "lumenfold: another program holds the keyboard; the show does not start without it\n");
        FKeyboardRefused = true;
        EndShow();
        return;
    }
    // No grab of Qt's on top: it would report every key to this window,
    // those meant for an error box over the show too. The grab held gives
    // a key for a window of ours to that window, and every other key here.
    activateWindow();
    grabMouse();
    StartShow();
    // The window was exposed while the show waited, and stayed black: the
    // current photo now, as an expose would bring it.
    FShow->Paint();
    FShow->Invalidate({0, 0, FShow->Frame().Width(), FShow->Frame().Height()});
}

void TfmMain::StartShow()
{
    FStarted = true;
    // The other monitors are covered in black.
    ShowFrameWindow();
    PlaceCovers();
    FShow->Start();
}

std::shared_ptr<TPixelStore> TfmMain::FrameStore() { return FFrameWindow ? FFrameWindow->SharedPixelStore() : nullptr; }

void TfmMain::ShowFrameWindow()
{
    if (!FFrameWindow || FFrameEvents)
        return;
    TBitmap& frame = FShow->Frame();
    if (!FFrameWindow->CreateChild(uint32_t(winId()), {0, 0, frame.Width(), frame.Height()}))
        return;
    // The window system's paint requests for the frame window: the current
    // photo into the frame, as a paint of the show window does.
    FFrameEvents = std::make_unique<THostWindow>(*FFrameWindow, [this](const TX11Event& e) {
        if (e.Kind == TX11Event::Exposed && !Closing()) {
            RunHandler([this] { FShow->Paint(); });
            FShow->Invalidate(e.Rect);
        }
    });
    FDirectPresent = true;
}

// A black window, full screen on Screen (natively) or over Area.
static std::unique_ptr<QWidget> MakeCover(QScreen* screen, const QRect& area)
{
    // A Wayland compositor places windows itself and lets them take focus.
    auto cover =
        std::make_unique<QWidget>(nullptr, screen ? Qt::Window | Qt::FramelessWindowHint
                                                  : Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                                        Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus);
    cover->setObjectName("fmCover");
    cover->setAttribute(Qt::WA_QuitOnClose, false);
    cover->setAttribute(Qt::WA_ShowWithoutActivating);
    cover->setCursor(Qt::BlankCursor);
    QPalette palette = cover->palette();
    palette.setColor(QPalette::Window, Qt::black);
    cover->setPalette(palette);
    cover->setAutoFillBackground(true);
    if (screen) {
        // Qt moves a window to the screen its geometry lies on: both agree.
        cover->setScreen(screen);
        cover->setGeometry(screen->geometry());
        cover->showFullScreen();
    } else {
        cover->setGeometry(area);
        cover->show();
    }
    return cover;
}

void TfmMain::PlaceCovers()
{
    FCovers.clear();
    QScreen* primary = PrimaryScreen();
    if (FNative) {
        // Outputs are separate surfaces here, never overlapping areas of
        // one desktop: each other output gets a cover of its own.
        for (QScreen* screen : QGuiApplication::screens())
            if (screen != primary)
                FCovers.push_back(MakeCover(screen, {}));
        return;
    }
    std::vector<TRect> screens;
    size_t primaryIndex = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen == primary)
            primaryIndex = screens.size();
        QRect g = screen->geometry();
        screens.push_back({g.left(), g.top(), g.left() + g.width(), g.top() + g.height()});
    }
    for (const TRect& r : ScreenCovers(screens, primaryIndex))
        FCovers.push_back(MakeCover(nullptr, QRect(r.Left, r.Top, r.Width(), r.Height())));
}

void TfmMain::FollowScreens()
{
    if (Closing())
        return;
    if (FNative) {
        // The compositor sends the new size (resizeEvent) once the window
        // is full screen on the output that is primary now.
        if (FShown) {
            if (QScreen* screen = PrimaryScreen(); screen && screen != this->screen())
                Open();
            PlaceCovers();
        }
        return;
    }
    FShow->Resize(SurfaceWidth(), SurfaceHeight());
    if (FShown) {
        if (QScreen* screen = PrimaryScreen())
            setGeometry(screen->geometry());
        if (FDirectPresent)
            FFrameWindow->SetBounds({0, 0, FShow->Frame().Width(), FShow->Frame().Height()});
        PlaceCovers();
    }
}

void TfmMain::Present(TBitmap& frame, const TRect& changed)
{
    if (FDirectPresent) {
        // A present queued before the window closed finds its frame window
        // gone: nothing is left to show it in.
        if (!FFrameEvents)
            return;
        {
            // The server reads the pixels in place: no drawing meanwhile.
            TCanvasLock lock(frame.Canvas());
            FFrameWindow->PutBitmap(frame, changed, changed.Left, changed.Top);
        }
        FFrameEvents->Poll();
        return;
    }
    FPresentOnly = true;
    repaint(LogicalArea(changed, FPixelRatio));
    FPresentOnly = false;
}

void TfmMain::paintEvent(QPaintEvent*)
{
    // With a frame window over it, nothing of this window is ever seen.
    if (!FShow || FDirectPresent)
        return;
    // Black until the show holds the keyboard: no photo before it starts.
    if (!FStarted) {
        QPainter(this).fillRect(rect(), Qt::black);
        return;
    }
    if (!FPresentOnly)
        RunHandler([this] { FShow->Paint(); });
    PaintFrame(*this, FShow->Frame(), FPixelRatio);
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
    case QEvent::MouseMove:
        // Where the pointer is now, not the event's copy; a Wayland client
        // learns where the pointer is only from its events.
        PointerAt(FNative ? static_cast<QMouseEvent*>(event)->globalPosition().toPoint() : QCursor::pos());
        break;
    case QEvent::Enter:
        // A compositor that hides an idle cursor (sway's hide_cursor) takes
        // the pointer away from the surface, and the next move brings it
        // back as an enter, with no motion of its own.
        if (FNative)
            PointerAt(static_cast<QEnterEvent*>(event)->globalPosition().toPoint());
        break;
    default:
        break;
    }
}

void TfmMain::PointerAt(const QPoint& pos)
{
    if (FPointerRule.Moved(pos.x(), pos.y()))
        EndShow();
}

void TfmMain::EndShow()
{
    if (FShow)
        FShow->End();
    FCovers.clear();
    close();
}

void TfmMain::closeEvent(QCloseEvent*) { FormClose(); }

void TfmMain::FormClose()
{
    FKeyboard.Release();
    FCovers.clear();
    if (FShow)
        FShow->Close();
    FFrameEvents.reset();
    if (FCursorHidden) {
        QGuiApplication::restoreOverrideCursor();
        FCursorHidden = false;
    }
}

} // namespace lf
