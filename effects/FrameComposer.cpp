// SPDX-License-Identifier: GPL-3.0-or-later
// The frame composer: paints the frame of the current progress for the
// chosen effect, over whatever the target already shows. Nothing is erased
// between frames, so a transition builds its picture up frame by frame and
// a pixel once revealed stays revealed.
//
// Two kinds of effect:
// - band effects (1 to 11): a few rectangle copies from the picture to the
//   target; some are intermediate copies made at every progress, the last
//   one is the "final" rectangle D <- R, drawn only between 0 and 100;
// - region effects (12 to 35): the whole picture drawn through a clip, the
//   frame region (RegionBuilders.h).
// At 100 every effect draws the whole picture, through no clip but the one
// the caller set before the frame (the show sets none), so a transition
// always ends on the exact picture. Any other number draws nothing.
//
// A frame is computed from the effect number, the progress, the step and
// the sizes alone (and for some region effects from fresh random draws), so
// any frame can be drawn without a clock.
//
// Drawing only what is new (TFrameHistory): since nothing is erased, a pixel
// that an earlier frame copied from the picture to its own place still holds
// that picture pixel, and copying it again changes nothing. So a frame that
// knows those pixels (Revealed) subtracts them from each in-place copy and
// from its region, and draws the rest; a moved or mirrored copy (the unfold's
// band, the sliding quadrants) is drawn whole and takes its area out of
// Revealed again. The pixels come out the same as the whole frame's, and the
// area drawn (Drawn) is what a surface has to show: about one frame's worth
// over a transition rather than the revealed area again at every step.
// Random regions need nothing special: whatever they drew before is in
// Revealed, wherever this frame's region jitters to.
#include "effects/FrameComposer.h"

#include "effects/EffectNumbers.h"
#include "effects/RegionBuilders.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace lf {

namespace {

// The band ahead of the revealed part of an unfold: grows with the revealed
// part at the start, keeps a tenth of the side in the middle, shrinks to
// nothing at the end.
int32_t UnfoldBand(int32_t length, int32_t revealed)
{
    if (revealed < length / 5)
        return revealed / 2;
    if (length - revealed < length / 5)
        return (length - revealed) / 2;
    return length / 10;
}

// A copy of R onto D at the same place and size, unmirrored (and not
// turned inside out: a copy with right before left has pixels of its own).
bool InPlace(const TRect& d, const TRect& r, bool mirrored = false)
{
    return d == r && !mirrored && d.Left <= d.Right && d.Top <= d.Bottom;
}

// The effects whose regions are columns of many heights (the vertical
// comb and ragged splits; not the dissolves, whose tiles are square): banded by rows, such a region is
// thousands of bands of hundreds of boxes, and subtracting it costs several
// frames' copying; across the diagonal it is a few hundred bands of a box
// or two.
bool ColumnEffect(int effect) { return effect == 15 || effect == 16 || effect == 17; }

// The effects whose regions are thousands of small or ragged pieces in
// every band (the ragged cross and box, the dissolves up and down): their
// difference with what is revealed costs several frames' copying, and a
// byte mask of the revealed pixels (TFrameHistory::Mask) far less. For the
// others the mask costs more: every covered byte is looked at in every
// frame, where their few bands are subtracted at once
// (build/release/bench/effects_bench).
bool MaskEffect(int effect) { return effect == 27 || effect == 28 || effect == 33 || effect == 34; }

TRect Across(const TRect& r)
{
    return {std::min(r.Top, r.Bottom), std::min(r.Left, r.Right), std::max(r.Top, r.Bottom), std::max(r.Left, r.Right)};
}

// Removes all clipping from a canvas when it goes out of scope.
class TClipReset {
public:
    explicit TClipReset(TCanvas& canvas) : FCanvas(canvas) {}
    ~TClipReset() { FCanvas.RemoveClip(); }
    TClipReset(const TClipReset&) = delete;
    TClipReset& operator=(const TClipReset&) = delete;

private:
    TCanvas& FCanvas;
};

} // namespace

