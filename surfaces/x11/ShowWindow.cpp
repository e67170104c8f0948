// SPDX-License-Identifier: GPL-3.0-or-later
#include "surfaces/x11/ShowWindow.h"

#include "platform/qt/ErrorBox.h"
#include "surfaces/qt/BlackCover.h"
#include "surfaces/qt/Screens.h"
#include "surfaces/qt/WindowInput.h"
#include "surfaces/x11/MonitorShows.h"
#include "surfaces/x11/ScreenCovers.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <cstdio>

namespace lf {

TfmMain::TfmMain(const std::string& albumFile, const TShowSettings& settings)
    : QWidget(nullptr,
              Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint),
      FFrame(*this, PrimaryScreen() ? PrimaryScreen()->devicePixelRatio() : 1)
{
    SetUpShowWindow(*this, "fmMain", TShowWindowRole::Main);
    setWindowState(Qt::WindowMaximized);
    FormCreate(albumFile, settings);
}

TfmMain::~TfmMain()
{
    FInput.reset();
    FormClose();
    DropShow(); // the frame's pixels go before the frame window's connection
}

int32_t TfmMain::SurfaceWidth() const { return PrimaryScreenSize().width(); }
int32_t TfmMain::SurfaceHeight() const { return PrimaryScreenSize().height(); }

void TfmMain::FormCreate(const std::string& albumFile, const TShowSettings& settings)
{
    WatchScreens(*this, [this] { FollowScreens(); });
    if (!MakeShow(albumFile, settings, TShowMusic::AsSettingsSay))
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    else if (Show()->Browser().Presentation().EveryScreen)
        FMonitorShows = std::make_unique<TMonitorShows>(albumFile, settings, *Show(), SurfaceWidth(), SurfaceHeight());
    FInput = std::make_unique<TWindowInput>(*this, TPointerFrom::Cursor);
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
    // The primary monitor, wherever it stands on the desktop.
    QScreen* screen = PrimaryScreen();
    setGeometry(screen ? screen->geometry() : QRect(0, 0, 0, 0));
    // Black until the show starts, painted by the server where Qt does not.
    FFrameWindow.BlackBackground();
    // Where the pointer stands as the window maps is the reference of the
    // 5-pixel rule: the first motion reported, however far, is measured
    // from there and not taken as the reference itself.
    const QPoint pointer = QCursor::pos();
    PointerStartsAt(pointer.x(), pointer.y());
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
    FStarted = true;
    ShowFrameWindow();
    // The other monitors are covered in black.
    PlaceCovers();
    // The window was exposed while the show waited, and stayed black: all
    // of it gets the current photo now, as an expose would bring it.
    Show()->Invalidate({0, 0, Show()->Frame().Width(), Show()->Frame().Height()});
    StartShow();
}

std::shared_ptr<TPixelStore> TfmMain::FrameStore() { return FFrameWindow.FrameStore(); }

void TfmMain::ShowFrameWindow()
{
    // The window system's paint requests for the frame window: the current
    // photo into the frame, as a paint of the show window does.
    TBitmap& frame = Show()->Frame();
    FFrameWindow.ShowChild(frame.Width(), frame.Height(), [this](const TRect& exposed) {
        if (!Closing()) {
            RunHandler([this] { Show()->Paint(); });
            Show()->Invalidate(exposed);
        }
    });
}

void TfmMain::PlaceCovers()
{
    if (FMonitorShows) {
        // Every screen: the other monitors play shows of their own.
        FMonitorShows->Place(PrimaryScreen());
        raise();
        return;
    }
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
    for (const TRect& r : ScreenCovers(screens, primaryIndex))
        FCovers.push_back(CoverArea(QRect(r.Left, r.Top, r.Width(), r.Height())));
}

void TfmMain::FollowScreens()
{
    if (Closing())
        return;
    Show()->Resize(SurfaceWidth(), SurfaceHeight());
    if (!FShown)
        return;
    if (QScreen* screen = PrimaryScreen())
        setGeometry(screen->geometry());
    FFrameWindow.SetBounds(Show()->Frame().Width(), Show()->Frame().Height());
    PlaceCovers();
}

void TfmMain::PresentArea(TBitmap& frame, const TRegion& area)
{
    // (The pacing thread presents only while the show plays, and the frame
    // window goes after it.)
    if (!FFrameWindow.Present(frame, area))
        FFrame.Present(area);
}

QPaintEngine* TfmMain::paintEngine() const { return FFrameWindow.QtPaints() ? QWidget::paintEngine() : nullptr; }

void TfmMain::paintEvent(QPaintEvent*)
{
    // With a frame window over it, nothing of this window is ever seen.
    // Black until the show holds the keyboard.
    if (!FFrameWindow.Direct() && FFrameWindow.QtPaints())
        FFrame.Paint(Show(), FStarted);
}

void TfmMain::ShowEnded()
{
    FCovers.clear();
    if (FMonitorShows)
        FMonitorShows->Clear();
    close();
}

void TfmMain::closeEvent(QCloseEvent*) { FormClose(); }

void TfmMain::FormClose()
{
    FKeyboard.Release();
    FCovers.clear();
    if (FMonitorShows)
        FMonitorShows->Clear();
    CloseShow();
    FFrameWindow.Close();
    FCursor.Restore();
}

} // namespace lf
