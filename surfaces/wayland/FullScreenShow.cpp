// SPDX-License-Identifier: GPL-3.0-or-later
#include "surfaces/wayland/FullScreenShow.h"

#include "platform/qt/ErrorBox.h"
#include "surfaces/qt/BlackCover.h"
#include "surfaces/qt/Screens.h"
#include "show/ShowGroup.h"
#include "surfaces/qt/WindowInput.h"
#include "surfaces/wayland/ScreenShow.h"
#include "surfaces/wayland/WaylandCursor.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <cmath>

namespace lf {

TFullScreenShow::TFullScreenShow(const std::string& albumFile, const TShowSettings& settings)
    : QWidget(nullptr,
              Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint),
      FFrame(*this, PrimaryScreen() ? PrimaryScreen()->devicePixelRatio() : 1)
{
    SetUpShowWindow(*this, "fmMain", TShowWindowRole::Main);
    FWaylandCursor = std::make_unique<TWaylandCursor>(
        [this] {
            std::vector<QWindow*> windows{windowHandle()};
            for (const auto& cover : FCovers)
                windows.push_back(cover->windowHandle());
            return windows;
        },
        [this](double dx, double dy) { PointerTravelled(dx, dy); });
    FTravel.StartsAt(0, 0);
    WatchScreens(*this, [this] { FollowScreens(); });
    if (!MakeShow(albumFile, settings, TShowMusic::AsSettingsSay)) {
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    } else if (Show()->Browser().Presentation().EveryScreen) {
        FGroup = std::make_unique<TShowGroup>(albumFile, settings, SurfaceWidth(), SurfaceHeight());
        FAlbumFile = albumFile;
        FSettings = settings;
        Show()->JoinGroup(*FGroup);
    }
    FInput = std::make_unique<TWindowInput>(*this, TPointerFrom::Events);
}

TFullScreenShow::~TFullScreenShow()
{
    FInput.reset();
    FormClose();
    FCovers.clear();
}

int32_t TFullScreenShow::SurfaceWidth() const
{
    return FFrame.Given().isEmpty() ? PrimaryScreenSize().width() : FFrame.Given().width();
}

int32_t TFullScreenShow::SurfaceHeight() const
{
    return FFrame.Given().isEmpty() ? PrimaryScreenSize().height() : FFrame.Given().height();
}

void TFullScreenShow::Open()
{
    if (QScreen* screen = PrimaryScreen()) {
        setScreen(screen);
        setGeometry(screen->geometry());
    }
    showFullScreen();
}

void TFullScreenShow::resizeEvent(QResizeEvent*)
{
    if (!Closing() && FFrame.TakeSize())
        Show()->Resize(SurfaceWidth(), SurfaceHeight());
}

void TFullScreenShow::showEvent(QShowEvent*)
{
    if (FShown)
        return;
    FShown = true;
    // No keyboard to wait for: the show starts with the window (FormShow).
    RunHandler([this] {
        FStarted = true;
        // The other outputs are covered in black.
        PlaceCovers();
        StartShow();
    });
}

void TFullScreenShow::PlaceCovers()
{
    FCovers.clear();
    // Outputs are separate surfaces here, never overlapping areas of one
    // desktop: each other output gets a cover of its own.
    // Where the album asks for every screen, a show of its own instead.
    QScreen* primary = PrimaryScreen();
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != primary)
            FCovers.push_back(FGroup ? std::make_unique<TScreenShow>(screen, FAlbumFile, FSettings, *FGroup)
                                     : CoverScreen(screen));
}

void TFullScreenShow::FollowScreens()
{
    if (Closing() || !FShown)
        return;
    // The compositor sends the new size (resizeEvent) once the window is
    // full screen on the output that is primary now.
    if (QScreen* screen = PrimaryScreen(); screen && screen != this->screen())
        Open();
    PlaceCovers();
}

void TFullScreenShow::PointerTravelled(double dx, double dy)
{
    if (!FStarted || Closing())
        return;
    FTravelX += dx;
    FTravelY += dy;
    if (FTravel.Moved(int32_t(std::lround(FTravelX)), int32_t(std::lround(FTravelY))))
        EndShow();
}

void TFullScreenShow::PresentArea(TBitmap&, const TRegion& area) { FFrame.Present(area); }

void TFullScreenShow::paintEvent(QPaintEvent*) { FFrame.Paint(Show(), FStarted); }

void TFullScreenShow::ShowEnded()
{
    HideCovers();
    close();
}

// Hidden, not deleted: the key that ends the show may be on its way to a
// cover (mutter gives the keyboard to the window mapped last), and Qt goes
// on delivering it after the filter has ended the show.
void TFullScreenShow::HideCovers()
{
    for (const auto& cover : FCovers)
        cover->hide();
}

void TFullScreenShow::closeEvent(QCloseEvent*) { FormClose(); }

void TFullScreenShow::FormClose()
{
    HideCovers();
    CloseShow();
    FCursor.Restore();
}

} // namespace lf