const char* EffectName(int effect)
{
    static const char* const names[] = {"SplitOutHorizontal",
                                        "SplitInHorizontal",
                                        "UnfoldFromLeft",
                                        "UnfoldFromRight",
                                        "SplitOutVertical",
                                        "UnfoldFromTop",
                                        "UnfoldFromBottom",
                                        "BoxOut",
                                        "BoxIn",
                                        "CornersIn",
                                        "QuadrantsSlideIn",
                                        "CombHorizontal",
                                        "RaggedSplitOutHorizontal",
                                        "RaggedSplitInHorizontal",
                                        "CombVertical",
                                        "RaggedSplitOutVertical",
                                        "RaggedSplitInVertical",
                                        "GridBlindsRightBottom",
                                        "GridBlindsLeftBottom",
                                        "GridBlindsLeftTop",
                                        "GridBlindsSwapLeftBottom",
                                        "GridBlindsSwapRightBottom",
                                        "RowsRightColumnComb",
                                        "RowCombColumnsBottom",
                                        "CombGrid",
                                        "GridBlindsWeave",
                                        "RaggedCrossOut",
                                        "RaggedBoxIn",
                                        "Pinwheel",
                                        "TriangleTiles",
                                        "DissolveFromRight",
                                        "DissolveFromLeft",
                                        "DissolveFromBottom",
                                        "DissolveFromTop",
                                        "RandomTiles"};
    static_assert(std::size(names) == EffectCount);
    return effect >= 1 && effect <= EffectCount ? names[effect - 1] : nullptr;
}

void StretchMirrored(TCanvas& canvas, TRect d, TBitmap& bitmap, TRect r, bool mirrorHorizontally, bool mirrorVertically)
{
    // Cut to the bitmap; with nothing left, no source at all: (0, 0, 0, 0),
    // as an empty rectangle with right before left would be a mirrored one.
    r = ClampTo(r, bitmap.Width(), bitmap.Height());
    if (r.Empty())
        r = {};
    if (mirrorHorizontally)
        d = {d.Right + 1, d.Top, d.Left - 1, d.Bottom};
    if (mirrorVertically)
        d = {d.Left, d.Bottom + 1, d.Right, d.Top - 1};
    canvas.StretchBlt(d.Left, d.Top, d.Right - d.Left, d.Bottom - d.Top, bitmap, r.Left, r.Top, r.Right - r.Left,
                      r.Bottom - r.Top);
}

