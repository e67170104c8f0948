// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Another output's show in the full-screen windows (FullScreenShow.h),
// where the album asks for every screen: a window full screen on that
// output, the size the compositor gives, playing a show of its own in the
// first window's group (one order, one pacing: show/ShowGroup.h), silent,
// Qt painting the frame. Its input is the first window's (whose rules see
// every window of the program), and so is its end.
#include "show/ShowHost.h"
#include "surfaces/qt/ShowWindowFrame.h"

#include <QSize>
#include <QWidget>

#include <string>

class QScreen;

namespace lf {

class TShowGroup;

class TScreenShow : public QWidget, public TShowHost {
public:
    // Full screen on Screen; the show starts with the window. Fails with
    // the album's error.
    TScreenShow(QScreen* screen, const std::string& albumFile, const TShowSettings& settings, TShowGroup& group);
    ~TScreenShow() override;

    // The compositor decides the size; until it has, the screen's.
    int32_t SurfaceWidth() const override;
    int32_t SurfaceHeight() const override;

protected:
    void PresentArea(TBitmap& frame, const TRegion& area) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QScreen* FScreen;
    TShowWindowFrame FFrame;
    bool FStarted = false;
};

} // namespace lf
