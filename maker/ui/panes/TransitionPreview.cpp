// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker/ui/panes/TransitionPreview.h"

#include "maker/ui/panes/BitmapImage.h"
#include "platform/core/Random.h"

#include <QPainter>

namespace lf {

TTransitionPreview::TTransitionPreview(int effect, int width, int height, QWidget* parent)
    : QWidget(parent), FEffectNumber(effect), FSeed(uint32_t(effect)), FFrom(width, height), FTo(width, height),
      FBlack(width, height), FTarget(width, height), FPlayer(FTarget.Canvas(), width, height)
{
    // Manual and in this thread: each SetProgress draws exactly one frame,
    // so a tick costs one small frame and nothing runs between ticks.
    FPlayer.FThreaded = false;
    FPlayer.FManual = true;
    FPlayer.FEffectType = uint8_t(effect);
    FPlayer.FStep = Step;
    setFixedSize(width, height);
    FShown = BitmapImage(FTarget);
}

TTransitionPreview::~TTransitionPreview() = default;

void TTransitionPreview::SetPhotos(const TBitmap& from, const TBitmap& to)
{
    FFrom.Assign(from);
    FTo.Assign(to);
    FPhase = 0;
    FBack = false;
    FTarget.Assign(FFrom);
    FShown = BitmapImage(FTarget);
    update();
}

void TTransitionPreview::Tick()
{
    // Two runs of the player per direction, as a slide change in the show:
    // to the black picture, then to the next photo.
    constexpr int Frames = 100 / Step + 1; // progress 0 to 100
    if (FPhase == 0) {
        FTarget.Assign(FBack ? FTo : FFrom);
        FPlayer.SetPicture(&FBlack);
    } else if (FPhase == Frames) {
        FPlayer.SetPicture(FBack ? &FFrom : &FTo);
    }
    if (FPhase < 2 * Frames) {
        // The dissolves draw from the program's one random generator: this
        // preview keeps a stream of its own, so that the previews repeat
        // and leave the order of a show playing beside them alone.
        const uint32_t theirs = RandSeed();
        SetRandSeed(FSeed);
        FPlayer.SetProgress(uint8_t(FPhase % Frames * Step));
        FSeed = RandSeed();
        SetRandSeed(theirs);
    }
    if (++FPhase >= 2 * Frames + HoldTicks) {
        // Back the other way next time.
        FPhase = 0;
        FBack = !FBack;
    }
    FShown = BitmapImage(FTarget);
    update();
}

void TTransitionPreview::SetDimmed(bool dimmed)
{
    FDimmed = dimmed;
    update();
}

void TTransitionPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (FDimmed) {
        // A quarter of the picture over the window's colour: it reads as
        // switched off in a light theme and a dark one.
        p.fillRect(rect(), palette().window());
        p.setOpacity(0.25);
    }
    p.drawImage(0, 0, FShown);
}

} // namespace lf
