// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/raster/ClipSweep.h"

#include "platform/raster/Bitmap.h"
#include "platform/raster/PixelKernels.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace lf::canvas {

using namespace kernels;

namespace {

// A swept row is copied as spans only when they are this few, or when they
// are up to SweepMaxSpans and cover under a third of the stretch that holds
// them: many short copies cost more than one select over a dense stretch,
// and a select over a sparse one mostly rewrites what it leaves alone.
constexpr int64_t SweepSpansAlways = 2, SweepMaxSpans = 32;
// Stretches of a swept row up to this wide fetch the next row's ahead.
constexpr int32_t PrefetchStretch = 1024;
// See IsWide.
constexpr int64_t SpanWidth = 256;

// The columns [Lo, Hi) of a row where the mask may have changed.
struct TDirty {
    int32_t Lo, Hi;
};

// One sweep: the area (rows and columns counted from its top-left), the
// lists' rows, and the mask row with what is known of it.
struct TSweepState {
    TSweepState(TBitmap& target, const TBitmap& source, const TRect& area, int32_t ox, int32_t oy, size_t lists,
                TClipSweep::TScratch& scratch)
        : Target(target), Source(source), Area(area), OX(ox), OY(oy), W(area.Width()), H(area.Height()), K(lists),
          S(scratch)
    {}
    TBitmap& Target;
    const TBitmap& Source;
    const TRect Area;
    const int32_t OX, OY, W, H;
    const size_t K; // lists
    TClipSweep::TScratch& S;

    // A list's banded part covers, on a row, the boxes of the band that
    // holds the row: redone when the sweep enters another band.
    std::vector<std::vector<TRect>> WideBoxes;
    std::vector<size_t> WideAt, WideShown;
    std::vector<const uint8_t*> Banded; // null for a list with no banded part
    bool AnyWide = false;
    // With one list and nothing banded the mask is that list's covered
    // columns, made straight from its counts (Direct); else each list keeps
    // its own row of them, redone where its counts change, and the mask is
    // made from those rows and the banded ones, byte by byte.
    bool Direct = false;
    std::vector<const uint32_t*> Counts;
    std::vector<const uint8_t*> Narrow;
    std::vector<int32_t> ChangedLo, ChangedHi;

    // The mask row, with clear bytes before and after it for Stats.
    uint8_t* Mask = nullptr;
    int64_t Covered = 0, Runs = 0;
    // Every set mask byte lies in [Lo, Hi): widened by each change, narrowed
    // to nothing when the row is clear. [SelectLeft, SelectRight) is from
    // the first set byte to the last; RowRuns holds the runs when UseSpans.
    int32_t Lo = 0, Hi = 0, SelectLeft = 0, SelectRight = 0;
    bool RunsValid = false, UseSpans = false;