TBandFrame BandFrame(int effect, const TFrameMetrics& m)
{
    const int32_t W = m.W, H = m.H, RW = m.RW, RH = m.RH;
    TBandFrame f;
    f.D = f.R = {0, 0, W, H};
    auto copy = [&f](TRect d, TRect r) { f.Copies.push_back({d, r, false, false}); };
    auto same = [&](TRect d) { copy(d, d); };
    auto final = [&f](TRect d) { f.D = f.R = d; };
    switch (effect) {
    case 1:
        final({(W - RW) / 2, 0, (W + RW) / 2, H});
        break;
    case 2:
        same({0, 0, RW / 2 + 1, H});
        final({W - RW / 2 - 1, 0, W, H});
        break;
    case 3: {
        int32_t b = UnfoldBand(W, RW);
        f.Copies.push_back({{RW, 0, RW + b, H}, {RW + b, 0, RW + 2 * b, H}, true, false});
        final({0, 0, RW, H});
        break;
    }
    case 4: {
        int32_t b = UnfoldBand(W, RW);
        f.Copies.push_back({{W - RW - b, 0, W - RW, H}, {W - RW - 2 * b, 0, W - RW - b, H}, true, false});
        final({W - RW, 0, W, H});
        break;
    }
    case 5:
        final({0, (H - RH) / 2, W, (H + RH) / 2});
        break;
    case 6: {
        int32_t b = UnfoldBand(H, RH);
        f.Copies.push_back({{0, RH, W, RH + b}, {0, RH + b, W, RH + 2 * b}, false, true});
        final({0, 0, W, RH});
        break;
    }
    case 7: {
        int32_t b = UnfoldBand(H, RH);
        f.Copies.push_back({{0, H - RH - b, W, H - RH}, {0, H - RH - 2 * b, W, H - RH - b}, false, true});
        final({0, H - RH, W, H});
        break;
    }
    case 8:
        final({(W - RW) / 2, (H - RH) / 2, (W + RW) / 2, (H + RH) / 2});
        break;
    case 9:
        same({0, 0, W, RH / 2});
        same({0, H - RH / 2, W, H});
        same({0, 0, RW / 2, H});
        final({W - RW / 2, 0, W, H});
        break;
    case 10:
        same({0, 0, RW / 2 + 1, RH / 2 + 1});
        same({0, H - RH / 2 - 1, RW / 2 + 1, H});
        same({W - RW / 2 - 1, H - RH / 2 - 1, W, H});
        final({W - RW / 2 - 1, 0, W, RH / 2 + 1});
        break;
    case 11:
        // The quadrants slide in: top-left from the left, top-right from
        // the top, bottom-right from the right, bottom-left from the bottom.
        copy({(RW - W) / 2, 0, RW / 2 + 1, H / 2 + 1}, {0, 0, W / 2 + 1, H / 2 + 1});
        copy({W / 2 - 1, (RH - H) / 2, W, RH / 2 + 1}, {W / 2 - 1, 0, W, H / 2 + 1});
        copy({W - RW / 2, H / 2 - 1, W + (W - RW) / 2, H}, {W / 2 + 1, H / 2 - 1, W, H});
        f.D = {0, H - RH / 2, W / 2 + 1, H + (H - RH) / 2};
        f.R = {0, H / 2 + 1, W / 2 + 1, H};
        break;
    }
    return f;
}

namespace {

// One frame drawn over the frames of History: each way of drawing notes
// what it drew (History.Drawn) and what now holds the picture's own pixels.
class THistoryDraw {
public:
    THistoryDraw(TCanvas& canvas, TBitmap& picture, TFrameHistory& history)
        : FCanvas(canvas), FPicture(picture), FHistory(history), FTarget(canvas.Bitmap()),
          FPictureArea(ClampTo({0, 0, picture.Width(), picture.Height()}, FTarget.Width(), FTarget.Height()))
    {}
    const TRect& PictureArea() const { return FPictureArea; }
    TRegion Whole() const
    {
        return TRegion::FromRect(FPictureArea.Left, FPictureArea.Top, FPictureArea.Right, FPictureArea.Bottom);
    }

