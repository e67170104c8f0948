// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/raster/ClipSweep.h"
#include "platform/raster/ClipSweepState.h"

#include "platform/raster/Bitmap.h"
#include "platform/raster/PixelKernels.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace lf::canvas {

using namespace kernels;
using namespace sweep;

namespace {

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
