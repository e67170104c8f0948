// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Another monitor's show, where the album asks for every screen: a
// frameless window over that monitor, above every other, playing a show of
// its own at the monitor's size in the show window's group (one order, one
// pacing: show/ShowGroup.h), without music.
//
// It has no input of its own: the show window (TfmMain) holds the keyboard
// and the pointer, its rules see every window of the program, and its end
// ends this one. Like the show window it shows its frame from shared memory
// in a child window of its own and keeps no backing store; where no such
// child can be made (another Qt platform), Qt paints the frame.
#include "show/ShowHost.h"
#include "surfaces/qt/ShowWindowFrame.h"
#include "surfaces/x11/FrameWindow.h"

#include <QWidget>

#include <memory>
#include <string>

class QScreen;

namespace lf {

class TShowGroup;

class TMonitorShow : public QWidget, public TShowHost {
public:
    // Shows the window over Screen and starts the show at once, from the
    // slide the group gives it. Fails with the album's error.
    TMonitorShow(QScreen* screen, const std::string& albumFile, const TShowSettings& settings, TShowGroup& group);
    ~TMonitorShow() override;

    QScreen* Monitor() const { return FScreen; }
    // The monitor moved or changed its size.
    void Follow();

    int32_t SurfaceWidth() const override;
    int32_t SurfaceHeight() const override;
    std::shared_ptr<TPixelStore> FrameStore() override;
    // Through the frame window, on a connection of its own: from the
    // pacing thread, right after each frame, as the show window does.
    bool PresentsWhereDrawn() const override { return FFrameWindow.Direct(); }

protected:
    void PresentArea(TBitmap& frame, const TRegion& area) override;
    void paintEvent(QPaintEvent* event) override;
    QPaintEngine* paintEngine() const override;

private:
    QScreen* FScreen;
    TX11FrameWindow FFrameWindow{*this};
    TShowWindowFrame FFrame;
};

} // namespace lf
