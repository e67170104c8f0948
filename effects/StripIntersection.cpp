// SPDX-License-Identifier: GPL-3.0-or-later
#include "effects/StripIntersection.h"

#include "effects/RegionBuilders.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace lf {

namespace {

// The strips of one direction of a strip region, seen as rows: every strip
// is one band of StripDepth rows, and the bands of one parity (band B holds
// rows B * StripDepth up to (B + 1) * StripDepth; the parity is B's) all
// have the same extent [Lo, Hi) along the row and run from the first band
// of that parity up to End.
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
        if (top < 0 || top % StripDepth != 0 || bottom != top + StripDepth)
            return false;
        int32_t band = top / StripDepth;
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

// The two regions' bands: the rows and the columns of each.
struct TStripPair {
    const TStripBands* Rows[2];
    const TStripBands* Columns[2];
};

// The last row either region reaches.
int32_t PairBottom(const TStripPair& pair)
{
    int32_t bottom = 0;
    for (int side = 0; side < 2; ++side)
        for (int p = 0; p < 2; ++p) {
            bottom = std::max(bottom, StripDepth * pair.Rows[side]->End[p]);
            if (pair.Columns[side]->End[p] > 0)
                bottom = std::max(bottom, pair.Columns[side]->Hi[p]);
        }
    return bottom;
}

// The end of the stretch from row Y: the next row band, or the next row
// where a column band starts or ends, or Bottom.
int32_t StretchEnd(const TStripPair& pair, int32_t y, int32_t bottom)
{
    int32_t next = std::min((y / StripDepth + 1) * StripDepth, bottom);
    for (const TStripBands* c : pair.Columns)
        for (int p = 0; p < 2; ++p)
            for (int32_t edge : {c->Lo[p], c->Hi[p]})
                if (edge > y && edge < next)
                    next = edge;
    return next;
}

// On the stretch from row Y: the spans where both regions cover the
// columns of parity Q. A region covers a pixel when its row band does or
// its column band's strip reaches the row.
TSpans CoveredSpans(const TStripPair& pair, int32_t y, int q)
{
    const int32_t band = y / StripDepth, p = band % 2;
    TSpans both;
    both.Add(INT32_MIN, INT32_MAX);
    for (int side = 0; side < 2; ++side) {
        const TStripBands& r = *pair.Rows[side];
        const TStripBands& c = *pair.Columns[side];
        std::pair<int32_t, int32_t> byRow{0, 0}, byColumn{0, 0};
        if (band < r.End[p])
            byRow = {r.Lo[p], r.Hi[p]};
        if (c.End[q] > 0 && y >= c.Lo[q] && y < c.Hi[q])
            byColumn = {0, StripDepth * c.End[q]};
        both = Meet(both, Join(byRow, byColumn));
    }
    return both;
}

// The column strips being laid down the rows: each goes on while its
// parity's columns stay covered across it, solid rows included, so that it
// is cut only where it must be; a new one starts where those columns need
// one.
class TOpenColumns {
public:
    explicit TOpenColumns(std::vector<TRect>& out) : FOut(out) { FOpen.reserve(16); }

    // At row Y, with the spans Parity covers from there on.
    void Update(int32_t y, const TSpans (&parity)[2])
    {
        size_t kept = 0;
        for (const TOpen& o : FOpen) {
            if (Inside(o.Left, o.Right, parity[o.Parity]))
                FOpen[kept++] = o;
            else
                Close(o, y);
        }
        FOpen.resize(kept);
        for (int q = 0; q < 2; ++q)
            for (const auto& span : Without(parity[q], parity[1 - q])) {
                bool held = std::any_of(FOpen.begin(), FOpen.end(), [&](const TOpen& o) {
                    return o.Parity == q && o.Left <= span.first && span.second <= o.Right;
                });
                if (!held)
                    FOpen.push_back({q, span.first, span.second, y});
            }
    }

    // Every strip still open ends at Bottom.
    void CloseAll(int32_t bottom)
    {
        for (const TOpen& o : FOpen)
            Close(o, bottom);
        FOpen.clear();
    }

private:
    struct TOpen {
        int Parity;
        int32_t Left, Right, Top;
    };
    // The columns of O's parity in [Left, Right), from its top to End.
    void Close(const TOpen& o, int32_t end)
    {
        int32_t band = o.Left / StripDepth;
        if (band % 2 != o.Parity)
            ++band;
        for (; StripDepth * band < o.Right; band += 2)
            FOut.push_back(
                {std::max(StripDepth * band, o.Left), o.Top, std::min(StripDepth * (band + 1), o.Right), end});
    }

    std::vector<TRect>& FOut;
    std::vector<TOpen> FOpen;
};

// The intersection of two strip regions, each given as its row bands and
// its column bands (the columns seen across the diagonal), made directly:
// intersecting the two lists when drawing would work through every band of
// both on every row. Down the rows, in stretches where nothing changes, on
// each of which each parity of column band has a set of spans (S0, S1)
// where both regions cover it. Where S0 and S1 agree the row is solid;
// elsewhere only the columns of one parity are covered, and those go in as
// column strips, each as tall as it can be. False, with Out left part
// made, once Out would hold more than Limit rectangles.
bool IntersectStrips(std::vector<TRect>& out, size_t limit, const TStripPair& pair)
{
    const int32_t bottom = PairBottom(pair);
    TOpenColumns columns(out);
    for (int32_t y = 0; y < bottom;) {
        const int32_t next = StretchEnd(pair, y, bottom);
        const TSpans parity[2] = {CoveredSpans(pair, y, 0), CoveredSpans(pair, y, 1)};
        for (const auto& [l, r] : Meet(parity[0], parity[1]))
            out.push_back({l, y, r, next});
        columns.Update(y, parity);
        if (out.size() > limit)
            return false;
        y = next;
    }
    columns.CloseAll(bottom);
    return out.size() <= limit;
}

} // namespace

bool IntersectStripLists(std::vector<TRect>& out, size_t limit, const std::vector<TRect>& rowsA,
                         const std::vector<TRect>& columnsA, const std::vector<TRect>& rowsB,
                         const std::vector<TRect>& columnsB)
{
    const std::vector<TRect>* strips[] = {&rowsA, &columnsA, &rowsB, &columnsB};
    TStripBands bands[4];
    for (int i = 0; i < 4; ++i)
        if (!BandsOf(*strips[i], bands[i]))
            return false;
    return IntersectStrips(out, limit, {{&bands[0], &bands[2]}, {&bands[1], &bands[3]}});
}

} // namespace lf
