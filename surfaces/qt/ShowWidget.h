// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A show inside any window: a plain widget that plays an album at the
// widget's own size, for a program that wants to show an album without
// taking the screen (a preview pane). No input rules, no cursor, no grabs:
// the window around it decides when the show ends.
#include "show/Show.h"
#include "show/ShowSurface.h"

#include <QWidget>

#include <memory>
#include <string>

namespace lf {

class TShowWidget : public QWidget, public TShowSurface {
public:
    explicit TShowWidget(QWidget* parent = nullptr);
    ~TShowWidget() override;

    // Plays the album carried by AlbumFile with Settings (no music unless
    // MusicAllowed); the photos are fitted to the widget's size, followed
    // as it changes. Fails with the album's error; false when the file
    // carries no album.
    bool Play(const std::string& albumFile, const TShowSettings& settings, bool musicAllowed = false);
    // Ends the show (its pacing thread waited for); the last picture stays.
    void Stop();
    TShow* Show() { return FShow.get(); }

    int32_t SurfaceWidth() const override;
    int32_t SurfaceHeight() const override;
    void Present(TBitmap& frame, const TRect& changed) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<TShow> FShow;
    bool FPresenting = false;
};

} // namespace lf
