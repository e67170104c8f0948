/*
 * Draws into a bitmap's pixels by picking, for each operation, the copy loop that suits the clip.
 * Draw, StretchBlt and CopyUnion take the canvas lock, cut their area to both bitmaps, copy source
 * rows straight into scan lines and end by reporting the bounds through Changed. A banded clip is
 * walked by ForEachBand, which hands rows and spans to a callback. A deferred clip is still a set
 * of rectangle lists: wide rectangles of a single list go through CopyRowSpans, while narrow ones
 * and intersections of lists go through the row sweep of CopyThroughLayers. The private helpers
 * take no lock and rely on their caller to hold it, as they share the scratch buffers and the
 * clip.
 */
#include "platform/Canvas.h"

#include "platform/Bitmap.h"
#include "platform/IntMath.h"

#include <pixman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lf {

namespace {

// Bands whose spans are at least this many and on average narrower than
// MaskSpanWidth pixels are copied as one masked select over the band.
constexpr size_t MaskMinSpans = 8;
constexpr int64_t MaskSpanWidth = 32;

// Rectangles that do not meet give an inverted result rather than a zero one, so callers must test
// it with IsEmpty before they use its width or height.
TRect Cut(TRect a, const TRect& b)
{
    a.Left = std::max(a.Left, b.Left);
    a.Top = std::max(a.Top, b.Top);
    a.Right = std::min(a.Right, b.Right);
    a.Bottom = std::min(a.Bottom, b.Bottom);
    return a;
}

bool IsEmpty(const TRect& r) { return r.Left >= r.Right || r.Top >= r.Bottom; }

// Dst[i] := Src[i] where Mask[i] is all ones, else keeps Dst[i].
void MaskedSelect(uint32_t* dst, const uint32_t* src, const uint32_t* mask, size_t count)
{
    // Loads and stores are the unaligned kind, as callers pass pointers to any column. With a
    // count of 10 the vector loop handles 8 pixels and the plain loop the last 2; without SSE2 the
    // plain loop does them all.
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4) {
        __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + i));
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        d = _mm_or_si128(_mm_and_si128(m, s), _mm_andnot_si128(m, d));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), d);
    }
#endif
    for (; i < count; ++i)
        dst[i] = (src[i] & mask[i]) | (dst[i] & ~mask[i]);
}

// How many runs of set mask words start at x in [A, B), and how many words
// in [A, B) are set.
int64_t RunStarts(const uint32_t* mask, int32_t a, int32_t b)
{
    int64_t n = 0;
    // The word left of the range is read too, so that a run which began before A is not counted as
    // a start. For mask 1 1 0 1 with A = 1 and B = 4 only the last word starts a run, giving 1.
    uint32_t left = a > 0 ? mask[a - 1] : 0u;
    for (int32_t x = a; x < b; ++x) {
        n += (mask[x] & ~left) & 1u;
        left = mask[x];
    }
    return n;
}

int64_t Covered(const uint32_t* mask, int32_t a, int32_t b)
{
    int64_t n = 0;
    for (int32_t x = a; x < b; ++x)
        n += mask[x] & 1u;
    return n;
}

// The first x in [A, B) whose mask word is set, or B.
int32_t SkipClear(const uint32_t* mask, int32_t a, int32_t b)
{
    // Clear words are passed four at a time. The bound keeps the reads inside the range, and the
    // second loop finds the exact word within a group of four or in the remainder.
    while (a + 4 <= b && !(mask[a] | mask[a + 1] | mask[a + 2] | mask[a + 3]))
        a += 4;
    while (a < b && !mask[a])
        ++a;
    return a;
}

