// SPDX-License-Identifier: GPL-3.0-or-later
#include "surfaces/qt/BlackCover.h"

#include <QPalette>
#include <QScreen>

namespace lf {

namespace {

std::unique_ptr<QWidget> BlackWindow(Qt::WindowFlags flags)
{
    auto cover = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint | flags);
    cover->setObjectName("fmCover");
    cover->setAttribute(Qt::WA_QuitOnClose, false);
    cover->setAttribute(Qt::WA_ShowWithoutActivating);
    cover->setCursor(Qt::BlankCursor);
    QPalette palette = cover->palette();
    palette.setColor(QPalette::Window, Qt::black);
    cover->setPalette(palette);
    cover->setAutoFillBackground(true);
    return cover;
}

} // namespace

std::unique_ptr<QWidget> CoverArea(const QRect& area)
{
    auto cover = BlackWindow(Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus);
    cover->setGeometry(area);
    cover->show();
    return cover;
}

std::unique_ptr<QWidget> CoverScreen(QScreen* screen)
{
    // A Wayland compositor places windows itself and lets them take focus.
    auto cover = BlackWindow({});
    // Qt moves a window to the screen its geometry lies on: both agree.
    cover->setScreen(screen);
    cover->setGeometry(screen->geometry());
    cover->showFullScreen();
    return cover;
}

} // namespace lf
