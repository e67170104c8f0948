#include "effects/RegionBuilders.h"

#include "platform/IntMath.h"
#include "platform/Random.h"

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
        FRects.insert(FRects.end(), rects, rects + count);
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
void StripRows(TOriented out, int32_t x, int32_t w, int32_t h, int32_t snap, int kind)
{
    if (kind == 0)
        return;
    bool fromRight = kind == 1 || kind == 4; // growing strip of the second pass
    if (x > w && kind != 3) {
        for (int32_t i = 5; i < h + 5; i += 10) {
            TRect growing = fromRight ? TRect{2 * w - x, i, w, i + 5} : TRect{0, i, x - w, i + 5};
            out.Piece(growing, {0, i - 5, w, i});
        }
        return;
    }
    if (x + snap > w)
        x = w;
    for (int32_t i = 0; i < h + 5; i += 10) {
        switch (kind) {
        case 1:
        case 5:
            out.Piece({w - x, i, w, i + 5});
            break;
        case 2:
        case 4:
            out.Piece({0, i, x, i + 5});
            break;
        case 3:
            out.Piece({w - x, i, w, i + 5}, {0, i + 5, x, i + 10});
            break;
        }
    }
}

void RaggedRows(TOriented out, int32_t x, int32_t w, int32_t h, int kind)
{
    if (kind == 0)
        return;
    int32_t j = x < w ? w / 7 : 0;
    for (int32_t off = 0; off < h; off += 5) {
        int32_t bottom = off + 5 + h % 5;
        int32_t r1 = Random(j);
        int32_t r2 = Random(j);
        switch (kind) {
        case 1:
            out.Piece({w - x + r1 - r2, off, w, bottom});
            break;
        case 2:
            out.Piece({0, off, x + r1 - r2, bottom});
            break;
        case 3: {
            int32_t r3 = Random(j);
            int32_t r4 = Random(j);
            out.Piece({(w - x + r1 - r2) / 2, off, w / 2, bottom}, {w / 2, off, (w + x + r3 - r4) / 2, bottom});
            break;
        }
        default: {
            int32_t r3 = Random(j);
            int32_t r4 = Random(j);
            out.Piece({w - (x + r1 - r2) / 2, off, w, bottom}, {0, off, (x + r3 - r4) / 2, bottom});
            break;
        }
        }
    }
}

void DissolveRows(TRegionBuilder& sink, bool transposed, int32_t x, int32_t w, int32_t h, int kind)
{
    if (kind == 0)
        return;
    int32_t e = x < w ? w / 10 : 0;
    int32_t f = std::max(e / 20, 2);
    int32_t n = e / f;
    int32_t q = ((3 * e) / f) / 4;
    // Each step's strip has the same extent along the row and overlaps the
    // next one (they are F deep, F/2 apart), so together they are one
    // rectangle from the first step to the last step's end. It goes in as
    // one piece after the tiles: the same pixels, without a stack of
    // overlapping strips on every row to sort and join when drawing.
    std::vector<TRect> piece(size_t(std::max(n, 0)));
    int32_t end = 0;
    for (int32_t s = 0; s < h; s += f / 2) {
        end = s + f;
        size_t count = 0;
        for (int32_t i = n; i >= 1; --i) {
            // Every tile is written and only a kept one counted: the draw
            // decides at random, so a branch on it would mostly mispredict.
            piece[count] = kind == 1 ? TRect{w - x - i * f, s, w - x - i * f + f, s + f}
                                     : TRect{x + (i - 1) * f, s, x + i * f, s + f};
            int32_t r = Random(i);
            count += (i <= q ? r <= 1 : r == 0) ? 1 : 0;
        }
        if (transposed)
            for (size_t t = 0; t < count; ++t)
                piece[t] = Across(piece[t]);
        if (count > 0)
            sink.AddPiece(piece.data(), count);
    }
    if (end > 0) {
        TRect strips = kind == 1 ? TRect{w - x, 0, w, end} : TRect{0, 0, x, end};
        sink.AddPiece(transposed ? Across(strips) : strips);
    }
}

} // namespace