// The mask of a row covered in both of two lists, from each list's swept
// counts (C0, C1) and banded part (W0, W1), with its runs and covered words.
void TwoListMask(const uint32_t* c0, const uint32_t* c1, const uint8_t* w0, const uint8_t* w1, uint32_t* mask,
                 int32_t w, int64_t& runs, int64_t& covered)
{
    int32_t x = 0;
    uint32_t left = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi32(-1);
    __m128i prev = zero, runSum = zero, coverSum = zero;
    // Widens four coverage bytes to four 32-bit lanes, so that they can be ORed with the swept
    // counts. The memcpy reads them without any demand on alignment.
    auto bytes = [&](const uint8_t* p) {
        int32_t v;
        std::memcpy(&v, p, 4);
        __m128i b = _mm_unpacklo_epi8(_mm_cvtsi32_si128(v), zero);
        return _mm_unpacklo_epi16(b, zero);
    };
    for (; x + 4 <= w; x += 4) {
        __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c0 + x)), bytes(w0 + x));
        __m128i b = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c1 + x)), bytes(w1 + x));
        // The comparisons give all ones where a list does not cover the pixel; ORing them and
        // inverting leaves all ones only where both lists do.
        __m128i m = _mm_xor_si128(_mm_or_si128(_mm_cmpeq_epi32(a, zero), _mm_cmpeq_epi32(b, zero)), ones);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(mask + x), m);
        // Each lane receives the mask of the pixel to its left: the register moves up by one lane
        // and the last lane of the previous four fills the gap. Without that carry a run crossing
        // a group of four would be counted twice.
        __m128i before = _mm_or_si128(_mm_slli_si128(m, 4), _mm_srli_si128(prev, 12));
        // A set lane is -1 as an integer, so subtracting it adds one to the sum. Runs count set
        // pixels whose left neighbour is clear; the next line counts all set pixels.
        runSum = _mm_sub_epi32(runSum, _mm_andnot_si128(before, m));
        coverSum = _mm_sub_epi32(coverSum, m);
        prev = m;
    }
    alignas(16) int32_t r[4], c[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(r), runSum);
    _mm_store_si128(reinterpret_cast<__m128i*>(c), coverSum);
    runs = int64_t(r[0]) + r[1] + r[2] + r[3];
    covered = int64_t(c[0]) + c[1] + c[2] + c[3];
    left = x > 0 ? mask[x - 1] : 0u;
#else
    runs = covered = 0;
#endif
    for (; x < w; ++x) {
        // The comparison yields 0 or 1, and negating it as unsigned yields 0 or all ones, the form
        // MaskedSelect needs.
        uint32_t m = -uint32_t(((c0[x] | w0[x]) != 0) & ((c1[x] | w1[x]) != 0));
        mask[x] = m;
        runs += m & ~left & 1u;
        covered += m & 1u;
        left = m;
    }
}

// Along one axis: the pixels that an extent covers, and which source pixel
// the destination pixel P takes (see the scaling rule in Canvas.h).
struct TAxis {
    int64_t Origin, Extent, SourceOrigin, SourceExtent;
    // With a negative extent the origin is the rightmost or bottom pixel and is itself covered.
    // Origin 10 with extent -4 covers pixels 7 to 10, so Low is 7 and High, which is exclusive, is
    // 11.
    int64_t Low() const { return Extent > 0 ? Origin : Origin + Extent + 1; }
    int64_t High() const { return Low() + std::llabs(Extent); }
    int64_t Map(int64_t p) const
    {
        int64_t k = Extent > 0 ? p - Origin : Origin - p;
        // Takes the source pixel under the middle of the destination pixel, in whole numbers.
        // Extent 4 over source extent 2 maps k = 0, 1, 2, 3 to 0, 0, 1, 1. Extent must not be
        // zero, which StretchBlt rules out first. For a covered pixel 2k + 1 stays below 2^32 and
        // the source extent is at most 2^31, so the product fits in 64 bits.
        int64_t k2 = (2 * k + 1) * std::llabs(SourceExtent) / (2 * std::llabs(Extent));
        return SourceExtent > 0 ? SourceOrigin + k2 : SourceOrigin - k2;
    }
};

// Saturates instead of wrapping, so an edge far outside the 32-bit range stays on its own side of
// the bitmap and the later Cut still works.
int32_t Clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Measured in 64 bits and without sign, so inverted and very large rectangles are judged properly.
// A square counts as narrow.
bool Wide(const TRect& r) { return std::abs(int64_t(r.Right) - r.Left) > std::abs(int64_t(r.Bottom) - r.Top); }

// The two groups suit two algorithms: CopyRowSpans makes one span for each row of a rectangle,
// while the sweep touches each of its columns at the top and bottom edge. Each rectangle thus
// costs about its shorter side.
void Split(const std::vector<TRect>& rects, std::vector<TRect>& wide, std::vector<TRect>& narrow)
{
    for (const TRect& r : rects)
        (Wide(r) ? wide : narrow).push_back(r);
}

} // namespace

TCanvas::TCanvas(TBitmap& owner) : FOwner(owner) {}

void TCanvas::Changed(const TRect& bounds)
{
    // The callback is optional, and calling an empty std::function would throw.
    if (OnChanged)
        OnChanged(bounds);
}

