// SPDX-License-Identifier: GPL-3.0-or-later
#include "effects/RegionBuilders.h"

#include "effects/StripIntersection.h"
#include "effects/TriangleTiles.h"
#include "platform/core/IntMath.h"
#include "platform/core/Random.h"

#include <algorithm>
#include <utility>

namespace lf {

namespace {

// Collects every rectangle; the region is the deferred list of them all,
// which a canvas draws through without banding it.
class TFastBuilder final : public TRegionBuilder {
public:
    void AddPiece(const TRect* rects, size_t count) override
    {
        FAny = true;
        // One at a time: most pieces are one or two rectangles, and a
        // push_back stays inline where a range insert may not.
        for (size_t i = 0; i < count; ++i)
            FRects.push_back(rects[i]);
    }
    TRegionRef Result() override
    {
        if (!FAny)
            return std::nullopt;
        return TRegion::Deferred(std::move(FRects));
    }

private:
    bool FAny = false;
    std::vector<TRect> FRects = TRegion::TakeRectList();
};

// Joins each rectangle into its piece and each piece into the result at
// once, releasing what was joined.
class TJoiningBuilder final : public TRegionBuilder {
public:
    void AddPiece(const TRect* rects, size_t count) override
    {
        TRegion piece = count ? Make(rects[0]) : TRegion();
        for (size_t i = 1; i < count; ++i)
            piece.Union(Make(rects[i]));
        if (FResult)
            FResult->Union(piece);
        else
            FResult = std::move(piece);
    }
    TRegionRef Result() override { return std::move(FResult); }

private:
    static TRegion Make(const TRect& r) { return TRegion::FromRect(r.Left, r.Top, r.Right, r.Bottom); }
    TRegionRef FResult;
};

// A rectangle with x and y exchanged: the column builders are the row
// builders seen across the diagonal.
TRect Across(const TRect& r) { return {r.Top, r.Left, r.Bottom, r.Right}; }

// Hands pieces on, exchanging x and y in every rectangle when Transposed.
class TOriented {
public:
    TOriented(TRegionBuilder& out, bool transposed) : FOut(out), FTransposed(transposed) {}
    void Piece(const TRect& a) { FOut.AddPiece(Fix(a)); }
    void Piece(const TRect& a, const TRect& b) { FOut.AddPiece(Fix(a), Fix(b)); }

private:
    TRect Fix(const TRect& r) const { return FTransposed ? Across(r) : r; }
    TRegionBuilder& FOut;
    bool FTransposed;
};

// The rows of the strip builder over a target W wide and H tall with
// extent X; the columns are the same call with the sides exchanged.
void StripRows(TOriented out, int32_t x, int32_t w, int32_t h, int32_t snap, TStripKind kind)
{
    if (kind == TStripKind::None)
        return;
    // The growing strip of the second pass.
    bool fromRight = kind == TStripKind::FromRight || kind == TStripKind::LeftThenRight;
    constexpr int32_t D = StripDepth;
    if (x > w && kind != TStripKind::Comb) {
        for (int32_t i = D; i < h + D; i += StripPitch) {
            TRect growing = fromRight ? TRect{2 * w - x, i, w, i + D} : TRect{0, i, x - w, i + D};
            out.Piece(growing, {0, i - D, w, i});
        }
        return;
    }
    if (x + snap > w)
        x = w;
    for (int32_t i = 0; i < h + D; i += StripPitch) {
        switch (kind) {
        case TStripKind::FromRight:
        case TStripKind::RightThenLeft:
            out.Piece({w - x, i, w, i + D});
            break;
        case TStripKind::FromLeft:
        case TStripKind::LeftThenRight:
            out.Piece({0, i, x, i + D});
            break;
        case TStripKind::Comb:
            out.Piece({w - x, i, w, i + D}, {0, i + D, x, i + StripPitch});
            break;
        case TStripKind::None:
            break;
        }
    }
}

// The ragged strips are this deep, the last one deeper by what is left of
// the target's side.
constexpr int32_t RaggedDepth = 5;

void RaggedRows(TOriented out, int32_t x, int32_t w, int32_t h, TRaggedKind kind)
{
    if (kind == TRaggedKind::None)
        return;
    int32_t j = x < w ? w / 7 : 0;
    for (int32_t off = 0; off < h; off += RaggedDepth) {
        int32_t bottom = off + RaggedDepth + h % RaggedDepth;
        int32_t r1 = Random(j);
        int32_t r2 = Random(j);
        switch (kind) {
        case TRaggedKind::FromRight:
            out.Piece({w - x + r1 - r2, off, w, bottom});
            break;
        case TRaggedKind::FromLeft:
            out.Piece({0, off, x + r1 - r2, bottom});
            break;
        case TRaggedKind::OutFromCentre: {
            int32_t r3 = Random(j);
            int32_t r4 = Random(j);
            out.Piece({(w - x + r1 - r2) / 2, off, w / 2, bottom}, {w / 2, off, (w + x + r3 - r4) / 2, bottom});
            break;
        }
        default: { // InFromEdges
            int32_t r3 = Random(j);
            int32_t r4 = Random(j);
            out.Piece({w - (x + r1 - r2) / 2, off, w, bottom}, {0, off, (x + r3 - r4) / 2, bottom});
            break;
        }
        }
    }
}

// The dissolve's kept tiles (each F deep, the steps F/2 apart), handed to
// the builder a step at a time. Down a column, tiles that touch or overlap
// go in joined, as one rectangle for the run, rather than one a step: near
// the strips nearly every tile is kept, and a frame has thousands. Not
// across the diagonal: there a run lies along a row, and a row of the
// dissolving band would hold dozens of short spans, dearer to copy one by
// one than the tiles through one masked select.
class TDissolveTiles {
public:
    TDissolveTiles(TRegionBuilder& sink, bool transposed, bool fromRight, int32_t x, int32_t w, int32_t f, int32_t n)
        : FSink(sink), FTransposed(transposed), FFromRight(fromRight), FX(x), FW(w), FF(f),
          FRunTop(size_t(std::max(n, 0)) + 1, -1), FRunEnd(FRunTop.size(), 0)
    {
        FEnded.reserve(size_t(std::max(n, 0)));
    }

