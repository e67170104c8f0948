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
            bottom = std::max(bottom, StripDepth * rows[side]->End[p]);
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
        int32_t band = c.Left / StripDepth;
        if (band % 2 != c.Parity)
            ++band;
        for (; StripDepth * band < c.Right; band += 2)
            out.push_back(
                {std::max(StripDepth * band, c.Left), c.Top, std::min(StripDepth * (band + 1), c.Right), end});
    };
    for (int32_t y = 0; y < bottom;) {
        int32_t next = std::min((y / StripDepth + 1) * StripDepth, bottom);
        for (const TStripBands* c : columns)
            for (int p = 0; p < 2; ++p)
                for (int32_t edge : {c->Lo[p], c->Hi[p]})
                    if (edge > y && edge < next)
                        next = edge;
        const int32_t band = y / StripDepth, p = band % 2;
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
                    byColumn = {0, StripDepth * c.End[q]};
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
            for (const auto& span : Without(parity[q], parity[1 - q])) {
                bool held = std::any_of(open.begin(), open.end(), [&](const TOpen& o) {
                    return o.Parity == q && o.Left <= span.first && span.second <= o.Right;
                });
                if (!held)
                    open.push_back({q, span.first, span.second, y});
            }
        if (out.size() > limit)
            return false;
        y = next;
    }
    for (const TOpen& o : open)
        close(o, bottom);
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
    return IntersectStrips(out, limit, bands[0], bands[1], bands[2], bands[3]);
}

} // namespace lf