void TCanvas::FillRect(const TRect& rect, uint32_t color)
{
    std::lock_guard lock(FMutex);
    if (!FOwner.Image() || rect.Width() <= 0 || rect.Height() <= 0)
        return;
    // Pixman knows nothing of the canvas's clip, so it is lent to the image for this call. The
    // lock must already be held, since the image is shared.
    TCanvasClipScope clip(*this);
    // Pixman takes 16-bit channels: multiplying by 257 repeats the byte, so 255 becomes 65535 and
    // 128 becomes 32896.
    pixman_color_t c = {uint16_t(RedOf(color) * 257), uint16_t(GreenOf(color) * 257),
                        uint16_t(BlueOf(color) * 257), 0xFFFF};
    pixman_box32_t box = {rect.Left, rect.Top, rect.Right, rect.Bottom};
    pixman_image_fill_boxes(PIXMAN_OP_SRC, FOwner.Image(), &c, 1, &box);
    // Reports the rectangle as passed, including what the clip or the bitmap's edge cut off, so
    // listeners must treat it as an outer bound.
    Changed(rect);
}

template <typename TBand> void TCanvas::ForEachBand(TRect area, TBand&& band)
{
    ForEachBand(area, FClip ? &*FClip : nullptr, band);
}

// Calls Band with a range of rows, bottom exclusive, and the spans to change in each of them. The
// spans are cut to the area, not empty, apart from each other and sorted from left to right; a
// null clip gives the whole area as one span.
template <typename TBand> void TCanvas::ForEachBand(TRect area, const TRegion* clip, TBand&& band)
{
    area = Cut(area, {0, 0, FOwner.Width(), FOwner.Height()});
    if (IsEmpty(area))
        return;
    if (!clip) {
        TSpan whole{area.Left, area.Right};
        band(area.Top, area.Bottom, &whole, size_t(1));
        return;
    }
    int n = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(clip->Native(), &n);
    std::vector<TSpan> spans;
    // pixman keeps boxes in bands: the boxes of a band share top and bottom
    // and are sorted by x.
    for (int i = 0; i < n;) {
        int32_t top = boxes[i].y1, bottom = boxes[i].y2;
        int j = i;
        while (j < n && boxes[j].y1 == top)
            ++j;
        // Bands come from top to bottom, so once one starts below the area no later one can reach
        // it.
        if (top >= area.Bottom)
            break;
        if (bottom > area.Top) {
            spans.clear();
            for (int k = i; k < j; ++k) {
                int32_t l = std::max(boxes[k].x1, area.Left), r = std::min(boxes[k].x2, area.Right);
                if (l < r)
                    spans.push_back({l, r});
            }
            if (!spans.empty())
                band(std::max(top, area.Top), std::min(bottom, area.Bottom), spans.data(), spans.size());
        }
        i = j;
    }
}

void TCanvas::CopyTranslated(const TRect& area, const TBitmap& source, int32_t ox, int32_t oy,
                             const TRegion* clip)
{
    // Only the part of Area whose source pixels exist.
    TRect part = Cut(area, {Clamp32(-int64_t(ox)), Clamp32(-int64_t(oy)),
                            Clamp32(int64_t(source.Width()) - ox), Clamp32(int64_t(source.Height()) - oy)});
    if (IsEmpty(part))
        return;
    // A copy within one bitmap may overlap itself inside a row, so it stays on the memmove path
    // and never takes the masked one.
    bool self = &source == &FOwner;
    std::vector<uint32_t> mask;
    auto copyBand = [&](int32_t top, int32_t bottom, const TSpan* spans, size_t count) {
        int64_t covered = 0;
        for (size_t i = 0; i < count; ++i)
            covered += spans[i].Right - spans[i].Left;
        // Eight spans covering 200 pixels pass the test, as 200 is below 8 * 32 = 256; eight spans
        // covering 256 do not and are moved one by one.
        if (!self && count >= MaskMinSpans && covered < int64_t(count) * MaskSpanWidth) {
            // As the spans are sorted, the first and last give the full stretch. The mask is built
            // once and serves every row of the band.
            int32_t left = spans[0].Left, right = spans[count - 1].Right;
            mask.assign(size_t(right - left), 0u);
            for (size_t i = 0; i < count; ++i)
                std::fill(mask.begin() + (spans[i].Left - left), mask.begin() + (spans[i].Right - left), ~0u);
            for (int32_t y = top; y < bottom; ++y)
                MaskedSelect(FOwner.ScanLine(y) + left, source.ScanLine(y + oy) + (left + ox), mask.data(),
                             mask.size());
            return;
        }
        for (int32_t y = top; y < bottom; ++y) {
            uint32_t* d = FOwner.ScanLine(y);
            const uint32_t* s = source.ScanLine(y + oy);
            for (size_t i = 0; i < count; ++i)
                std::memmove(d + spans[i].Left, s + (spans[i].Left + ox),
                             size_t(spans[i].Right - spans[i].Left) * 4);
        }
    };
    if (clip)
        ForEachBand(part, clip, copyBand);
    else
        ForEachBand(part, copyBand);
}

