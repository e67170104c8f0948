// SPDX-License-Identifier: GPL-3.0-or-later
// The copy of a clipped sweep's rows: through the mask, by runs or by one
// masked select, and but for what is revealed.
#include "platform/raster/ClipSweepState.h"

#include "platform/raster/Bitmap.h"
#include "platform/raster/PixelKernels.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace lf::canvas::sweep {

using namespace kernels;

// After a change of the mask: the stretch that holds its set bytes, and
// whether they are copied as runs (found here) or by one select.
void FindRuns(TSweepState& st)
{
    if (st.Covered == 0 || st.RunsValid)
        return;
    const uint8_t* mask = st.Mask;
    std::vector<TSpan>& runs = st.S.RowRuns;
    st.SelectLeft = FirstSet(mask, st.Lo, st.Hi);
    st.SelectRight = LastSet(mask, st.SelectLeft, st.Hi) + 1;
    runs.clear();
    st.UseSpans = st.Runs <= SweepSpansAlways ||
                  (st.Runs <= SweepMaxSpans && 3 * st.Covered < int64_t(st.SelectRight - st.SelectLeft));
    if (st.UseSpans)
        for (int32_t x = st.SelectLeft; x < st.SelectRight;) {
            x = FirstSet(mask, x, st.SelectRight);
            int32_t l = x;
            x = FirstClear(mask, x, st.SelectRight);
            runs.push_back({l, x});
        }
    st.RunsValid = true;
}

// The mask's pixels of row Y in [A, B): as runs when it has few, else by
// one masked select over the stretch that holds them.
static void CopyMasked(const TSweepState& st, int32_t y, uint32_t* d, const uint32_t* s, int32_t a, int32_t b)
{
    a = std::max(a, st.SelectLeft);
    b = std::min(b, st.SelectRight);
    if (st.Covered == 0 || a >= b)
        return;
    if (b - a <= PrefetchStretch && y + 1 < st.H) {
        // A short stretch a row (tiles beside a strip) is too short for the
        // processor to see the stream and fetch ahead: ask for the next
        // row's lines, which the next row mostly uses.
        const TRect& area = st.Area;
        uint32_t* dn = st.Target.ScanLine(area.Top + y + 1) + area.Left;
        const uint32_t* sn = st.Source.ScanLine(area.Top + y + 1 + st.OY) + (area.Left + st.OX);
        for (int32_t x = a; x < b; x += 16) {
            __builtin_prefetch(dn + x, 1);
            __builtin_prefetch(sn + x, 0);
        }
    }
    if (!st.UseSpans) {
        MaskedSelect(d + a, s + a, st.Mask + a, size_t(b - a));
        return;
    }
    for (const TSpan& sp : st.S.RowRuns) {
        int32_t l = std::max(sp.Left, a), r = std::min(sp.Right, b);
        if (l < r)
            CopyPixels(d + l, s + l, size_t(r - l));
    }
}

// Row Y: each pixel once, the row spans whole and the mask in the gaps.
void CopyRow(TSweepState& st, int32_t y, const TSpan* spans, size_t count)
{
    const TRect& area = st.Area;
    uint32_t* d = st.Target.ScanLine(area.Top + y) + area.Left;
    const uint32_t* s = st.Source.ScanLine(area.Top + y + st.OY) + (area.Left + st.OX);
    if (st.Covered == st.W) {
        CopyPixels(d, s, size_t(st.W));
        return;
    }
    FindRuns(st);
    int32_t at = 0;
    for (const TSpan* sp = spans; sp != spans + count; ++sp) {
        CopyMasked(st, y, d, s, at, sp->Left);
        CopyPixels(d + sp->Left, s + sp->Left, size_t(sp->Right - sp->Left));
        at = sp->Right;
    }
    CopyMasked(st, y, d, s, at, st.W);
}

// The runs of the row before (OpenRuns, rows OpenTop to OpenBottom) as
// rectangles, ended.
void CloseRuns(TSweepState& st)
{
    for (const TSpan& r : st.S.OpenRuns)
        st.Drawn->push_back({r.Left, st.OpenTop, r.Right, st.OpenBottom});
    st.S.OpenRuns.clear();
}

// Row Y's pixels that are not revealed yet, copied and marked: the row's
// cover (its spans and the mask) less the revealed ones, copied run by
// run. A row of spans alone is worked span by span. The runs go on the
// rectangles of the rows above when they are the same, else start new
// ones.
void RevealRow(TSweepState& st, int32_t y, const TSpan* spans, size_t count)
{
    const TRect& area = st.Area;
    const int32_t row = area.Top + y;
    uint8_t* fresh = st.S.Fresh.data();
    const size_t width = size_t(st.Target.Width());
    uint8_t* revealed = st.Revealed + size_t(row) * width + size_t(area.Left);
    // After the pixels, a byte a row: set once all of the row is revealed.
    uint8_t& whole = st.Revealed[size_t(st.Target.Height()) * width + size_t(row)];
    const bool across = area.Left == 0 && st.W == int32_t(width);
    uint32_t* d = st.Target.ScanLine(row) + area.Left;
    const uint32_t* s = st.Source.ScanLine(row + st.OY) + (area.Left + st.OX);
    std::vector<TSpan>& runs = st.S.Runs;
    runs.clear();
    auto copyRuns = [&](int32_t lo, int32_t hi) {
        for (int32_t x = FirstSet(fresh, lo, hi); x < hi; x = FirstSet(fresh, x, hi)) {
            const int32_t l = x;
            x = FirstClear(fresh, x, hi);
            CopyPixels(d + l, s + l, size_t(x - l));
            runs.push_back({area.Left + l, area.Left + x});
        }
    };
    if (whole) {
        // Nothing is left to draw here.
    } else if (st.Covered == 0) {
        for (const TSpan* sp = spans; sp != spans + count; ++sp) {
            const TRevealed r = TakeUnrevealed(fresh, nullptr, revealed, sp->Left, sp->Right);
            if (r.Any)
                copyRuns(sp->Left, sp->Right);
            if (r.All && across && sp->Left == 0 && sp->Right == st.W)
                whole = 1;
        }
    } else {
        int32_t lo = st.Lo, hi = st.Hi;
        if (count > 0) {
            lo = std::min(lo, spans[0].Left);
            hi = std::max(hi, spans[count - 1].Right);
        }
        // The cover: the mask (clear outside [Lo, Hi)) with the spans set,
        // or the mask itself when there are none.
        const uint8_t* cover = st.Mask;
        if (count > 0) {
            uint8_t* both = st.S.Cover8.data();
            std::memcpy(both + lo, st.Mask + lo, size_t(hi - lo));
            for (const TSpan* sp = spans; sp != spans + count; ++sp)
                std::memset(both + sp->Left, 0xFF, size_t(sp->Right - sp->Left));
            cover = both;
        }
        const TRevealed r = TakeUnrevealed(fresh, cover, revealed, lo, hi);
        if (r.Any)
            copyRuns(lo, hi);
        if (r.All && across && lo == 0 && hi == st.W)
            whole = 1;
    }
    std::vector<TSpan>& open = st.S.OpenRuns;
    bool same = row == st.OpenBottom && runs.size() == open.size();
    for (size_t i = 0; same && i < runs.size(); ++i)
        same = runs[i].Left == open[i].Left && runs[i].Right == open[i].Right;
    if (same) {
        st.OpenBottom = row + 1;
        return;
    }
    CloseRuns(st);
    open.swap(runs);
    st.OpenTop = row;
    st.OpenBottom = row + 1;
}

} // namespace lf::canvas::sweep