    // Copying but for what is revealed (CopyUnrevealed): the target's mask,
    // and the rectangles written, with the runs of the rows above them.
    uint8_t* Revealed = nullptr;
    std::vector<TRect>* Drawn = nullptr;
    int32_t OpenTop = 0, OpenBottom = -1;
};

// A rectangle cut to the area, in the area's coordinates; false when
// nothing is left.
bool Local(const TSweepState& st, const TRect& r, TRect& out)
{
    const TRect& area = st.Area;
    out.Left = std::max(std::min(r.Left, r.Right), area.Left) - area.Left;
    out.Right = std::min(std::max(r.Left, r.Right), area.Right) - area.Left;
    out.Top = std::max(std::min(r.Top, r.Bottom), area.Top) - area.Top;
    out.Bottom = std::min(std::max(r.Top, r.Bottom), area.Bottom) - area.Top;
    return out.Left < out.Right && out.Top < out.Bottom;
}

// Edge events by row (counting sort): +1 at a narrow rectangle's top row,
// -1 at its bottom row, over its columns, per list. With one list the wide
// rectangles are sorted by row likewise, as row spans (with several the
// caller bands them). Both sorted in the same two passes.
void SortByRow(TSweepState& st, const std::vector<std::vector<TRect>>& layers)
{
    TClipSweep::TScratch& sc = st.S;
    const int32_t h = st.H;
    const bool rowsApart = st.K == 1;
    // Every rectangle cut to the area, as an edge-event pair (Swept) or as
    // row spans (Rows, with one list).
    auto each = [&](auto&& swept, auto&& rows) {
        for (size_t l = 0; l < st.K; ++l)
            for (const TRect& r : layers[l]) {
                TRect c;
                if (!Local(st, r, c))
                    continue;
                if (IsWide(r)) {
                    if (rowsApart)
                        rows(c);
                    continue;
                }
                swept(c, uint32_t(l));
            }
    };
    std::vector<uint32_t>& start = sc.Start;
    std::vector<uint32_t>& rowStart = sc.RowStart;
    start.assign(size_t(h) + 2, 0);
    rowStart.assign(size_t(h) + 2, 0);
    each(
        [&](const TRect& c, uint32_t) {
            ++start[size_t(c.Top) + 1];
            if (c.Bottom < h)
                ++start[size_t(c.Bottom) + 1];
        },
        [&](const TRect& c) {
            for (int32_t y = c.Top; y < c.Bottom; ++y)
                ++rowStart[size_t(y) + 1];
        });
    for (size_t i = 1; i < start.size(); ++i) {
        start[i] += start[i - 1];
        rowStart[i] += rowStart[i - 1];
    }
    std::vector<TClipSweep::TEvent>& events = sc.Events;
    events.resize(start[size_t(h)]);
    std::vector<TSpan>& rowSpans = sc.Spans;
    rowSpans.resize(rowStart[size_t(h)]);
    std::vector<uint32_t>& fill = sc.Fill;
    std::vector<uint32_t>& rowFill = sc.RowFill;
    fill.assign(start.begin(), start.end() - 1);
    rowFill.assign(rowStart.begin(), rowStart.end() - 1);
    each(
        [&](const TRect& c, uint32_t l) {
            events[fill[size_t(c.Top)]++] = {c.Left, c.Right, l, +1};
            if (c.Bottom < h)
                events[fill[size_t(c.Bottom)]++] = {c.Left, c.Right, l, -1};
        },
        [&](const TRect& c) {
            for (int32_t y = c.Top; y < c.Bottom; ++y)
                rowSpans[rowFill[size_t(y)]++] = {c.Left, c.Right};
        });
}

// The lists' rows, all clear: banded, counted, narrow, and the mask.
void SetUpRows(TSweepState& st, const std::vector<const TRegion*>& wideParts)
{
    TClipSweep::TScratch& sc = st.S;
    const size_t k = st.K, w = size_t(st.W);
    st.WideBoxes.assign(k, {});
    st.WideAt.assign(k, 0);
    st.WideShown.assign(k, SIZE_MAX);
    sc.WideRow.assign(k * w, 0);
    st.Banded.assign(k, nullptr);
    for (size_t l = 0; l < k && l < wideParts.size(); ++l)
        if (wideParts[l]) {
            st.WideBoxes[l] = wideParts[l]->Rects();
            st.Banded[l] = sc.WideRow.data() + l * w;
            st.AnyWide = true;
        }
    sc.Cover.assign(k * w, 0);
    st.Counts.resize(k);
    for (size_t l = 0; l < k; ++l)
        st.Counts[l] = sc.Cover.data() + l * w;
    st.Direct = k == 1 && !st.Banded[0];
    sc.Narrow.assign(st.Direct ? 0 : k * w, 0);
    st.Narrow.assign(k, nullptr);
    for (size_t l = 0; !st.Direct && l < k; ++l)
        st.Narrow[l] = sc.Narrow.data() + l * w;
    st.ChangedLo.assign(k, st.W);
    st.ChangedHi.assign(k, 0);
    sc.Mask.assign(w + 32, 0);
    st.Mask = sc.Mask.data() + 16;
    sc.RowRuns.clear();
    st.Lo = st.W;
    st.Hi = 0;
}

// Row Y's banded rows, redone for every list whose band changes there
// (which dirties the whole row).
void EnterWideBands(TSweepState& st, int32_t y, TDirty& dirty)
{
    if (!st.AnyWide)
        return;
    const TRect& area = st.Area;
    const int32_t row = area.Top + y;
    for (size_t l = 0; l < st.K; ++l) {
        const auto& boxes = st.WideBoxes[l];
        size_t& at = st.WideAt[l];
        while (at < boxes.size() && boxes[at].Bottom <= row)
            ++at;
        size_t band = at < boxes.size() && boxes[at].Top <= row ? at : SIZE_MAX;
        if (band == st.WideShown[l])
            continue;
        st.WideShown[l] = band;
        uint8_t* wr = st.S.WideRow.data() + l * size_t(st.W);
        std::memset(wr, 0, size_t(st.W));
        for (size_t i = at; band != SIZE_MAX && i < boxes.size() && boxes[i].Top == boxes[band].Top; ++i) {
            int32_t x1 = std::max(boxes[i].Left, area.Left) - area.Left;
            int32_t x2 = std::min(boxes[i].Right, area.Right) - area.Left;
            if (x1 < x2)
                std::memset(wr + x1, 0xFF, size_t(x2 - x1));
        }
        dirty = {0, st.W};
    }
}

// The edges on row Y: their columns' counts, and the narrow rows of the
// lists whose counts changed.
void ApplyEdges(TSweepState& st, int32_t y, TDirty& dirty)
{
    TClipSweep::TScratch& sc = st.S;
    const int32_t w = st.W;
    for (uint32_t e = sc.Start[size_t(y)]; e < sc.Start[size_t(y) + 1]; ++e) {
        const TClipSweep::TEvent& ev = sc.Events[e];
        uint32_t* c = sc.Cover.data() + size_t(ev.Layer) * size_t(w);
        AddToCounts(c + ev.Left, size_t(ev.Right - ev.Left), uint32_t(ev.Delta));
        dirty.Lo = std::min(dirty.Lo, ev.Left);
        dirty.Hi = std::max(dirty.Hi, ev.Right);
        if (!st.Direct) {
            st.ChangedLo[ev.Layer] = std::min(st.ChangedLo[ev.Layer], ev.Left);
            st.ChangedHi[ev.Layer] = std::max(st.ChangedHi[ev.Layer], ev.Right);
        }
    }
    for (size_t l = 0; !st.Direct && l < st.K; ++l)
        if (st.ChangedLo[l] < st.ChangedHi[l]) {
            CoveredOf(st.Counts[l], sc.Narrow.data() + l * size_t(w), st.ChangedLo[l] & ~15,
                      std::min((st.ChangedHi[l] + 15) & ~15, w));
            st.ChangedLo[l] = w;
            st.ChangedHi[l] = 0;
        }
}

// The mask where it may have changed, with its counts of runs and of
// covered pixels kept up to date.
void UpdateMask(TSweepState& st, TDirty dirty)
{
    if (dirty.Lo >= dirty.Hi)
        return;
    const int32_t w = st.W;
    // The mask changes only in [Lo, Hi), so run starts can change only
    // there and just right of it. Both widened to whole blocks of 16, which
    // the vector loops take without a byte-by-byte tail.
    dirty.Lo &= ~15;
    dirty.Hi = std::min((dirty.Hi + 15) & ~15, w);
    const int32_t statsHi = std::min(dirty.Hi + 16, w);
    const bool whole = dirty.Lo == 0 && dirty.Hi == w;
    TRowStats before = whole ? TRowStats{st.Runs, st.Covered} : Stats(st.Mask, dirty.Lo, statsHi);
    if (st.Direct)
        CoveredOf(st.Counts[0], st.Mask, dirty.Lo, dirty.Hi);
    else
        MaskOf(st.Narrow.data(), st.Banded.data(), st.K, st.Mask, dirty.Lo, dirty.Hi);
    TRowStats after = Stats(st.Mask, dirty.Lo, statsHi);
    st.Runs += after.Starts - before.Starts;
    st.Covered += after.Covered - before.Covered;
    st.Lo = std::min(st.Lo, dirty.Lo);
    st.Hi = std::max(st.Hi, dirty.Hi);
    st.RunsValid = false;
    if (st.Covered == 0) {
        st.Lo = w;
        st.Hi = 0;
    }
}

// Row Y's spans, sorted and apart. A builder's row mostly comes so and is
// used as it is; else it is sorted and joined, which the next row reuses
// when its list is the same.
const TSpan* RowSpans(TSweepState& st, int32_t y, size_t& count)
{
    TClipSweep::TScratch& sc = st.S;
    const TSpan* rowFirst = sc.Spans.data() + sc.RowStart[size_t(y)];
    const size_t rowCount = sc.RowStart[size_t(y) + 1] - sc.RowStart[size_t(y)];
    bool ordered = true;
    for (size_t i = 1; ordered && i < rowCount; ++i)
        ordered = rowFirst[i].Left > rowFirst[i - 1].Right;
    count = rowCount;
    if (ordered)
        return rowFirst;
    std::vector<TSpan>& merged = sc.Merged;
    const size_t aboveCount = y > 0 ? sc.RowStart[size_t(y)] - sc.RowStart[size_t(y) - 1] : 0;
    const TSpan* above = rowFirst - aboveCount;
    // The same list above was out of order too, so Merged holds it.
    bool same = aboveCount == rowCount;
    for (size_t i = 0; same && i < rowCount; ++i)
        same = above[i].Left == rowFirst[i].Left && above[i].Right == rowFirst[i].Right;
    if (!same) {
        merged.assign(rowFirst, rowFirst + rowCount);
        // Insertion sort: the lists are short and mostly in order.
        for (size_t i = 1; i < merged.size(); ++i)
            for (size_t j = i; j > 0 && merged[j].Left < merged[j - 1].Left; --j)
                std::swap(merged[j], merged[j - 1]);
        merged.resize(JoinTouching(merged.data(), merged.size()));
    }
    count = merged.size();
    return merged.data();
}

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
void CopyMasked(const TSweepState& st, int32_t y, uint32_t* d, const uint32_t* s, int32_t a, int32_t b)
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

} // namespace

