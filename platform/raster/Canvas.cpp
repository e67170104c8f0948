#include "platform/raster/Canvas.h"

#include "platform/raster/Bitmap.h"
#include "platform/core/IntMath.h"

#include <pixman.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h> // the AVX2 select, compiled for that target alone
#endif

namespace lf {

namespace {

// Bands whose spans are at least this many and on average narrower than
// MaskSpanWidth pixels are copied as one masked select over the band.
constexpr size_t MaskMinSpans = 8;
constexpr int64_t MaskSpanWidth = 32;
// A swept row is copied as spans only when they are this few, or when they
// are up to SweepMaxSpans and cover under a third of the stretch that holds
// them: many short copies cost more than one select over a dense stretch,
// and a select over a sparse one mostly rewrites what it leaves alone.
constexpr int64_t SweepSpansAlways = 2, SweepMaxSpans = 32;
// Stretches of a swept row up to this wide fetch the next row's ahead.
constexpr int32_t PrefetchStretch = 1024;

TRect Cut(TRect a, const TRect& b)
{
    a.Left = std::max(a.Left, b.Left);
    a.Top = std::max(a.Top, b.Top);
    a.Right = std::min(a.Right, b.Right);
    a.Bottom = std::min(a.Bottom, b.Bottom);
    return a;
}

bool IsEmpty(const TRect& r) { return r.Left >= r.Right || r.Top >= r.Bottom; }

// Dst[i] := Src[i] where Mask[i] is set (0xFF), else keeps Dst[i]. The
// mask is a byte a pixel, so that a mask row stays small in the cache and
// the select reads little besides the two rows.
void MaskedSelectPlain(uint32_t* dst, const uint32_t* src, const uint8_t* mask, size_t count)
{
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4) {
        int32_t bytes;
        std::memcpy(&bytes, mask + i, 4);
        __m128i m = _mm_cvtsi32_si128(bytes);
        m = _mm_unpacklo_epi8(m, m);
        m = _mm_unpacklo_epi16(m, m);
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        d = _mm_or_si128(_mm_and_si128(m, s), _mm_andnot_si128(m, d));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), d);
    }
#endif
    for (; i < count; ++i)
        if (mask[i])
            dst[i] = src[i];
}

#if defined(__x86_64__) && defined(__GNUC__)
#define LF_HAVE_AVX2_PATH 1
// The same eight pixels at a time, for processors that have AVX2 (chosen
// at run time; the program is built for plain x86-64). Twice the width
// brings the select down to about the cost of a plain copy of the row.
__attribute__((target("avx2"))) void MaskedSelectAvx2(uint32_t* dst, const uint32_t* src, const uint8_t* mask,
                                                      size_t count)
{
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i m = _mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mask + i)));
        __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_blendv_epi8(d, s, m));
    }
    for (; i < count; ++i)
        if (mask[i])
            dst[i] = src[i];
}
#endif

using TMaskedSelect = void (*)(uint32_t*, const uint32_t*, const uint8_t*, size_t);

void MaskedSelect(uint32_t* dst, const uint32_t* src, const uint8_t* mask, size_t count)
{
    static const TMaskedSelect select = [] {
#if defined(LF_HAVE_AVX2_PATH)
        if (__builtin_cpu_supports("avx2"))
            return &MaskedSelectAvx2;
#endif
        return &MaskedSelectPlain;
    }();
    select(dst, src, mask, count);
}

// A copy of Count pixels between two different bitmaps. Short spans (the
// many narrow ones of a transition's clip) are copied inline: a call of
// memcpy per span costs more than the span.
inline void CopyPixels(uint32_t* d, const uint32_t* s, size_t count)
{
#if defined(__SSE2__)
    if (count >= 4 && count <= 64) {
        size_t i = 0;
        for (; i + 4 <= count; i += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
        if (i < count) // the last four again, overlapping: source and target differ
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + count - 4),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + count - 4)));
        return;
    }
#endif
    std::memcpy(d, s, count * 4);
}

// Count[i] += Delta for i < N, four at a time: a tile's edge changes the
// counts of dozens of columns, and the events of a frame run to thousands.
inline void AddToCounts(uint32_t* count, size_t n, uint32_t delta)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i d = _mm_set1_epi32(int32_t(delta));
    for (; i + 4 <= n; i += 4) {
        __m128i* p = reinterpret_cast<__m128i*>(count + i);
        _mm_storeu_si128(p, _mm_add_epi32(_mm_loadu_si128(p), d));
    }