std::unique_ptr<TRegionBuilder> MakeRegionBuilder(TRegionMethod method)
{
    if (method == TRegionMethod::Joining)
        return std::make_unique<TJoiningBuilder>();
    return std::make_unique<TFastBuilder>();
}

void BuildStripRegion(TRegionBuilder& out, int32_t x, int32_t y, int32_t w, int32_t h, int32_t snap,
                      int rowKind, int columnKind)
{
    StripRows({out, false}, x, w, h, snap, rowKind);
    StripRows({out, true}, y, h, w, snap, columnKind);
}

void BuildRaggedRegion(TRegionBuilder& out, int32_t x, int32_t y, int32_t w, int32_t h, int rowKind,
                       int columnKind)
{
    RaggedRows({out, false}, x, w, h, rowKind);
    RaggedRows({out, true}, y, h, w, columnKind);
}

void BuildDissolveRegion(TRegionBuilder& out, int32_t x, int32_t y, int32_t w, int32_t h, int rowKind,
                         int columnKind)
{
    DissolveRows(out, false, x, w, h, rowKind);
    DissolveRows(out, true, y, h, w, columnKind);
}

void BuildTileRegion(TRegionBuilder& out, int32_t w, int32_t h, uint8_t p)
{
    int32_t d = std::max(std::min(w, h) / 50 + p / 10, 1);
    for (int32_t x = 0; x < w; x += d)
        for (int32_t y = 0; y < h; y += d)
            if (Random(100) < p)
                out.AddPiece({x - d, y - d, x + d, y + d});
}

void TriangleRegion(TRegionBuilder& out, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2,
                    int32_t y2)
{
    const TPoint points[] = {{x0, y0}, {x1, y1}, {x2, y2}, {x0, y0}};
    std::vector<TRect> rects;
    TRegion::PolygonRects(points, 4, rects);
    out.AddPiece(rects.data(), rects.size());
}