bool IsWide(const TRect& r)
{
    int64_t w = std::abs(int64_t(r.Right) - r.Left);
    return w > std::abs(int64_t(r.Bottom) - r.Top) || w >= SpanWidth;
}

void TClipSweep::Sweep(TBitmap& target, const TRect& area0, const TBitmap& source, int32_t ox, int32_t oy,
                       const std::vector<std::vector<TRect>>& layers, const std::vector<const TRegion*>& wideParts,
                       uint8_t* revealed, std::vector<TRect>* drawn)
{
    const TRect area =
        CutToSource(ClampTo(area0, target.Width(), target.Height()), source.Width(), source.Height(), ox, oy);
    if (area.Empty())
        return;
    TSweepState st(target, source, area, ox, oy, layers.size(), FScratch);
    SortByRow(st, layers);
    SetUpRows(st, wideParts);
    st.Revealed = revealed;
    st.Drawn = drawn;
    if (revealed) {
        FScratch.Fresh.resize(size_t(st.W));
        FScratch.Cover8.resize(size_t(st.W));
    }
    for (int32_t y = 0; y < st.H; ++y) {
        TDirty dirty{st.W, 0};
        EnterWideBands(st, y, dirty);
        ApplyEdges(st, y, dirty);
        UpdateMask(st, dirty);
        size_t count = 0;
        const TSpan* spans = RowSpans(st, y, count);
        if (st.Covered == 0 && count == 0)
            continue;
        if (revealed)
            RevealRow(st, y, spans, count);
        else
            CopyRow(st, y, spans, count);
    }
    if (revealed)
        CloseRuns(st);
}