#endif
    for (; i < n; ++i)
        count[i] += delta;
}

// Of the mask bytes in [A, B): how many start a run (set, with the byte
// before clear) and how many are set. Mask[A - 1] must be readable (the
// mask rows keep a clear byte before their first).
struct TRowStats {
    int64_t Starts = 0, Covered = 0;
};

TRowStats Stats(const uint8_t* mask, int32_t a, int32_t b)
{
    TRowStats st;
    int32_t x = a;
#if defined(__SSE2__)
    const __m128i one = _mm_set1_epi8(1), zero = _mm_setzero_si128();
    __m128i starts = zero, covered = zero;
    for (; x + 16 <= b; x += 16) {
        __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + x));
        __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + x - 1));
        starts = _mm_add_epi64(starts, _mm_sad_epu8(_mm_and_si128(_mm_andnot_si128(before, m), one), zero));
        covered = _mm_add_epi64(covered, _mm_sad_epu8(_mm_and_si128(m, one), zero));
    }
    alignas(16) int64_t s2[2], c2[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(s2), starts);
    _mm_store_si128(reinterpret_cast<__m128i*>(c2), covered);
    st.Starts = s2[0] + s2[1];
    st.Covered = c2[0] + c2[1];
#endif
    for (; x < b; ++x) {
        st.Starts += mask[x] & ~mask[x - 1] & 1;
        st.Covered += mask[x] & 1;
    }
    return st;
}

// The first x in [A, B) whose mask byte is set (clear), or B; the last
// set one in [A, B), or A - 1. Eight bytes at a time where they can (the
// byte order makes the first byte the lowest).
constexpr bool LowFirst = std::endian::native == std::endian::little;

int32_t FirstSet(const uint8_t* mask, int32_t a, int32_t b)
{
    for (uint64_t word; LowFirst && a + 8 <= b; a += 8) {
        std::memcpy(&word, mask + a, 8);
        if (word)
            return a + __builtin_ctzll(word) / 8;
    }
    while (a < b && !mask[a])
        ++a;
    return a;
}

int32_t FirstClear(const uint8_t* mask, int32_t a, int32_t b)
{
    for (uint64_t word; LowFirst && a + 8 <= b; a += 8) {
        std::memcpy(&word, mask + a, 8);
        if (~word)
            return a + __builtin_ctzll(~word) / 8;
    }
    while (a < b && mask[a])
        ++a;
    return a;
}

int32_t LastSet(const uint8_t* mask, int32_t a, int32_t b)
{
    for (uint64_t word; LowFirst && b - 8 >= a; b -= 8) {
        std::memcpy(&word, mask + b - 8, 8);
        if (word)
            return b - 1 - __builtin_clzll(word) / 8;
    }
    while (b > a && !mask[b - 1])
        --b;
    return b - 1;
}

// Out[x] for x in [A, B): 0xFF where Count[x] is not zero, else 0.
void CoveredOf(const uint32_t* count, uint8_t* out, int32_t a, int32_t b)
{
    int32_t x = a;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi32(-1);
    for (; x + 16 <= b; x += 16) {
        const uint32_t* c = count + x;
        auto clear4 = [&](int i) {
            return _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 4 * i)), zero);
        };
        __m128i clear = _mm_packs_epi16(_mm_packs_epi32(clear4(0), clear4(1)), _mm_packs_epi32(clear4(2), clear4(3)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_xor_si128(clear, ones));
    }
#endif
    for (; x < b; ++x)
        out[x] = count[x] ? 0xFF : 0;
}