// Copies the pixels that all the lists cover. A list covers a pixel when its swept count is above
// zero or its banded part has the pixel's byte set. Going down the rows, only the columns touched
// by an edge are reworked, and a row whose mask is unchanged reuses the spans of the row before.
// Rows are copied with memcpy, so the source must not be the canvas's own bitmap.
void TCanvas::CopyThroughLayers(const TRect& area0, const TBitmap& source, int32_t ox, int32_t oy,
                                const std::vector<std::vector<TRect>>& layers,
                                const std::vector<const TRegion*>& wideParts)
{
    TRect area = Cut(Cut(area0, {0, 0, FOwner.Width(), FOwner.Height()}),
                     {Clamp32(-int64_t(ox)), Clamp32(-int64_t(oy)), Clamp32(int64_t(source.Width()) - ox),
                      Clamp32(int64_t(source.Height()) - oy)});
    if (IsEmpty(area))
        return;
    const int32_t w = area.Width(), h = area.Height();
    const size_t k = layers.size();

    // Edge events by row (counting sort): +1 at a rectangle's top row, -1
    // at its bottom row, over its columns, per list.
    struct TEvent {
        int32_t Left, Right;
        uint32_t Layer;
        int32_t Delta;
    };
    // Counts are stored one place further on, so that after summing, row y owns the events from
    // start[y] up to start[y + 1]. With h = 3 and events at rows 0, 0 and 2 the array becomes 0,
    // 2, 2, 3, 3: two events for row 0, none for row 1, one for row 2.
    std::vector<uint32_t> start(size_t(h) + 2, 0);
    auto visit = [&](auto&& f) {
        for (size_t l = 0; l < k; ++l)
            for (const TRect& r : layers[l]) {
                int32_t x1 = std::max(std::min(r.Left, r.Right), area.Left) - area.Left;
                int32_t x2 = std::min(std::max(r.Left, r.Right), area.Right) - area.Left;
                int32_t y1 = std::max(std::min(r.Top, r.Bottom), area.Top) - area.Top;
                int32_t y2 = std::min(std::max(r.Top, r.Bottom), area.Bottom) - area.Top;
                if (x1 < x2 && y1 < y2)
                    f(x1, x2, y1, y2, uint32_t(l));
            }
    };
    visit([&](int32_t, int32_t, int32_t y1, int32_t y2, uint32_t) {
        ++start[size_t(y1) + 1];
        // A rectangle that reaches the area's bottom needs no closing event, because the sweep
        // ends there. Both visits must apply this same test, or the counts and the filled slots
        // would disagree.
        if (y2 < h)
            ++start[size_t(y2) + 1];
    });
    for (size_t i = 1; i < start.size(); ++i)
        start[i] += start[i - 1];
    std::vector<TEvent> events(start[size_t(h)]);
    // A separate copy holds the next free slot of each row, as start itself must stay intact for
    // the sweep to read.
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    visit([&](int32_t x1, int32_t x2, int32_t y1, int32_t y2, uint32_t l) {
        events[fill[size_t(y1)]++] = {x1, x2, l, +1};
        if (y2 < h)
            events[fill[size_t(y2)]++] = {x1, x2, l, -1};
    });

    // A list's banded part covers, on a row, the boxes of the band that
    // holds the row: redone when the sweep enters another band.
    std::vector<std::vector<TRect>> wideBoxes(k);
    // SIZE_MAX means that no band is laid over the row, which agrees with wideRow starting out all
    // zero.
    std::vector<size_t> wideAt(k, 0), wideShown(k, SIZE_MAX);
    std::vector<uint8_t> wideRow(k * size_t(w), 0);
    bool anyWide = false;
    for (size_t l = 0; l < k && l < wideParts.size(); ++l)
        if (wideParts[l]) {
            wideBoxes[l] = wideParts[l]->Rects();
            anyWide = true;
        }

    std::vector<uint32_t> cover(k * size_t(w), 0), mask(size_t(w), 0);
    auto maskAt = [&](int32_t x) {
        uint32_t m = ~0u;
        // Stops at the first list that does not cover the pixel, since one such list is enough to
        // clear it.
        for (size_t j = 0; j < k && m; ++j)
            m = cover[j * size_t(w) + size_t(x)] || wideRow[j * size_t(w) + size_t(x)] ? m : 0u;
        return m;
    };
    int64_t covered = 0, runs = 0;
    std::vector<TSpan> spans;
    bool spansValid = false;
    // Every set mask word lies in [Lo, Hi): widened by each event and by a
    // whole-row pass, narrowed to nothing when the row is clear.
    int32_t lo = w, hi = 0, selectLeft = 0, selectRight = 0;
    for (int32_t y = 0; y < h; ++y) {
        bool changed = false, whole = false;
        if (anyWide) {
            const int32_t row = area.Top + y;
            for (size_t l = 0; l < k; ++l) {
                const auto& boxes = wideBoxes[l];
                size_t& at = wideAt[l];
                // Rows only increase, so the index never has to go back and each box is passed
                // once in the whole sweep.
                while (at < boxes.size() && boxes[at].Bottom <= row)
                    ++at;
                // In a gap between bands the next box has not been reached yet, and SIZE_MAX then
                // leads to the row being cleared.
                size_t band = at < boxes.size() && boxes[at].Top <= row ? at : SIZE_MAX;
                if (band == wideShown[l])
                    continue;
                wideShown[l] = band;
                uint8_t* wr = wideRow.data() + l * size_t(w);
                std::memset(wr, 0, size_t(w));
                for (size_t i = at; band != SIZE_MAX && i < boxes.size() && boxes[i].Top == boxes[band].Top; ++i) {
                    int32_t x1 = std::max(boxes[i].Left, area.Left) - area.Left;
                    int32_t x2 = std::min(boxes[i].Right, area.Right) - area.Left;
                    if (x1 < x2)
                        std::memset(wr + x1, 1, size_t(x2 - x1));
                }
                whole = true;
            }
        }
        for (uint32_t e = start[size_t(y)]; e < start[size_t(y) + 1]; ++e) {
            const TEvent& ev = events[e];
            // One column right of the event is examined as well. If column 2 starts a run and an
            // event sets columns 0 and 1, the start moves from 2 to 0: counted over three columns
            // the number stays 1, but over two it would seem to grow.
            const int32_t l = ev.Left, r = ev.Right, b = std::min(r + 1, w);
            uint32_t* c = cover.data() + size_t(ev.Layer) * size_t(w);
            // Adding -1 as an unsigned number wraps round to a subtraction. A count cannot drop
            // below zero, because a closing event lies on a later row than its opening one.
            const uint32_t delta = uint32_t(ev.Delta);
            lo = std::min(lo, l);
            hi = std::max(hi, r);
            if (whole) {
                for (int32_t x = l; x < r; ++x)
                    c[x] += delta;
                continue; // the whole row is redone below
            }
            // The mask changes only inside the event's columns, so the run
            // starts can change only there and just right of them.
            int64_t startsBefore = RunStarts(mask.data(), l, b), coveredBefore = Covered(mask.data(), l, r);
            // With a single swept list the count alone decides the mask, so the pass over all
            // lists is spared.
            if (k == 1 && !anyWide) {
                for (int32_t x = l; x < r; ++x) {
                    c[x] += delta;
                    mask[size_t(x)] = c[x] ? ~0u : 0u;
                }
            } else {
                for (int32_t x = l; x < r; ++x)
                    c[x] += delta;
                for (int32_t x = l; x < r; ++x)
                    mask[size_t(x)] = maskAt(x);
            }
            int64_t startsAfter = RunStarts(mask.data(), l, b), coveredAfter = Covered(mask.data(), l, r);
            // One event either only sets or only clears mask words, so equal covered counts mean
            // the mask is the same. That happens when the columns are still covered by another
            // rectangle, or not covered by another list, and the cached spans then remain valid.
            if (startsAfter != startsBefore || coveredAfter != coveredBefore) {
                runs += startsAfter - startsBefore;
                covered += coveredAfter - coveredBefore;
                changed = true;
            }
        }
        if (whole) {
            // Mask, runs and covered pixels of the whole row in one pass.
            int64_t newRuns = 0, newCovered = 0;
            if (k == 2)
                TwoListMask(cover.data(), cover.data() + w, wideRow.data(), wideRow.data() + w, mask.data(), w,
                            newRuns, newCovered);
            else {
                uint32_t left = 0;
                for (int32_t x = 0; x < w; ++x) {
                    uint32_t m = maskAt(x);
                    mask[size_t(x)] = m;
                    newRuns += m & ~left & 1u;
                    newCovered += m & 1u;
                    left = m;
                }
            }
            runs = newRuns;
            covered = newCovered;
            changed = true;
            lo = 0;
            hi = w;
        }
        if (changed)
            spansValid = false;
        if (covered == 0) {
            // Nothing set: the next set word can only come from an event.
            lo = w;
            hi = 0;
            continue;
        }
        // Both pointers are moved to the area's left edge, so that mask and span positions, which
        // count from there, index them directly.
        uint32_t* d = FOwner.ScanLine(area.Top + y) + area.Left;
        const uint32_t* s = source.ScanLine(area.Top + y + oy) + (area.Left + ox);
        if (covered == w) {
            std::memcpy(d, s, size_t(w) * 4);
        } else if (runs <= int64_t(MaskMinSpans)) {
            // One flag serves both this span list and the stretch used by the masked branch. That
            // works because the choice of branch depends on runs and covered, which cannot change
            // without the flag being cleared.
            if (!spansValid) {
                // The row has Runs runs, all inside [Lo, Hi).
                spans.clear();
                for (int32_t x = lo; x < hi && int64_t(spans.size()) < runs;) {
                    x = SkipClear(mask.data(), x, hi);
                    int32_t l = x;
                    while (x < hi && mask[size_t(x)])
                        ++x;
                    if (x > l)
                        spans.push_back({l, x});
                }
                spansValid = true;
            }
            for (const TSpan& sp : spans)
                std::memcpy(d + sp.Left, s + sp.Left, size_t(sp.Right - sp.Left) * 4);
        } else {
            if (!spansValid) {
                // Only the stretch from the first set word to the last.
                selectLeft = SkipClear(mask.data(), lo, hi);
                selectRight = hi;
                while (selectRight > selectLeft && !mask[size_t(selectRight - 1)])
                    --selectRight;
                spansValid = true;
            }
            MaskedSelect(d + selectLeft, s + selectLeft, mask.data() + selectLeft, size_t(selectRight - selectLeft));
        }
    }
}