    // Tile I of the step at Top is kept.
    void Keep(int32_t i, int32_t top)
    {
        if (FTransposed) {
            Tile(i, top, top + FF);
            return;
        }
        int32_t& runTop = FRunTop[size_t(i)];
        int32_t& runEnd = FRunEnd[size_t(i)];
        if (runTop >= 0 && top <= runEnd) {
            runEnd = top + FF;
            return;
        }
        if (runTop >= 0)
            Tile(i, runTop, runEnd);
        runTop = top;
        runEnd = top + FF;
    }

    // The runs that ended in a step go to the builder together, into the
    // list it keeps from frame to frame (a list of the frame's own would
    // fault in fresh pages every frame).
    void EndStep()
    {
        if (!FEnded.empty())
            FSink.AddPiece(FEnded.data(), FEnded.size());
        FEnded.clear();
    }

    // After the last step: the runs still open end too.
    void Finish()
    {
        for (size_t i = 1; i < FRunTop.size(); ++i)
            if (FRunTop[i] >= 0)
                Tile(int32_t(i), FRunTop[i], FRunEnd[i]);
        EndStep();
    }

private:
    void Tile(int32_t i, int32_t top, int32_t bottom)
    {
        TRect r = FFromRight ? TRect{FW - FX - i * FF, top, FW - FX - i * FF + FF, bottom}
                             : TRect{FX + (i - 1) * FF, top, FX + i * FF, bottom};
        FEnded.push_back(FTransposed ? Across(r) : r);
    }