// Mask[x] for x in [A, B): set when every list covers x, list l covering it
// where its swept row Narrow[l] or its banded row Banded[l] (which may be
// null) is set. All rows are bytes of 0 or 0xFF.
void MaskOf(const uint8_t* const* narrow, const uint8_t* const* banded, size_t lists, uint8_t* mask, int32_t a,
            int32_t b)
{
    // A list at a time, each pass a plain loop: the first list's cover is
    // stored, every later one's laid over it.
    auto pass = [&](const uint8_t* n, const uint8_t* band, bool first) {
        int32_t x = a;
#if defined(__SSE2__)
        auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
        for (; x + 16 <= b; x += 16) {
            __m128i c = band ? _mm_or_si128(load(n + x), load(band + x)) : load(n + x);
            if (!first)
                c = _mm_and_si128(c, load(mask + x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(mask + x), c);
        }
#endif
        for (; x < b; ++x) {
            uint8_t c = uint8_t(n[x] | (band ? band[x] : 0));
            mask[x] = first ? c : uint8_t(c & mask[x]);
        }
    };
    for (size_t l = 0; l < lists; ++l)
        pass(narrow[l], banded[l], l == 0);
}

// Along one axis: the pixels that an extent covers, and which source pixel
// the destination pixel P takes (see the scaling rule in Canvas.h).
struct TAxis {
    int64_t Origin, Extent, SourceOrigin, SourceExtent;
    int64_t Low() const { return Extent > 0 ? Origin : Origin + Extent + 1; }
    int64_t High() const { return Low() + std::llabs(Extent); }
    int64_t Map(int64_t p) const
    {
        int64_t k = Extent > 0 ? p - Origin : Origin - p;
        int64_t k2 = (2 * k + 1) * std::llabs(SourceExtent) / (2 * std::llabs(Extent));
        return SourceExtent > 0 ? SourceOrigin + k2 : SourceOrigin - k2;
    }
};

int32_t Clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Rectangles copied as spans row by row rather than swept: those wider than
// tall, and those wide enough that a copy a row is cheap next to selecting
// their pixels through a mask (a select also reads the target).
constexpr int64_t SpanWidth = 256;

bool Wide(const TRect& r)
{
    int64_t w = std::abs(int64_t(r.Right) - r.Left);
    return w > std::abs(int64_t(r.Bottom) - r.Top) || w >= SpanWidth;
}

} // namespace

TCanvas::TCanvas(TBitmap& owner) : FOwner(owner) {}

void TCanvas::Changed(const TRect& bounds)
{
    if (OnChanged)
        OnChanged(bounds);
}

void TCanvas::FillRect(const TRect& rect, uint32_t color)
{
    std::lock_guard lock(FMutex);
    if (!FOwner.Image() || rect.Width() <= 0 || rect.Height() <= 0)
        return;
    TCanvasClipScope clip(*this);
    pixman_color_t c = {uint16_t(RedOf(color) * 257), uint16_t(GreenOf(color) * 257),
                        uint16_t(BlueOf(color) * 257), 0xFFFF};
    pixman_box32_t box = {rect.Left, rect.Top, rect.Right, rect.Bottom};
    pixman_image_fill_boxes(PIXMAN_OP_SRC, FOwner.Image(), &c, 1, &box);
    Changed(rect);
}