void TClipSweep::CopyThrough(TBitmap& target, const TRect& area, const TBitmap& source, int32_t ox, int32_t oy,
                             const TRegion& clip)
{
    CopyThrough(target, area, source, ox, oy, clip, nullptr, nullptr);
}

void TClipSweep::CopyUnrevealed(TBitmap& target, const TRect& area, const TBitmap& source, const TRegion& clip,
                                uint8_t* revealed, std::vector<TRect>& drawn)
{
    if (clip.IsDeferred()) {
        CopyThrough(target, area, source, 0, 0, clip, revealed, &drawn);
        return;
    }
    // Bands are rectangles apart: one list of them.
    CopyThrough(target, area, source, 0, 0, TRegion::Deferred(clip.Rects()), revealed, &drawn);
}

void TClipSweep::CopyThrough(TBitmap& target, const TRect& area, const TBitmap& source, int32_t ox, int32_t oy,
                             const TRegion& clip, uint8_t* revealed, std::vector<TRect>* drawn)
{
    const auto& layers = clip.Layers();
    if (layers.size() == 1) {
        // One list: its wide rectangles as row spans, its narrow ones swept,
        // in one pass down the rows.
        Sweep(target, area, source, ox, oy, layers, {}, revealed, drawn);
        return;
    }
    // An intersection of lists: one sweep, each list's wide part banded and
    // laid over its row, its narrow part swept.
    std::vector<TRegion> wide;
    wide.reserve(layers.size());
    std::vector<const TRegion*> wideParts;
    std::vector<TRect>& w = FScratch.Wide;
    for (const auto& list : layers) {
        w.clear();
        for (const TRect& r : list)
            if (IsWide(r))
                w.push_back(r);
        wide.push_back(TRegion::FromRects(w));
        wideParts.push_back(&wide.back());
    }
    Sweep(target, area, source, ox, oy, layers, wideParts, revealed, drawn);
}