    // Area drawn in place but for what the mask says is revealed.
    void InPlaceMasked(const TRegion& area)
    {
        FHistory.Drawn.Add(FCanvas.DrawUnrevealed(FPicture, area, FHistory.Mask));
    }
    // Area (banded) copied in place, but for what holds the picture already.
    void InPlace(TRegion area)
    {
        area.Subtract(FHistory.Revealed);
        if (area.Empty())
            return;
        FCanvas.IntersectClip(area);
        FCanvas.Draw(0, 0, FPicture);
        FCanvas.RemoveClip();
        FHistory.Revealed.Union(area);
        FHistory.Drawn.Add(area);
    }
    void InPlaceRect(const TRect& d) { InPlace(TRegion::FromRect(d.Left, d.Top, d.Right, d.Bottom).Cut(FPictureArea)); }
    // The same for a column effect's Area, worked out across the diagonal
    // and drawn through the columns it leaves, unbanded.
    void InPlaceAcross(const TRegion& area)
    {
        std::vector<TRect> rects = TRegion::TakeRectList();
        const TRect cut = Across(FPictureArea);
        area.ForEachPiece([&](const TRect& r) {
            // (FromRects puts corners in order: an empty cut must not go in.)
            if (const TRect c = Intersection(Across(r), cut); !c.Empty())
                rects.push_back(c);
        });
        TRegion fresh = TRegion::FromRects(rects);
        TRegion::ReturnRectList(std::move(rects));
        fresh.Subtract(FHistory.Revealed);
        if (fresh.Empty())
            return;
        FHistory.Revealed.Union(fresh);
        std::vector<TRect> columns = TRegion::TakeRectList();
        fresh.ForEachRect([&columns](const TRect& r) { columns.push_back(Across(r)); });
        TRegion drawn = TRegion::Deferred(std::move(columns));
        FHistory.Drawn.Add(drawn);
        FCanvas.IntersectClip(std::move(drawn));
        FCanvas.Draw(0, 0, FPicture);
        FCanvas.RemoveClip();
    }
    // A copy from elsewhere: drawn whole, and what it covers holds the
    // picture's own pixels no longer.
    void Moved(const TRect& d, const TRect& r, bool mirrorHorizontally, bool mirrorVertically)
    {
        if (mirrorHorizontally || mirrorVertically)
            StretchMirrored(FCanvas, d, FPicture, r, mirrorHorizontally, mirrorVertically);
        else
            FCanvas.CopyRect(d, FPicture.Canvas(), r);
        // Mirrored, D runs from its old far edge + 1 back over |extent| + 2
        // pixels (StretchMirrored): two more on that axis's far side.
        const int32_t mx = mirrorHorizontally ? 2 : 0, my = mirrorVertically ? 2 : 0;
        const TRect c = {std::min(d.Left, d.Right), std::min(d.Top, d.Bottom), std::max(d.Left, d.Right) + mx,
                         std::max(d.Top, d.Bottom) + my};
        const TRegion covered = TRegion::FromRect(c.Left, c.Top, c.Right, c.Bottom);
        FHistory.Revealed.Subtract(covered);
        FHistory.Drawn.Add(covered.Cut({0, 0, FTarget.Width(), FTarget.Height()}));
    }
    // A band effect's copies and final band.
    void Bands(const TBandFrame& frame, bool withFinal)
    {
        bool allInPlace = !withFinal || ::lf::InPlace(frame.D, frame.R);
        for (const TBandCopy& c : frame.Copies)
            allInPlace = allInPlace && ::lf::InPlace(c.D, c.R, c.MirrorHorizontally || c.MirrorVertically);
        if (allInPlace) {
            // In any order the same pixels: their union at once.
            std::vector<TRect> rects;
            for (const TBandCopy& c : frame.Copies)
                rects.push_back(c.D);
            if (withFinal)
                rects.push_back(frame.D);
            InPlace(TRegion::FromRects(rects).Cut(FPictureArea));
            return;
        }
        for (const TBandCopy& c : frame.Copies) {
            if (::lf::InPlace(c.D, c.R, c.MirrorHorizontally || c.MirrorVertically))
                InPlaceRect(c.D);
            else
                Moved(c.D, c.R, c.MirrorHorizontally, c.MirrorVertically);
        }
        if (withFinal) {
            if (::lf::InPlace(frame.D, frame.R))
                InPlaceRect(frame.D);
            else
                Moved(frame.D, frame.R, false, false);
        }
    }

private:
    TCanvas& FCanvas;
    TBitmap& FPicture;
    TFrameHistory& FHistory;
    TBitmap& FTarget;
    const TRect FPictureArea;
};

} // namespace

