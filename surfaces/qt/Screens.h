// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The screens as the full-screen show windows see them: the primary one,
// its size in device pixels, and word of any change among them.
#include <QSize>

#include <functional>

class QObject;
class QScreen;

namespace lf {

QScreen* PrimaryScreen();
// The primary screen in device pixels (a HiDPI screen is not shown
// scaled); empty without a screen.
QSize PrimaryScreenSize();
// Changed runs (in Owner's life) whenever a screen comes, goes, changes its
// geometry, or another one becomes the primary screen.
void WatchScreens(QObject& owner, const std::function<void()>& changed);

} // namespace lf
