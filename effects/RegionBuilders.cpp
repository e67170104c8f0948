#include "effects/RegionBuilders.h"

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
    // A column's kept tiles that touch or overlap down the column (each is
    // F deep, the steps F/2 apart) go in joined, as one rectangle for the
    // run, rather than one a step: near the strips nearly every tile is
    // kept, and a frame has thousands. Not across the diagonal: there a run
    // lies along a row, and a row of the dissolving band would hold dozens
    // of short spans, dearer to copy one by one than the tiles through one
    // masked select.
    std::vector<int32_t> runTop(size_t(std::max(n, 0)) + 1, -1), runEnd(runTop.size(), 0);
    // The runs that end in a step go to the builder together, into the
    // list it keeps from frame to frame (a list of the frame's own would
    // fault in fresh pages every frame).
    std::vector<TRect> ended;
    ended.reserve(size_t(std::max(n, 0)));
    auto tile = [&](int32_t i, int32_t top, int32_t bottom) {
        TRect r = kind == 1 ? TRect{w - x - i * f, top, w - x - i * f + f, bottom}
                            : TRect{x + (i - 1) * f, top, x + i * f, bottom};
        ended.push_back(transposed ? Across(r) : r);
    };
    auto flush = [&] {
        if (!ended.empty())
            sink.AddPiece(ended.data(), ended.size());
        ended.clear();
    };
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
        for (size_t t = 0; t < count; ++t) {
            const int32_t i = kept[t];
            if (transposed) {
                tile(i, s, s + f);
                continue;
            }
            if (runTop[size_t(i)] >= 0 && s <= runEnd[size_t(i)]) {
                runEnd[size_t(i)] = s + f;
                continue;
            }
            if (runTop[size_t(i)] >= 0)
                tile(i, runTop[size_t(i)], runEnd[size_t(i)]);
            runTop[size_t(i)] = s;
            runEnd[size_t(i)] = s + f;
        }
        flush();
    }
    for (int32_t i = 1; i <= n; ++i)
        if (runTop[size_t(i)] >= 0)
            tile(i, runTop[size_t(i)], runEnd[size_t(i)]);
    flush();
    // Each step's strip has the same extent along the row and overlaps the
    // next one, so together they are one rectangle from the first step to
    // the last step's end: the same pixels, without a stack of overlapping
    // strips on every row to sort and join when drawing.
    if (end > 0) {
        TRect strips = kind == 1 ? TRect{w - x, 0, w, end} : TRect{0, 0, x, end};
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

// The strips of one direction of a strip region, seen as rows: every strip
// is one band of 5 rows, and the bands of one parity (band B holds rows 5B
// to 5B + 5; the parity is B's) all have the same extent [Lo, Hi) along
// the row and run from the first band of that parity up to End.
struct TStripBands {
    int32_t Lo[2] = {0, 0}, Hi[2] = {0, 0}, End[2] = {0, 0};
};

// The bands of one direction's strips, or false when they do not have the
// shape above (then the caller intersects the general way).
bool BandsOf(const std::vector<TRect>& strips, TStripBands& out)
{
    out = {};
    for (const TRect& r : strips) {
        int32_t top = std::min(r.Top, r.Bottom), bottom = std::max(r.Top, r.Bottom);
        int32_t left = std::min(r.Left, r.Right), right = std::max(r.Left, r.Right);
        if (top < 0 || top % 5 != 0 || bottom != top + 5)
            return false;
        int32_t band = top / 5;
        int p = band % 2;
        if (band != (out.End[p] == 0 ? p : out.End[p] + 1))
            return false; // not the next band of its parity
        if (out.End[p] == 0) {
            out.Lo[p] = left;
            out.Hi[p] = right;
        } else if (out.Lo[p] != left || out.Hi[p] != right) {
            return false;
        }
        out.End[p] = band + 1;
    }
    return true;
}

// A few spans along a row, sorted and apart, none empty. A meet or a
// difference of sets of M and N spans has at most M + N - 1 or M + N; the
// sets here start from single spans and pairs, and stay within eight.
struct TSpans {
    static constexpr int Capacity = 8;
    std::pair<int32_t, int32_t> At[Capacity];
    int Count = 0;
    void Add(int32_t l, int32_t r)
    {
        if (l < r && Count < Capacity)
            At[Count++] = {l, r};
    }
    const std::pair<int32_t, int32_t>* begin() const { return At; }
    const std::pair<int32_t, int32_t>* end() const { return At + Count; }
};

TSpans Meet(const TSpans& a, const TSpans& b)
{
    TSpans out;
    for (const auto& [l1, r1] : a)
        for (const auto& [l2, r2] : b)
            out.Add(std::max(l1, l2), std::min(r1, r2));
    std::sort(out.At, out.At + out.Count);
    return out;
}

// The union of two spans (either may be empty).
TSpans Join(std::pair<int32_t, int32_t> a, std::pair<int32_t, int32_t> b)
{
    TSpans out;
    if (a.first >= a.second)
        a = b;
    else if (b.first < b.second) {
        if (b.first < a.first)
            std::swap(a, b);
        if (b.first <= a.second) {
            a.second = std::max(a.second, b.second);
        } else {
            out.Add(a.first, a.second);
            a = b;
        }
    }
    out.Add(a.first, a.second);
    return out;
}

TSpans Without(const TSpans& a, const TSpans& b)
{
    TSpans out;
    for (auto [l, r] : a) {
        for (const auto& [l2, r2] : b) {
            if (r2 <= l || l2 >= r)
                continue;
            out.Add(l, l2);
            l = std::max(l, r2);
        }
        out.Add(l, r);
    }
    return out;
}

bool Inside(int32_t l, int32_t r, const TSpans& spans)
{
    return std::any_of(spans.begin(), spans.end(), [&](const auto& sp) { return sp.first <= l && r <= sp.second; });
}

// The intersection of two strip regions, each given as its row bands and
// its column bands (the columns seen across the diagonal), made directly:
// intersecting the two lists when drawing would work through every band of
// both on every row. Down the rows, in stretches where nothing changes: a
// pixel is in a region when its row band covers it or its column band's
// strip reaches its row, so on a stretch each parity of column band has a
// set of spans (S0, S1) where both regions cover it. Where S0 and S1 agree
// the row is solid; elsewhere only the columns of one parity are covered,
// and those go in as column strips, each as tall as it can be. False, with
// Out left part made, once Out would hold more than Limit rectangles.
bool IntersectStrips(std::vector<TRect>& out, size_t limit, const TStripBands& rowsA, const TStripBands& columnsA,
                     const TStripBands& rowsB, const TStripBands& columnsB)
{
    const TStripBands* columns[] = {&columnsA, &columnsB};
    const TStripBands* rows[] = {&rowsA, &rowsB};
    int32_t bottom = 0;
    for (int side = 0; side < 2; ++side)
        for (int p = 0; p < 2; ++p) {
            bottom = std::max(bottom, 5 * rows[side]->End[p]);
            if (columns[side]->End[p] > 0)
                bottom = std::max(bottom, columns[side]->Hi[p]);
        }
    struct TOpen {
        int Parity;
        int32_t Left, Right, Top;
    };
    std::vector<TOpen> open;
    open.reserve(16);
    auto close = [&](const TOpen& c, int32_t end) {
        int32_t band = c.Left / 5;
        if (band % 2 != c.Parity)
            ++band;
        for (; 5 * band < c.Right; band += 2)
            out.push_back({std::max(5 * band, c.Left), c.Top, std::min(5 * band + 5, c.Right), end});
    };
    for (int32_t y = 0; y < bottom;) {
        int32_t next = std::min((y / 5 + 1) * 5, bottom);
        for (const TStripBands* c : columns)
            for (int p = 0; p < 2; ++p)
                for (int32_t edge : {c->Lo[p], c->Hi[p]})
                    if (edge > y && edge < next)
                        next = edge;
        const int32_t band = y / 5, p = band % 2;
        TSpans parity[2];
        for (int q = 0; q < 2; ++q) {
            TSpans both;
            both.Add(INT32_MIN, INT32_MAX);
            for (int side = 0; side < 2; ++side) {
                const TStripBands& r = *rows[side];
                const TStripBands& c = *columns[side];
                std::pair<int32_t, int32_t> byRow{0, 0}, byColumn{0, 0};
                if (band < r.End[p])
                    byRow = {r.Lo[p], r.Hi[p]};
                if (c.End[q] > 0 && y >= c.Lo[q] && y < c.Hi[q])
                    byColumn = {0, 5 * c.End[q]};
                both = Meet(both, Join(byRow, byColumn));
            }
            parity[q] = both;
        }
        for (const auto& [l, r] : Meet(parity[0], parity[1]))
            out.push_back({l, y, r, next});
        // A column strip goes on while its parity's columns stay covered
        // across it, solid rows included, so that it is cut only where it
        // must be; a new one starts where those columns need one.
        size_t kept = 0;
        for (const TOpen& o : open) {
            if (Inside(o.Left, o.Right, parity[o.Parity]))
                open[kept++] = o;
            else
                close(o, y);
        }
        open.resize(kept);
        for (int q = 0; q < 2; ++q)
            for (const auto& [l, r] : Without(parity[q], parity[1 - q])) {
                bool held = std::any_of(open.begin(), open.end(), [&, q = q](const TOpen& o) {
                    return o.Parity == q && o.Left <= l && r <= o.Right;
                });
                if (!held)
                    open.push_back({q, l, r, y});
            }
        if (out.size() > limit)
            return false;
        y = next;
    }
    for (const TOpen& o : open)
        close(o, bottom);
    return out.size() <= limit;
}

// The intersection of two strip regions into Out; false when their strips
// are not in bands of 5 or the list would pass Limit rectangles.
bool StripIntersection(std::vector<TRect>& out, size_t limit, int32_t x, int32_t y, int32_t w, int32_t h,
                       int32_t snap, int rowKindA, int columnKindA, int rowKindB, int columnKindB)
{
    TRecorder strips[4]; // rows and columns of the first region, then of the second
    StripRows({strips[0], false}, x, w, h, snap, rowKindA);
    StripRows({strips[1], false}, y, h, w, snap, columnKindA);
    StripRows({strips[2], false}, x, w, h, snap, rowKindB);
    StripRows({strips[3], false}, y, h, w, snap, columnKindB);
    TStripBands bands[4];
    for (int i = 0; i < 4; ++i)
        if (!BandsOf(strips[i].Rects, bands[i]))
            return false;
    return IntersectStrips(out, limit, bands[0], bands[1], bands[2], bands[3]);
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

bool BuildStripIntersection(TRegionBuilder& out, int32_t x, int32_t y, int32_t w, int32_t h, int32_t snap,
                            int rowKindA, int columnKindA, int rowKindB, int columnKindB)
{
    std::vector<TRect> rects;
    if (!StripIntersection(rects, SIZE_MAX, x, y, w, h, snap, rowKindA, columnKindA, rowKindB, columnKindB))
        return false;
    out.AddPiece(rects.data(), rects.size()); // a region, if an empty one
    return true;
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
    TRandomRun random;
    for (int32_t x = 0; x < w; x += d)
        for (int32_t y = 0; y < h; y += d)
            if (random(100) < p)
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
    if (effect == 26 && method == TRegionMethod::Fast) {
        // Where the strips of one region cross those of the other they
        // leave a chequer of 5 x 5 squares, each a rectangle of its own. A
        // rectangle costs about as much to sort and sweep as 64 pixels of a
        // row remade at every band, which is what drawing through the two
        // lists costs; past that, the two lists are kept.
        std::vector<TRect> rects = TRegion::TakeRectList();
        const size_t limit = size_t(int64_t(W) * H / (64 * 5));
        if (StripIntersection(rects, limit, 2 * RW, 2 * RH, W, H, S, 1, 1, 2, 2))
            return TRegion::Deferred(std::move(rects));
        TRegion::ReturnRectList(std::move(rects));
    }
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
        std::vector<TRect> shapeRow(size_t(bottom - top)); // Left and Right of each
        for (const TRect& r : rects)
            for (int32_t y = r.Top; y < r.Bottom; ++y)
                shapeRow[size_t(y - top)] = r;
        std::vector<TRect> reach, row; // the spans reaching a row; the row
        auto byLeft = [](const TRect& a, const TRect& b) { return a.Left < b.Left; };
        const int32_t firstRow = top, lastRow = (9 * H) / 10 + bottom;
        for (int32_t y = firstRow; y < lastRow; ++y) {
            reach.clear();
            for (int32_t i = 0; i <= 9; ++i) {
                int32_t dy = y - (i * H) / 10 - top;
                if (dy >= 0 && dy < bottom - top && shapeRow[size_t(dy)].Left < shapeRow[size_t(dy)].Right)
                    reach.push_back(shapeRow[size_t(dy)]);
            }
            if (reach.empty())
                continue;
            std::sort(reach.begin(), reach.end(), byLeft);
            reach.resize(JoinTouching(reach.data(), reach.size()));
            row.clear();
            for (int32_t j = 0; j <= 9; ++j)
                for (const TRect& sp : reach)
                    row.push_back({sp.Left + (j * W) / 10, y, sp.Right + (j * W) / 10, y + 1});
            if (!std::is_sorted(row.begin(), row.end(), byLeft))
                std::sort(row.begin(), row.end(), byLeft);
            out->AddPiece(row.data(), JoinTouching(row.data(), row.size()));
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
