// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A show inside any window: a plain widget that plays an album at the
// widget's own size, for a program that wants to show an album without
// taking the screen (a preview pane). No input rules, no cursor, no grabs:
// the window around it decides when the show ends, and memory running out
// ends only the pacing, not that program.
#include "show/ShowHost.h"
#include "surfaces/qt/FramePainter.h"

#include <QWidget>

#include <string>

namespace lf {

class TShowWidget : public QWidget, public TShowHost {
public:
    explicit TShowWidget(QWidget* parent = nullptr);
    ~TShowWidget() override;

    // Plays the album carried by AlbumFile with Settings (no music unless
    // Music says so); the photos are fitted to the widget's size, followed
    // as it changes. Fails with the album's error, keeping what it showed;
    // false, and nothing to show, when the file carries no album.
    bool Play(const std::string& albumFile, const TShowSettings& settings, TShowMusic music = TShowMusic::Silent);
    // Ends the show (its pacing thread waited for); the last picture stays.
    void Stop() { CloseShow(); }

    int32_t SurfaceWidth() const override;
    int32_t SurfaceHeight() const override;

protected:
    void PresentArea(TBitmap& frame, const TRegion& area) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TFramePainter FPainter{*this};
};

} // namespace lf