void TClipSweep::CopyUnion(TBitmap& target, const TRect& area0, const TBitmap& source, const std::vector<TRect>& rects)
{
    const TRect area =
        CutToSource(ClampTo(area0, target.Width(), target.Height()), source.Width(), source.Height(), 0, 0);
    if (area.Empty())
        return;
    const int32_t h = area.Height();
    // Every rectangle's spans, sorted by row (counting sort).
    std::vector<uint32_t>& start = FScratch.Start;
    start.assign(size_t(h) + 2, 0);
    auto visit = [&](auto&& f) {
        for (const TRect& r : rects) {
            TRect c = Intersection({std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
                                    std::max(r.Top, r.Bottom)},
                                   area);
            if (!c.Empty())
                f(c);
        }
    };
    visit([&](const TRect& c) {
        for (int32_t y = c.Top; y < c.Bottom; ++y)
            ++start[size_t(y - area.Top) + 1];
    });
    for (size_t i = 1; i < start.size(); ++i)
        start[i] += start[i - 1];
    std::vector<TSpan>& spans = FScratch.Spans;
    spans.resize(start[size_t(h)]);
    std::vector<uint32_t>& fill = FScratch.Fill;
    fill.assign(start.begin(), start.end() - 1);
    visit([&](const TRect& c) {
        for (int32_t y = c.Top; y < c.Bottom; ++y)
            spans[fill[size_t(y - area.Top)]++] = {c.Left, c.Right};
    });
    for (int32_t y = 0; y < h; ++y) {
        TSpan* first = spans.data() + start[size_t(y)];
        TSpan* last = spans.data() + start[size_t(y) + 1];
        if (first == last)
            continue;
        std::sort(first, last, [](const TSpan& a, const TSpan& b) { return a.Left < b.Left; });
        uint32_t* d = target.ScanLine(area.Top + y);
        const uint32_t* s = source.ScanLine(area.Top + y);
        // Overlapping and touching spans are copied as one.
        last = first + JoinTouching(first, size_t(last - first));
        for (const TSpan* sp = first; sp != last; ++sp)
            std::memcpy(d + sp->Left, s + sp->Left, size_t(sp->Right - sp->Left) * 4);
    }
}

} // namespace lf::canvas
