// SPDX-License-Identifier: GPL-3.0-or-later
#include "surfaces/qt/Screens.h"

#include <QGuiApplication>
#include <QScreen>

namespace lf {

// Reports the primary screen and its device size, and funnels Qt's screen signals into one
// callback.
QScreen* PrimaryScreen() { return QGuiApplication::primaryScreen(); }

QSize PrimaryScreenSize()
{
    QScreen* s = PrimaryScreen();
    // Qt's geometry is logical: 1280 x 720 at ratio 1.5 gives 1920 x 1080.
    return s ? s->geometry().size() * s->devicePixelRatio() : QSize(0, 0);
}

void WatchScreens(QObject& owner, const std::function<void()>& changed)
{
    // Captures the callback by value, as later screens need it after this function returns; Owner
    // as context ends the connections with it.
    auto watch = [&owner, changed](QScreen* screen) {
        QObject::connect(screen, &QScreen::geometryChanged, &owner, changed);
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    auto* app = static_cast<QGuiApplication*>(QCoreApplication::instance());
    QObject::connect(app, &QGuiApplication::screenAdded, &owner, [watch, changed](QScreen* screen) {
        watch(screen);
        changed();
    });
    QObject::connect(app, &QGuiApplication::screenRemoved, &owner, changed);
    QObject::connect(app, &QGuiApplication::primaryScreenChanged, &owner, changed);
}

} // namespace lf