void DrawFrame(TCanvas& canvas, TBitmap& picture, int effect, const TFrameMetrics& m, TFrameHistory& history)
{
    TCanvasLock lock(canvas);
    history.Drawn = TRegion();
    const bool band = IsBandEffect(effect), region = IsRegionEffect(effect);
    if (!band && !region)
        return;
    TBitmap& target = canvas.Bitmap();
    if (canvas.ClipRegion()) {
        history.Clear();
        DrawFrame(canvas, picture, effect, m);
        history.Drawn = TRegion::FromRect(0, 0, target.Width(), target.Height());
        return;
    }
    const bool across = region && ColumnEffect(effect);
    if (history.Across != across) {
        history.Clear();
        history.Across = across;
    }
    const bool masked = region && MaskEffect(effect);
    if (masked && history.Mask.size() != canvas.RevealedSize())
        history.Mask.assign(canvas.RevealedSize(), 0);
    THistoryDraw draw(canvas, picture, history);
    TClipReset reset(canvas); // the clips set below go on every path
    const bool overwritten = m.P == 100 && picture.Width() == target.Width() && picture.Height() == target.Height();
    if (band && !overwritten)
        draw.Bands(BandFrame(effect, m), m.P > 0 && m.P < 100);
    TRegionRef frameRegion; // made at every progress: its random draws are part of the frame
    if (region)
        frameRegion = BuildFrameRegion(effect, m);
    if (m.P == 100 && across) {
        draw.InPlaceAcross(draw.Whole());
    } else if (m.P == 100 && masked) {
        draw.InPlaceMasked(draw.Whole());
    } else if (m.P == 100) {
        draw.InPlaceRect(draw.PictureArea());
    } else if (region && m.P > 0 && frameRegion) {
        if (across)
            draw.InPlaceAcross(*frameRegion);
        else if (masked)
            draw.InPlaceMasked(*frameRegion); // the copy is cut to the picture
        else
            draw.InPlace(frameRegion->Cut(draw.PictureArea()));
    }
}

void DrawFrame(TCanvas& canvas, TBitmap& picture, int effect, const TFrameMetrics& m)
{
    TCanvasLock lock(canvas);
    const bool band = IsBandEffect(effect), region = IsRegionEffect(effect);
    if (!band && !region)
        return;
    TBandFrame frame;
    TRegionRef frameRegion; // released when the frame ends, on every path
    // At 100 the whole-picture draw below overwrites, through the same clip,
    // every pixel an intermediate copy could change, when the picture covers
    // the target: the copies would give the same pixels, so they are skipped.
    const TBitmap& target = canvas.Bitmap();
    const bool overwritten = m.P == 100 && picture.Width() == target.Width() && picture.Height() == target.Height();
    bool finalDrawn = false;
    if (band && !overwritten) {
        frame = BandFrame(effect, m);
        const bool withFinal = m.P > 0 && m.P < 100;
        bool inPlace = !withFinal || InPlace(frame.D, frame.R);
        for (const TBandCopy& c : frame.Copies)
            inPlace = inPlace && InPlace(c.D, c.R, c.MirrorHorizontally || c.MirrorVertically);
        if (inPlace) {
            // Copies in place from one picture give the same pixels in any
            // order, so the frame copies each pixel once through their union
            // rather than again wherever they overlap.
            std::vector<TRect> rects;
            for (const TBandCopy& c : frame.Copies)
                rects.push_back(c.D);
            if (withFinal)
                rects.push_back(frame.D);
            canvas.CopyUnion(picture, rects);
            finalDrawn = withFinal;
        } else {
            for (const TBandCopy& c : frame.Copies) {
                if (c.MirrorHorizontally || c.MirrorVertically)
                    StretchMirrored(canvas, c.D, picture, c.R, c.MirrorHorizontally, c.MirrorVertically);
                else
                    canvas.CopyRect(c.D, picture.Canvas(), c.R);
            }
        }
    } else if (region) {
        frameRegion = BuildFrameRegion(effect, m);
    }
    if (m.P == 100) {
        canvas.Draw(0, 0, picture);
    } else if (m.P == 0) {
        // The intermediate copies only.
    } else if (band) {
        if (!finalDrawn)
            canvas.CopyRect(frame.D, picture.Canvas(), frame.R);
    } else if (frameRegion) {
        TClipReset reset(canvas); // a clip set before the frame is not restored
        canvas.IntersectClip(std::move(*frameRegion));
        canvas.Draw(0, 0, picture);
    }
}

} // namespace lf
