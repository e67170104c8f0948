// SPDX-License-Identifier: GPL-3.0-or-later
#include "surfaces/wayland/ScreenShow.h"

#include "platform/qt/ErrorBox.h"
#include "show/ShowGroup.h"

#include <QScreen>

namespace lf {

// Plays a silent show full screen on one output, with Qt painting its frame. The constructor makes
// the show and joins it to the group before the window appears; the first show event starts it,
// and resize events pass on the size that FFrame took. Presented areas go to FFrame, which also
// answers the paint events.
TScreenShow::TScreenShow(QScreen* screen, const std::string& albumFile, const TShowSettings& settings,
                         TShowGroup& group)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), FScreen(screen), FFrame(*this, screen->devicePixelRatio())
{
    SetUpShowWindow(*this, "fmScreen", TShowWindowRole::OtherScreen);
    MakeShow(albumFile, settings, TShowMusic::Silent);
    Show()->JoinGroup(group);
    // Qt moves a window to the screen its geometry lies on: both agree.
    setScreen(screen);
    setGeometry(screen->geometry());
    showFullScreen();
}

// Dropped here because the base class that holds the show outlives FFrame and these overrides.
TScreenShow::~TScreenShow() { DropShow(); }

int32_t TScreenShow::SurfaceWidth() const
{
    // In device pixels: before a size is given, a screen 1280 wide at ratio 1.5 counts as 1920.
    return FFrame.Given().isEmpty() ? int32_t(FScreen->geometry().width() * FScreen->devicePixelRatio())
                                    : FFrame.Given().width();
}

int32_t TScreenShow::SurfaceHeight() const
{
    return FFrame.Given().isEmpty() ? int32_t(FScreen->geometry().height() * FScreen->devicePixelRatio())
                                    : FFrame.Given().height();
}

void TScreenShow::resizeEvent(QResizeEvent*)
{
    if (!Closing() && FFrame.TakeSize())
        Show()->Resize(SurfaceWidth(), SurfaceHeight());
}

void TScreenShow::showEvent(QShowEvent*)
{
    // A window can be shown again after being hidden; the show starts only once.
    if (FStarted)
        return;
    FStarted = true;
    RunHandler([this] { StartShow(); });
}

void TScreenShow::PresentArea(TBitmap&, const TRegion& area) { FFrame.Present(area); }

void TScreenShow::paintEvent(QPaintEvent*) { FFrame.Paint(Show(), FStarted); }

} // namespace lf