// Copies the union of the rectangles, each pixel once, and ignores the canvas's clip. It uses
// memcpy, so the source must be another bitmap.
void TCanvas::CopyRowSpans(const TRect& area0, const TBitmap& source, int32_t ox, int32_t oy,
                           const std::vector<TRect>& rects)
{
    TRect area = Cut(Cut(area0, {0, 0, FOwner.Width(), FOwner.Height()}),
                     {Clamp32(-int64_t(ox)), Clamp32(-int64_t(oy)), Clamp32(int64_t(source.Width()) - ox),
                      Clamp32(int64_t(source.Height()) - oy)});
    if (IsEmpty(area))
        return;
    const int32_t h = area.Height();
    // Every rectangle's spans, sorted by row (counting sort).
    std::vector<uint32_t>& start = FScratch.Start;
    start.assign(size_t(h) + 2, 0);
    auto visit = [&](auto&& f) {
        for (const TRect& r : rects) {
            TRect c = Cut({std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
                           std::max(r.Top, r.Bottom)},
                          area);
            if (!IsEmpty(c))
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
        uint32_t* d = FOwner.ScanLine(area.Top + y);
        // Only the offset is added here, since these spans hold canvas columns rather than columns
        // of the area.
        const uint32_t* s = source.ScanLine(area.Top + y + oy) + ox;
        // Overlapping and touching spans are copied as one.
        TSpan run = *first;
        // The loop takes one extra turn at the end, where nothing is read from sp, to copy the
        // final run. Spans 0-5, 3-8, 8-10 and 12-14 become two copies, 0-10 and 12-14.
        for (TSpan* sp = first + 1; sp <= last; ++sp) {
            if (sp < last && sp->Left <= run.Right) {
                run.Right = std::max(run.Right, sp->Right);
                continue;
            }
            std::memcpy(d + run.Left, s + run.Left, size_t(run.Right - run.Left) * 4);
            if (sp < last)
                run = *sp;
        }
    }
}

void TCanvas::Draw(int32_t x, int32_t y, const TBitmap& source)
{
    std::lock_guard lock(FMutex);
    if (!FOwner.Image() || !source.Image())
        return;
    TRect area{x, y, Clamp32(int64_t(x) + source.Width()), Clamp32(int64_t(y) + source.Height())};
    // With one list the clip is a plain union, so wide and narrow rectangles can be copied in
    // separate passes; where they overlap the same source pixels are simply written twice.
    if (FClip && FClip->IsDeferred() && FClip->Layers().size() == 1 && &source != &FOwner) {
        std::vector<TRect>& wide = FScratch.Wide;
        std::vector<std::vector<TRect>>& narrow = FScratch.Narrow;
        wide.clear();
        narrow.resize(1);
        narrow[0].clear();
        Split(FClip->Layers()[0], wide, narrow[0]);
        if (!wide.empty())
            CopyRowSpans(area, source, -x, -y, wide);
        if (!narrow[0].empty())
            CopyThroughLayers(area, source, -x, -y, narrow, {});
    } else if (FClip && FClip->IsDeferred() && &source != &FOwner) {
        // An intersection of lists: one sweep, each list's wide part banded
        // and laid over its row, its narrow part swept.
        std::vector<std::vector<TRect>> narrow(FClip->Layers().size());
        std::vector<TRegion> wide;
        // The pointers collected below refer to elements of this vector, so it must not reallocate
        // while it grows.
        wide.reserve(narrow.size());
        std::vector<const TRegion*> wideParts;
        for (size_t l = 0; l < narrow.size(); ++l) {
            std::vector<TRect> w;
            Split(FClip->Layers()[l], w, narrow[l]);
            wide.push_back(TRegion::FromRects(w));
            wideParts.push_back(&wide.back());
        }
        CopyThroughLayers(area, source, -x, -y, narrow, wideParts);
    } else {
        // Reached with no clip, with a banded clip, or when the bitmap is drawn onto itself.
        CopyTranslated(area, source, -x, -y);
    }
    Changed(area);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect)
{
    // An inverted rectangle gives a negative extent, which StretchBlt treats as a mirrored axis.
    StretchBlt(dest.Left, dest.Top, WrapSub(dest.Right, dest.Left), WrapSub(dest.Bottom, dest.Top),
               source.Bitmap(), sourceRect.Left, sourceRect.Top, WrapSub(sourceRect.Right, sourceRect.Left),
               WrapSub(sourceRect.Bottom, sourceRect.Top));
}

void TCanvas::StretchBlt(int32_t dx, int32_t dy, int32_t dw, int32_t dh, const TBitmap& source, int32_t sx,
                         int32_t sy, int32_t sw, int32_t sh)
{
    std::lock_guard lock(FMutex);
    if (!FOwner.Image() || !source.Image() || dw == 0 || dh == 0 || sw == 0 || sh == 0)
        return;
    TAxis ax{dx, dw, sx, sw}, ay{dy, dh, sy, sh};
    TRect area = Cut({Clamp32(ax.Low()), Clamp32(ay.Low()), Clamp32(ax.High()), Clamp32(ay.High())},
                     {0, 0, FOwner.Width(), FOwner.Height()});
    if (IsEmpty(area))
        return;
    if (dw == sw && dh == sh && dw > 0 && dh > 0) {
        CopyTranslated(area, source, sx - dx, sy - dy); // one to one: a plain copy
    } else {
        // Source column of every destination column of the area, -1 where
        // the source has none.
        std::vector<int32_t> column(size_t(area.Right - area.Left));
        for (int32_t x = area.Left; x < area.Right; ++x) {
            int64_t c = ax.Map(x);
            column[size_t(x - area.Left)] = c >= 0 && c < source.Width() ? int32_t(c) : -1;
        }
        // Where the source columns run on one by one (most of a copy that
        // scales by a pixel or two), whole runs are copied at once.
        // Likewise runs where they go back one by one (a mirrored copy).
        std::vector<int32_t> runEnd(column.size()), backEnd(column.size());
        // Filled from the right, so that each entry can take over its neighbour's end. For columns
        // 3, 4, 5, 5, 4, -1 runEnd is 3, 3, 3, 4, 5, 6 and backEnd is 1, 2, 3, 5, 5, 6. The sign
        // tests matter because -1 marks a missing column: without them -1 before 0, or 0 before
        // -1, would pass for a run.
        for (size_t i = column.size(); i-- > 0;) {
            runEnd[i] = i + 1 < column.size() && column[i] >= 0 && column[i + 1] == column[i] + 1
                            ? runEnd[i + 1]
                            : int32_t(i + 1);
            backEnd[i] = i + 1 < column.size() && column[i] > 0 && column[i + 1] == column[i] - 1
                             ? backEnd[i + 1]
                             : int32_t(i + 1);
        }
        // Each row's source piece is fetched while the row before is copied:
        // the pieces of a narrow copy (the unfold band) are too short and
        // far apart for the hardware to see the stream coming, and a frame
        // of it would cost more than a plain full-frame copy.
        int32_t firstColumn = INT32_MAX, lastColumn = -1;
        for (int32_t c : column)
            if (c >= 0) {
                firstColumn = std::min(firstColumn, c);
                lastColumn = std::max(lastColumn, c);
            }
        auto prefetchRow = [&](int64_t row, int64_t current) {
            // When scaling up, the next row often maps to the same source row, which needs no
            // second fetch.
            if (row == current || row < 0 || row >= source.Height() || lastColumn < 0)
                return;
            const char* p = reinterpret_cast<const char*>(source.ScanLine(int32_t(row)) + firstColumn);
            const char* last = reinterpret_cast<const char*>(source.ScanLine(int32_t(row)) + lastColumn);
            for (; p <= last; p += 64)
                __builtin_prefetch(p);
            // The steps start at the first column's address and may stop short of the last pixel,
            // so that one is fetched by itself.
            __builtin_prefetch(last);
        };
        ForEachBand(area, [&](int32_t top, int32_t bottom, const TSpan* spans, size_t count) {
            for (int32_t y = top; y < bottom; ++y) {
                int64_t row = ay.Map(y);
                if (row < 0 || row >= source.Height())
                    continue;
                uint32_t* d = FOwner.ScanLine(y);
                const uint32_t* s = source.ScanLine(int32_t(row));
                if (y + 1 < bottom)
                    prefetchRow(ay.Map(y + 1), row);
                for (size_t i = 0; i < count; ++i)
                    for (int32_t x = spans[i].Left; x < spans[i].Right;) {
                        size_t at = size_t(x - area.Left);
                        int32_t c = column[at];
                        // The source has no such column, so the destination pixel keeps its value.
                        if (c < 0) {
                            ++x;
                            continue;
                        }
                        if (runEnd[at] == int32_t(at) + 1) { // mirrored or scaled here
                            // The run ends are counted from the area's left edge, so they are
                            // turned into canvas columns and then cut at the clip span. A lone
                            // pixel comes this way too, with an end just one column further on.
                            int32_t end = std::min(backEnd[at] + area.Left, spans[i].Right);
#if defined(__SSE2__)
                            // Four pixels at a time, reversed in the register.
                            // Not from the canvas's own bitmap: there the
                            // pixel order below decides an overlapping copy.
                            if (&source != &FOwner)
                                for (; x + 4 <= end; x += 4, c -= 4) {
                                    // The load begins three pixels before c. These belong to the
                                    // same backward run, whose columns are never negative, so it
                                    // does not read ahead of the row's start.
                                    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + c - 3));
                                    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_shuffle_epi32(v, 0x1B));
                                }
#endif
                            // Pixel by pixel from the left, as a lone pixel would be.
                            for (; x < end; ++x)
                                d[x] = s[c--];
                            continue;
                        }
                        int32_t end = std::min(runEnd[at] + area.Left, spans[i].Right);
                        // Source and destination may be the same row of the canvas's own bitmap,
                        // hence memmove.
                        std::memmove(d + x, s + c, size_t(end - x) * 4);
                        x = end;
                    }
            }
        });
    }
    Changed(area);
}