template <typename TBand> void TCanvas::ForEachBand(TRect area, TBand&& band)
{
    ForEachBand(area, FClip ? &*FClip : nullptr, band);
}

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
    bool self = &source == &FOwner;
    std::vector<uint8_t> mask;
    auto copyBand = [&](int32_t top, int32_t bottom, const TSpan* spans, size_t count) {
        int64_t covered = 0;
        for (size_t i = 0; i < count; ++i)
            covered += spans[i].Right - spans[i].Left;
        if (!self && count >= MaskMinSpans && covered < int64_t(count) * MaskSpanWidth) {
            int32_t left = spans[0].Left, right = spans[count - 1].Right;
            mask.assign(size_t(right - left), 0);
            for (size_t i = 0; i < count; ++i)
                std::fill(mask.begin() + (spans[i].Left - left), mask.begin() + (spans[i].Right - left), 0xFF);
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

void TCanvas::CopyThroughLayers(const TRect& area0, const TBitmap& source, int32_t ox, int32_t oy,
                                const std::vector<std::vector<TRect>>& layers,
                                bool wideApart, const std::vector<const TRegion*>& wideParts)
{
    TRect area = Cut(Cut(area0, {0, 0, FOwner.Width(), FOwner.Height()}),
                     {Clamp32(-int64_t(ox)), Clamp32(-int64_t(oy)), Clamp32(int64_t(source.Width()) - ox),
                      Clamp32(int64_t(source.Height()) - oy)});
    if (IsEmpty(area))
        return;
    const int32_t w = area.Width(), h = area.Height();
    const size_t k = layers.size();
    TScratch& sc = FScratch;

    // A rectangle cut to the area, in the area's coordinates; false when
    // nothing is left.
    auto local = [&](const TRect& r, TRect& out) {
        out.Left = std::max(std::min(r.Left, r.Right), area.Left) - area.Left;
        out.Right = std::min(std::max(r.Left, r.Right), area.Right) - area.Left;
        out.Top = std::max(std::min(r.Top, r.Bottom), area.Top) - area.Top;
        out.Bottom = std::min(std::max(r.Top, r.Bottom), area.Bottom) - area.Top;
        return out.Left < out.Right && out.Top < out.Bottom;
    };

    // Edge events by row (counting sort): +1 at a rectangle's top row, -1
    // at its bottom row, over its columns, per list; the narrow rectangles
    // only when the wide ones go apart. With one list these are copied as
    // spans row by row, sorted by row likewise (with several the caller
    // bands them). Both sorted in the same two passes.
    const bool rowsApart = k == 1 && wideApart;
    // Every rectangle cut to the area, as an edge-event pair (Swept) or as
    // row spans (Rows, with one list).
    auto each = [&](auto&& swept, auto&& rows) {
        for (size_t l = 0; l < k; ++l)
            for (const TRect& r : layers[l]) {
                TRect c;
                if (!local(r, c))
                    continue;
                if (wideApart && Wide(r)) {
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
    std::vector<TEvent>& events = sc.Events;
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

    // A list's banded part covers, on a row, the boxes of the band that
    // holds the row: redone when the sweep enters another band.
    std::vector<std::vector<TRect>> wideBoxes(k);
    std::vector<size_t> wideAt(k, 0), wideShown(k, SIZE_MAX);
    std::vector<uint8_t>& wideRow = sc.WideRow;
    wideRow.assign(k * size_t(w), 0);
    std::vector<const uint8_t*> banded(k, nullptr);
    std::vector<const uint32_t*> counts(k);
    bool anyWide = false;
    for (size_t l = 0; l < k && l < wideParts.size(); ++l)
        if (wideParts[l]) {
            wideBoxes[l] = wideParts[l]->Rects();
            banded[l] = wideRow.data() + l * size_t(w);
            anyWide = true;
        }
    std::vector<uint32_t>& cover = sc.Cover;
    cover.assign(k * size_t(w), 0);
    for (size_t l = 0; l < k; ++l)
        counts[l] = cover.data() + l * size_t(w);
    // With one list and nothing banded the mask is that list's covered
    // columns, made straight from its counts; else each list keeps its own
    // row of them, redone where its counts change, and the mask is made
    // from those rows and the banded ones, byte by byte.
    const bool direct = k == 1 && !banded[0];
    std::vector<uint8_t>& narrowRows = sc.Narrow;
    narrowRows.assign(direct ? 0 : k * size_t(w), 0);
    std::vector<const uint8_t*> narrow(k);
    for (size_t l = 0; !direct && l < k; ++l)
        narrow[l] = narrowRows.data() + l * size_t(w);
    std::vector<int32_t> changedLo(k, w), changedHi(k, 0);
    // The mask row, with clear bytes before and after it for Stats.
    std::vector<uint8_t>& maskRow = sc.Mask;
    maskRow.assign(size_t(w) + 32, 0);
    uint8_t* mask = maskRow.data() + 16;

    int64_t covered = 0, runs = 0;
    std::vector<TSpan>& spans = sc.RowRuns;
    spans.clear();
    bool runsValid = false, useSpans = false;
    // Every set mask byte lies in [Lo, Hi): widened by each change, narrowed
    // to nothing when the row is clear. [SelectLeft, SelectRight) is from
    // the first set byte to the last.
    int32_t lo = w, hi = 0, selectLeft = 0, selectRight = 0;
    std::vector<TSpan>& merged = sc.Merged;
    for (int32_t y = 0; y < h; ++y) {
        int32_t dirtyLo = w, dirtyHi = 0;
        if (anyWide) {
            const int32_t row = area.Top + y;
            for (size_t l = 0; l < k; ++l) {
                const auto& boxes = wideBoxes[l];
                size_t& at = wideAt[l];
                while (at < boxes.size() && boxes[at].Bottom <= row)
                    ++at;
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
                        std::memset(wr + x1, 0xFF, size_t(x2 - x1));
                }
                dirtyLo = 0;
                dirtyHi = w;
            }
        }
        for (uint32_t e = start[size_t(y)]; e < start[size_t(y) + 1]; ++e) {
            const TEvent& ev = events[e];
            uint32_t* c = cover.data() + size_t(ev.Layer) * size_t(w);
            const uint32_t delta = uint32_t(ev.Delta);
            AddToCounts(c + ev.Left, size_t(ev.Right - ev.Left), delta);
            dirtyLo = std::min(dirtyLo, ev.Left);
            dirtyHi = std::max(dirtyHi, ev.Right);
            if (!direct) {
                changedLo[ev.Layer] = std::min(changedLo[ev.Layer], ev.Left);
                changedHi[ev.Layer] = std::max(changedHi[ev.Layer], ev.Right);
            }
        }
        for (size_t l = 0; !direct && l < k; ++l)
            if (changedLo[l] < changedHi[l]) {
                CoveredOf(counts[l], narrowRows.data() + l * size_t(w), changedLo[l] & ~15,
                          std::min((changedHi[l] + 15) & ~15, w));
                changedLo[l] = w;
                changedHi[l] = 0;
            }
        if (dirtyLo < dirtyHi) {
            // The mask changes only in [DirtyLo, DirtyHi), so run starts
            // can change only there and just right of it. Both widened to
            // whole blocks of 16, which the vector loops take without a
            // byte-by-byte tail.
            dirtyLo &= ~15;
            dirtyHi = std::min((dirtyHi + 15) & ~15, w);
            const int32_t statsHi = std::min(dirtyHi + 16, w);
            const bool whole = dirtyLo == 0 && dirtyHi == w;
            TRowStats before = whole ? TRowStats{runs, covered} : Stats(mask, dirtyLo, statsHi);
            if (direct)
                CoveredOf(counts[0], mask, dirtyLo, dirtyHi);
            else
                MaskOf(narrow.data(), banded.data(), k, mask, dirtyLo, dirtyHi);
            TRowStats after = Stats(mask, dirtyLo, statsHi);
            runs += after.Starts - before.Starts;
            covered += after.Covered - before.Covered;
            lo = std::min(lo, dirtyLo);
            hi = std::max(hi, dirtyHi);
            runsValid = false;
            if (covered == 0) {
                lo = w;
                hi = 0;
            }
        }

        // The row's spans, sorted and apart. A builder's row mostly comes
        // so and is used as it is; else it is sorted and joined, which the
        // next row reuses when its list is the same.
        const TSpan* rowFirst = rowSpans.data() + rowStart[size_t(y)];
        const size_t rowCount = rowStart[size_t(y) + 1] - rowStart[size_t(y)];
        const TSpan* joined = rowFirst;
        size_t joinedCount = rowCount;
        bool ordered = true;
        for (size_t i = 1; ordered && i < rowCount; ++i)
            ordered = rowFirst[i].Left > rowFirst[i - 1].Right;
        if (!ordered) {
            const size_t aboveCount = y > 0 ? rowStart[size_t(y)] - rowStart[size_t(y) - 1] : 0;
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
            joined = merged.data();
            joinedCount = merged.size();
        }
        if (covered == 0 && joinedCount == 0)
            continue;

        uint32_t* d = FOwner.ScanLine(area.Top + y) + area.Left;
        const uint32_t* s = source.ScanLine(area.Top + y + oy) + (area.Left + ox);
        if (covered == w) {
            CopyPixels(d, s, size_t(w));
            continue;
        }
        if (covered > 0 && !runsValid) {
            selectLeft = FirstSet(mask, lo, hi);
            selectRight = LastSet(mask, selectLeft, hi) + 1;
            spans.clear();
            useSpans = runs <= SweepSpansAlways ||
                       (runs <= SweepMaxSpans && 3 * covered < int64_t(selectRight - selectLeft));
            if (useSpans)
                for (int32_t x = selectLeft; x < selectRight;) {
                    x = FirstSet(mask, x, selectRight);
                    int32_t l = x;
                    x = FirstClear(mask, x, selectRight);
                    spans.push_back({l, x});
                }
            runsValid = true;
        }
        // The mask's pixels in [A, B): as spans when it has few runs, else
        // by one masked select over the stretch that holds them.
        auto copyMasked = [&](int32_t a, int32_t b) {
            a = std::max(a, selectLeft);
            b = std::min(b, selectRight);
            if (covered == 0 || a >= b)
                return;
            if (b - a <= PrefetchStretch && y + 1 < h) {
                // A short stretch a row (tiles beside a strip) is too short
                // for the processor to see the stream and fetch ahead: ask
                // for the next row's lines, which the next row mostly uses.
                uint32_t* dn = FOwner.ScanLine(area.Top + y + 1) + area.Left;
                const uint32_t* sn = source.ScanLine(area.Top + y + 1 + oy) + (area.Left + ox);
                for (int32_t x = a; x < b; x += 16) {
                    __builtin_prefetch(dn + x, 1);
                    __builtin_prefetch(sn + x, 0);
                }
            }
            if (!useSpans) {
                MaskedSelect(d + a, s + a, mask + a, size_t(b - a));
                return;
            }
            for (const TSpan& sp : spans) {
                int32_t l = std::max(sp.Left, a), r = std::min(sp.Right, b);
                if (l < r)
                    CopyPixels(d + l, s + l, size_t(r - l));
            }
        };
        // Each pixel once: the row spans whole, the mask in the gaps.
        int32_t at = 0;
        for (const TSpan* sp = joined; sp != joined + joinedCount; ++sp) {
            copyMasked(at, sp->Left);
            CopyPixels(d + sp->Left, s + sp->Left, size_t(sp->Right - sp->Left));
            at = sp->Right;
        }
        copyMasked(at, w);
    }
}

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
        const uint32_t* s = source.ScanLine(area.Top + y + oy) + ox;
        // Overlapping and touching spans are copied as one.
        last = first + JoinTouching(first, size_t(last - first));
        for (const TSpan* sp = first; sp != last; ++sp)
            std::memcpy(d + sp->Left, s + sp->Left, size_t(sp->Right - sp->Left) * 4);
    }
}

void TCanvas::Draw(int32_t x, int32_t y, const TBitmap& source)
{
    std::lock_guard lock(FMutex);
    if (!FOwner.Image() || !source.Image())
        return;
    TRect area{x, y, Clamp32(int64_t(x) + source.Width()), Clamp32(int64_t(y) + source.Height())};
    if (FClip && FClip->IsDeferred() && FClip->Layers().size() == 1 && &source != &FOwner) {
        // One list: its wide rectangles as row spans, its narrow ones swept,
        // in one pass down the rows.
        CopyThroughLayers(area, source, -x, -y, FClip->Layers(), true, {});
    } else if (FClip && FClip->IsDeferred() && &source != &FOwner) {
        // An intersection of lists: one sweep, each list's wide part banded
        // and laid over its row, its narrow part swept.
        const auto& layers = FClip->Layers();
        std::vector<TRegion> wide;
        wide.reserve(layers.size());
        std::vector<const TRegion*> wideParts;
        std::vector<TRect>& w = FScratch.Wide;
        for (const auto& list : layers) {
            w.clear();
            for (const TRect& r : list)
                if (Wide(r))
                    w.push_back(r);
            wide.push_back(TRegion::FromRects(w));
            wideParts.push_back(&wide.back());
        }
        CopyThroughLayers(area, source, -x, -y, layers, true, wideParts);
    } else {
        CopyTranslated(area, source, -x, -y);
    }
    Changed(area);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect)
{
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
            if (row == current || row < 0 || row >= source.Height() || lastColumn < 0)
                return;
            const char* p = reinterpret_cast<const char*>(source.ScanLine(int32_t(row)) + firstColumn);
            const char* last = reinterpret_cast<const char*>(source.ScanLine(int32_t(row)) + lastColumn);
            for (; p <= last; p += 64)
                __builtin_prefetch(p);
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
                        if (c < 0) {
                            ++x;
                            continue;
                        }
                        if (runEnd[at] == int32_t(at) + 1) { // mirrored or scaled here
                            int32_t end = std::min(backEnd[at] + area.Left, spans[i].Right);
#if defined(__SSE2__)
                            // Four pixels at a time, reversed in the register.
                            // Not from the canvas's own bitmap: there the
                            // pixel order below decides an overlapping copy.
                            if (&source != &FOwner)
                                for (; x + 4 <= end; x += 4, c -= 4) {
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
    if (FCanvas.FClip && FCanvas.FOwner.Image())
        pixman_image_set_clip_region32(FCanvas.FOwner.Image(), FCanvas.FClip->Native());
}

TCanvasClipScope::~TCanvasClipScope()
{
    if (FCanvas.FClip && FCanvas.FOwner.Image())
        pixman_image_set_clip_region32(FCanvas.FOwner.Image(), nullptr);
}

} // namespace lf