TFrameMetrics FrameMetrics(int32_t width, int32_t height, uint8_t progress, uint16_t step)
{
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

TRegionRef BuildFrameRegion(int effect, const TFrameMetrics& m, TRegionMethod method)
{
    const int32_t W = m.W, H = m.H, RW = m.RW, RH = m.RH, S = m.S;
    auto out = MakeRegionBuilder(method);
    switch (effect) {
    case 12: BuildStripRegion(*out, RW, 0, W, H, 0, 3, 0); break;
    case 13: BuildRaggedRegion(*out, RW, 0, W, H, 3, 0); break;
    case 14: BuildRaggedRegion(*out, RW, 0, W, H, 4, 0); break;
    case 15: BuildStripRegion(*out, 0, RH, W, H, 0, 0, 3); break;
    case 16: BuildRaggedRegion(*out, 0, RH, W, H, 0, 3); break;
    case 17: BuildRaggedRegion(*out, 0, RH, W, H, 0, 4); break;
    case 18: BuildStripRegion(*out, 2 * RW, 2 * RH, W, H, S, 1, 1); break;
    case 19: BuildStripRegion(*out, 2 * RW, 2 * RH, W, H, S, 2, 1); break;
    case 20: BuildStripRegion(*out, 2 * RW, 2 * RH, W, H, S, 2, 2); break;
    case 21: BuildStripRegion(*out, 2 * RW, 2 * RH, W, H, S, 4, 5); break;
    case 22: BuildStripRegion(*out, 2 * RW, 2 * RH, W, H, S, 5, 5); break;
    case 23: BuildStripRegion(*out, RW, RH, W, H, S, 1, 3); break;
    case 24: BuildStripRegion(*out, RW, RH, W, H, S, 3, 1); break;
    case 25: BuildStripRegion(*out, RW, RH, W, H, 0, 3, 3); break;
    case 26: {
        BuildStripRegion(*out, 2 * RW, 2 * RH, W, H, S, 1, 1);
        TRegionRef first = out->Result();
        auto second = MakeRegionBuilder(method);
        BuildStripRegion(*second, 2 * RW, 2 * RH, W, H, S, 2, 2);
        TRegionRef result = second->Result();
        if (result && first)
            result->Intersect(*first);
        return result;
    }
    case 27: BuildRaggedRegion(*out, RW, RH, W, H, 3, 3); break;
    case 28: BuildRaggedRegion(*out, RW, RH, W, H, 4, 4); break;
    case 29:
        TriangleRegion(*out, W / 2, H / 2, 0, H, 0, H - RH);
        TriangleRegion(*out, 0, 0, RW, 0, W / 2, H / 2);
        TriangleRegion(*out, W - RW, H, W / 2, H / 2, W, H);
        TriangleRegion(*out, W / 2, H / 2, W, 0, W, RH);
        break;
    case 30: {
        // The hundred triangles are one shape moved by whole pixels, and the
        // pixel rule does not change under such a move, so the shape's span
        // on each of its rows is worked out once. The region goes row by
        // row: the spans of the cell rows that reach the row, put side by
        // side along the ten cells, those that meet joined. A late frame
        // then has a span or two a row instead of a score of overlapping
        // ones, sorted as a canvas copies them.
        int32_t tw = RW / 5, th = MulDiv(tw, H, W);
        const TPoint shape[] = {{0, 0}, {tw, 0}, {0, th}, {0, 0}};
        std::vector<TRect> rects;
        TRegion::PolygonRects(shape, 4, rects);
        if (rects.empty()) {
            out->AddPiece(nullptr, 0); // flat triangles: a region, but empty
            break;
        }
        // A triangle has at most one span a row.
        int32_t top = rects.front().Top, bottom = top;
        for (const TRect& r : rects) {
            top = std::min(top, r.Top);
            bottom = std::max(bottom, r.Bottom);
        }
        std::vector<std::pair<int32_t, int32_t>> shapeRow(size_t(bottom - top), {0, 0});
        for (const TRect& r : rects)
            for (int32_t y = r.Top; y < r.Bottom; ++y)
                shapeRow[size_t(y - top)] = {r.Left, r.Right};
        std::vector<std::pair<int32_t, int32_t>> reach; // the spans reaching a row
        std::vector<TRect> row;
        const int32_t firstRow = top, lastRow = (9 * H) / 10 + bottom;
        for (int32_t y = firstRow; y < lastRow; ++y) {
            reach.clear();
            for (int32_t i = 0; i <= 9; ++i) {
                int32_t dy = y - (i * H) / 10 - top;
                if (dy >= 0 && dy < bottom - top && shapeRow[size_t(dy)].first < shapeRow[size_t(dy)].second)
                    reach.push_back(shapeRow[size_t(dy)]);
            }
            if (reach.empty())
                continue;
            std::sort(reach.begin(), reach.end());
            size_t n = 0;
            for (const auto& sp : reach) {
                if (n > 0 && sp.first <= reach[n - 1].second)
                    reach[n - 1].second = std::max(reach[n - 1].second, sp.second);
                else
                    reach[n++] = sp;
            }
            reach.resize(n);
            row.clear();
            for (int32_t j = 0; j <= 9; ++j)
                for (const auto& sp : reach)
                    row.push_back({sp.first + (j * W) / 10, y, sp.second + (j * W) / 10, y + 1});
            auto byLeft = [](const TRect& a, const TRect& b) { return a.Left < b.Left; };
            if (!std::is_sorted(row.begin(), row.end(), byLeft))
                std::sort(row.begin(), row.end(), byLeft);
            n = 0;
            for (const TRect& r : row) {
                if (n > 0 && r.Left <= row[n - 1].Right)
                    row[n - 1].Right = std::max(row[n - 1].Right, r.Right);
                else
                    row[n++] = r;
            }
            out->AddPiece(row.data(), n);
        }
        break;
    }
    case 31: BuildDissolveRegion(*out, RW, RH, W, H, 1, 0); break;
    case 32: BuildDissolveRegion(*out, RW, RH, W, H, 2, 0); break;
    case 33: BuildDissolveRegion(*out, RW, RH, W, H, 0, 1); break;
    case 34: BuildDissolveRegion(*out, RW, RH, W, H, 0, 2); break;
    case 35: BuildTileRegion(*out, W, H, m.P); break;
    default: return std::nullopt;
    }
    return out->Result();
}

} // namespace lf
