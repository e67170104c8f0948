// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One transition played over and over at a small size by the show's own
// effect player, one frame per Tick, as the show plays it: the first photo
// taken to black, the second brought out of black, a pause, then back.
#include "effects/Effect.h"
#include "platform/raster/Bitmap.h"

#include <QImage>
#include <QWidget>

namespace lf {

class TTransitionPreview : public QWidget {
public:
    TTransitionPreview(int effect, int width, int height, QWidget* parent = nullptr);
    ~TTransitionPreview() override;

    // Starts again from From; the player keeps its own copy of To.
    void SetPhotos(const TBitmap& from, const TBitmap& to);
    void Tick();
    // What is shown now.
    const QImage& Shown() const { return FShown; }
    int Effect() const { return FEffectNumber; }
    // Left out of the album: painted faint, still playing.
    void SetDimmed(bool dimmed);
    bool Dimmed() const { return FDimmed; }

    QSize sizeHint() const override { return FShown.size(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Percent per frame, and frames held at each end.
    static constexpr int Step = 5, HoldTicks = 10;
    const int FEffectNumber;
    uint32_t FSeed; // this preview's own random stream
    TBitmap FFrom, FTo, FBlack, FTarget;
    TEffect FPlayer;
    int FPhase = 0;     // frames since this direction began
    bool FBack = false; // from To to From this time
    bool FDimmed = false;
    QImage FShown;
};

} // namespace lf