    TRegionBuilder& FSink;
    const bool FTransposed, FFromRight;
    const int32_t FX, FW, FF;
    std::vector<int32_t> FRunTop, FRunEnd; // of each column's open run; -1: none
    std::vector<TRect> FEnded;
};

void DissolveRows(TRegionBuilder& sink, bool transposed, int32_t x, int32_t w, int32_t h, TDissolveKind kind)
{
    if (kind == TDissolveKind::None)
        return;
    const bool fromRight = kind == TDissolveKind::FromRight;
    int32_t e = x < w ? w / 10 : 0;
    int32_t f = std::max(e / 20, 2);
    int32_t n = e / f;
    int32_t q = ((3 * e) / f) / 4;
    TDissolveTiles tiles(sink, transposed, fromRight, x, w, f, n);
    std::vector<int32_t> kept(size_t(std::max(n, 0)));
    int32_t end = 0;
    TRandomRun random;
    for (int32_t s = 0; s < h; s += f / 2) {
        end = s + f;
        // Every tile is written and only a kept one counted: the draw
        // decides at random, so a branch on it would mostly mispredict.
        size_t count = 0;
        for (int32_t i = n; i >= 1; --i) {
            kept[count] = i;
            int32_t r = random(i);
            count += (i <= q ? r <= 1 : r == 0) ? 1 : 0;
        }
        for (size_t t = 0; t < count; ++t)
            tiles.Keep(kept[t], s);
        tiles.EndStep();
    }
    tiles.Finish();
    // Each step's strip has the same extent along the row and overlaps the
    // next one, so together they are one rectangle from the first step to
    // the last step's end: the same pixels, without a stack of overlapping
    // strips on every row to sort and join when drawing.
    if (end > 0) {
        TRect strips = fromRight ? TRect{w - x, 0, w, end} : TRect{0, 0, x, end};
        sink.AddPiece(transposed ? Across(strips) : strips);
    }
}

// Keeps every rectangle it is given, for a builder that works on them.
class TRecorder final : public TRegionBuilder {
public:
    void AddPiece(const TRect* rects, size_t count) override { Rects.insert(Rects.end(), rects, rects + count); }
    TRegionRef Result() override { return std::nullopt; }
    std::vector<TRect> Rects;
};

// The intersection of two strip regions into Out; false when their strips
// are not in bands of StripDepth or the list would pass Limit rectangles.
bool StripIntersection(std::vector<TRect>& out, size_t limit, int32_t x, int32_t y, int32_t w, int32_t h, int32_t snap,
                       TStripKind rowKindA, TStripKind columnKindA, TStripKind rowKindB, TStripKind columnKindB)
{
    TRecorder strips[4]; // rows and columns of the first region, then of the second
    StripRows({strips[0], false}, x, w, h, snap, rowKindA);
    StripRows({strips[1], false}, y, h, w, snap, columnKindA);
    StripRows({strips[2], false}, x, w, h, snap, rowKindB);
    StripRows({strips[3], false}, y, h, w, snap, columnKindB);
    return IntersectStripLists(out, limit, strips[0].Rects, strips[1].Rects, strips[2].Rects, strips[3].Rects);
}

} // namespace

std::unique_ptr<TRegionBuilder> MakeRegionBuilder(TRegionMethod method)
{
    if (method == TRegionMethod::Joining)
        return std::make_unique<TJoiningBuilder>();
    return std::make_unique<TFastBuilder>();
}

void BuildStripRegion(TRegionBuilder& out, int32_t x, int32_t y, int32_t w, int32_t h, int32_t snap, TStripKind rowKind,
                      TStripKind columnKind)
{
    StripRows({out, false}, x, w, h, snap, rowKind);
    StripRows({out, true}, y, h, w, snap, columnKind);
}

bool BuildStripIntersection(TRegionBuilder& out, int32_t x, int32_t y, int32_t w, int32_t h, int32_t snap,
                            TStripKind rowKindA, TStripKind columnKindA, TStripKind rowKindB, TStripKind columnKindB)
{
    std::vector<TRect> rects;
    if (!StripIntersection(rects, SIZE_MAX, x, y, w, h, snap, rowKindA, columnKindA, rowKindB, columnKindB))
        return false;
    out.AddPiece(rects.data(), rects.size()); // a region, if an empty one
    return true;
}

void BuildRaggedRegion(TRegionBuilder& out, int32_t x, int32_t y, int32_t w, int32_t h, TRaggedKind rowKind,
                       TRaggedKind columnKind)
{
    RaggedRows({out, false}, x, w, h, rowKind);
    RaggedRows({out, true}, y, h, w, columnKind);
}

void BuildDissolveRegion(TRegionBuilder& out, int32_t x, int32_t y, int32_t w, int32_t h, TDissolveKind rowKind,
                         TDissolveKind columnKind)
{
    DissolveRows(out, false, x, w, h, rowKind);
    DissolveRows(out, true, y, h, w, columnKind);
}

void BuildTileRegion(TRegionBuilder& out, int32_t w, int32_t h, uint8_t p)
{
    int32_t d = std::max(std::min(w, h) / 50 + p / 10, 1);
    TRandomRun random;
    for (int32_t x = 0; x < w; x += d)
        for (int32_t y = 0; y < h; y += d)
            if (random(100) < p)
                out.AddPiece({x - d, y - d, x + d, y + d});
}

void TriangleRegion(TRegionBuilder& out, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const TPoint points[] = {{x0, y0}, {x1, y1}, {x2, y2}, {x0, y0}};
    std::vector<TRect> rects;
    TRegion::PolygonRects(points, 4, rects);
    out.AddPiece(rects.data(), rects.size());
}

TFrameMetrics FrameMetrics(int32_t width, int32_t height, uint8_t progress, uint16_t step)
{
    // The revealed extents follow the longer side. The snap distance S is a
    // little more than one frame's advance along that side: Step percent of
    // it would be Side * Step / 100; over 90 it is a ninth more. A strip of
    // the first pass is drawn full once it is within S of the side (X + S >
    // W, strictly), so where the extent is RW itself (effects 23 and 24) the
    // frame before the last already draws the strips full: 1024 wide, step
    // 4, P = 96 gives X = 983, and 983 + 41 would not pass 1024 where
    // 983 + 46 does.
    TFrameMetrics m;
    m.W = width;
    m.H = height;
    m.P = progress;
    if (width >= height) {
        m.RW = MulDiv(width, progress, 100);
        m.RH = MulDiv(m.RW, height, width);
        m.S = MulDiv(width, step, 90);
    } else {
        m.RH = MulDiv(height, progress, 100);
        m.RW = MulDiv(m.RH, width, height);
        m.S = MulDiv(height, step, 90);
    }
    return m;
}

// Effect 26: the strips of effect 18 that those of effect 20 cross.
TRegionRef CrossedStrips(const TFrameMetrics& m, TRegionMethod method)
{
    const int32_t W = m.W, H = m.H, RW = m.RW, RH = m.RH, S = m.S;
    using enum TStripKind;
    if (method == TRegionMethod::Fast) {
        // Where the strips of one region cross those of the other they
        // leave a chequer of 5 x 5 squares, each a rectangle of its own. A
        // rectangle costs about as much to sort and sweep as 64 pixels of a
        // row remade at every band, which is what drawing through the two
        // lists costs; past that, the two lists are kept.
        std::vector<TRect> rects = TRegion::TakeRectList();
        const size_t limit = size_t(int64_t(W) * H / (64 * StripDepth));
        if (StripIntersection(rects, limit, 2 * RW, 2 * RH, W, H, S, FromRight, FromRight, FromLeft, FromLeft))
            return TRegion::Deferred(std::move(rects));
        TRegion::ReturnRectList(std::move(rects));
    }
    auto out = MakeRegionBuilder(method);
    BuildStripRegion(*out, 2 * RW, 2 * RH, W, H, S, FromRight, FromRight);
    TRegionRef first = out->Result();
    auto second = MakeRegionBuilder(method);
    BuildStripRegion(*second, 2 * RW, 2 * RH, W, H, S, FromLeft, FromLeft);
    TRegionRef result = second->Result();
    if (result && first)
        result->Intersect(*first);
    return result;
}

TRegionRef BuildFrameRegion(int effect, const TFrameMetrics& m, TRegionMethod method)
{
    const int32_t W = m.W, H = m.H, RW = m.RW, RH = m.RH, S = m.S;
    using enum TStripKind;
    constexpr TRaggedKind RaggedNone = TRaggedKind::None, RaggedOut = TRaggedKind::OutFromCentre,
                          RaggedIn = TRaggedKind::InFromEdges;
    constexpr TDissolveKind DissolveNone = TDissolveKind::None, DissolveRight = TDissolveKind::FromRight,
                            DissolveLeft = TDissolveKind::FromLeft;
    if (effect == 26)
        return CrossedStrips(m, method);
    auto out = MakeRegionBuilder(method);
    switch (effect) {
    case 12:
        BuildStripRegion(*out, RW, 0, W, H, 0, Comb, None);
        break;
    case 13:
        BuildRaggedRegion(*out, RW, 0, W, H, RaggedOut, RaggedNone);
        break;
    case 14:
        BuildRaggedRegion(*out, RW, 0, W, H, RaggedIn, RaggedNone);
        break;
    case 15:
        BuildStripRegion(*out, 0, RH, W, H, 0, None, Comb);
        break;
    case 16:
        BuildRaggedRegion(*out, 0, RH, W, H, RaggedNone, RaggedOut);
        break;
    case 17:
        BuildRaggedRegion(*out, 0, RH, W, H, RaggedNone, RaggedIn);
        break;
    case 18:
        BuildStripRegion(*out, 2 * RW, 2 * RH, W, H, S, FromRight, FromRight);
        break;
    case 19:
        BuildStripRegion(*out, 2 * RW, 2 * RH, W, H, S, FromLeft, FromRight);
        break;
    case 20:
        BuildStripRegion(*out, 2 * RW, 2 * RH, W, H, S, FromLeft, FromLeft);
        break;
    case 21:
        BuildStripRegion(*out, 2 * RW, 2 * RH, W, H, S, LeftThenRight, RightThenLeft);
        break;
    case 22:
        BuildStripRegion(*out, 2 * RW, 2 * RH, W, H, S, RightThenLeft, RightThenLeft);
        break;
    case 23:
        BuildStripRegion(*out, RW, RH, W, H, S, FromRight, Comb);
        break;
    case 24:
        BuildStripRegion(*out, RW, RH, W, H, S, Comb, FromRight);
        break;
    case 25:
        BuildStripRegion(*out, RW, RH, W, H, 0, Comb, Comb);
        break;
    case 27:
        BuildRaggedRegion(*out, RW, RH, W, H, RaggedOut, RaggedOut);
        break;
    case 28:
        BuildRaggedRegion(*out, RW, RH, W, H, RaggedIn, RaggedIn);
        break;
    case 29:
        TriangleRegion(*out, W / 2, H / 2, 0, H, 0, H - RH);
        TriangleRegion(*out, 0, 0, RW, 0, W / 2, H / 2);
        TriangleRegion(*out, W - RW, H, W / 2, H / 2, W, H);
        TriangleRegion(*out, W / 2, H / 2, W, 0, W, RH);
        break;
    case 30:
        BuildTriangleTiles(*out, W, H, RW);
        break;
    case 31:
        BuildDissolveRegion(*out, RW, RH, W, H, DissolveRight, DissolveNone);
        break;
    case 32:
        BuildDissolveRegion(*out, RW, RH, W, H, DissolveLeft, DissolveNone);
        break;
    case 33:
        BuildDissolveRegion(*out, RW, RH, W, H, DissolveNone, DissolveRight);
        break;
    case 34:
        BuildDissolveRegion(*out, RW, RH, W, H, DissolveNone, DissolveLeft);
        break;
    case 35:
        BuildTileRegion(*out, W, H, m.P);
        break;
    default:
        return std::nullopt;
    }
    return out->Result();
}

} // namespace lf