void TCanvas::CopyUnion(const TBitmap& source, const std::vector<TRect>& rects)
{
    std::lock_guard lock(FMutex);
    if (!FOwner.Image() || !source.Image() || &source == &FOwner) // onto itself in place: nothing changes
        return;
    std::vector<TRect> parts;
    parts.reserve(rects.size());
    // Starts inverted, so that the first rectangle that survives the cut sets all four edges.
    TRect bounds{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const TRect& r : rects) {
        TRect c = Cut(r, {0, 0, FOwner.Width(), FOwner.Height()});
        if (IsEmpty(c))
            continue;
        parts.push_back(c);
        bounds = {std::min(bounds.Left, c.Left), std::min(bounds.Top, c.Top), std::max(bounds.Right, c.Right),
                  std::max(bounds.Bottom, c.Bottom)};
    }
    if (parts.empty())
        return;
    // CopyRowSpans does not look at the clip, so with one set each rectangle goes through
    // CopyTranslated, which does.
    if (FClip) {
        // Overlaps are copied again, from the same source pixels.
        for (const TRect& c : parts)
            CopyTranslated(c, source, 0, 0);
    } else {
        CopyRowSpans(bounds, source, 0, 0, parts);
    }
    Changed(bounds);
}

void TCanvas::IntersectClip(const TRegion& region)
{
    std::lock_guard lock(FMutex);
    if (FClip)
        FClip->Intersect(region);
    else
        FClip = region;
}

void TCanvas::IntersectClip(TRegion&& region)
{
    std::lock_guard lock(FMutex);
    // Only the first region can be moved in and become the clip; a later one just narrows the clip
    // that is there.
    if (FClip)
        FClip->Intersect(region);
    else
        FClip = std::move(region);
}

void TCanvas::RemoveClip()
{
    std::lock_guard lock(FMutex);
    FClip.reset();
}

TCanvasClipScope::TCanvasClipScope(TCanvas& canvas) : FCanvas(canvas)
{
    // The clip must stay set for the whole life of the scope: the destructor tests it again, and
    // if it had been removed meanwhile the image would keep the old region.
    if (FCanvas.FClip && FCanvas.FOwner.Image())
        pixman_image_set_clip_region32(FCanvas.FOwner.Image(), FCanvas.FClip->Native());
}

TCanvasClipScope::~TCanvasClipScope()
{
    // A null region lifts the limit, so other users of the shared image are not clipped by this
    // canvas.
    if (FCanvas.FClip && FCanvas.FOwner.Image())
        pixman_image_set_clip_region32(FCanvas.FOwner.Image(), nullptr);
}

} // namespace lf
