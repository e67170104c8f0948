// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pixel kernels of the canvas's copies (inside platform/raster only):
// row copies, the masked select, and the byte-mask and column-count rows
// that the clip sweep keeps. SSE2 where the target has it, AVX2 for the
// select where the processor has it; plain loops otherwise. Inline, as they
// run once or more per row of every frame.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lf::kernels {

// Dst[i] := Src[i] where Mask[i] is set (0xFF), else keeps Dst[i]. The
// mask is a byte a pixel, so that a mask row stays small in the cache and
// the select reads little besides the two rows. The widest form the
// processor has, chosen once.
void MaskedSelect(uint32_t* dst, const uint32_t* src, const uint8_t* mask, size_t count);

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

inline TRowStats Stats(const uint8_t* mask, int32_t a, int32_t b)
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
inline constexpr bool LowFirst = std::endian::native == std::endian::little;

inline int32_t FirstSet(const uint8_t* mask, int32_t a, int32_t b)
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

inline int32_t FirstClear(const uint8_t* mask, int32_t a, int32_t b)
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

// Over [A, B): Fresh keeps what Revealed lacks, and Revealed takes it, so
// that what a copy through Fresh writes is never written again. With Cover
// null, Fresh starts set over all of it. Says whether any of Fresh is left
// set, and whether all of Revealed is set now.
struct TRevealed {
    bool Any = false, All = false;
};

inline TRevealed TakeUnrevealed(uint8_t* fresh, const uint8_t* cover, uint8_t* revealed, int32_t a, int32_t b)
{
    int32_t x = a;
    uint8_t any = 0, all = 0xFF;
#if defined(__SSE2__)
    auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const __m128i ones = _mm_set1_epi8(-1);
    __m128i anyV = _mm_setzero_si128(), allV = ones;
    for (; x + 16 <= b; x += 16) {
        const __m128i r = load(revealed + x);
        const __m128i f = _mm_andnot_si128(r, cover ? load(cover + x) : ones);
        const __m128i now = _mm_or_si128(r, f);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(fresh + x), f);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(revealed + x), now);
        anyV = _mm_or_si128(anyV, f);
        allV = _mm_and_si128(allV, now);
    }
    any = uint8_t(_mm_movemask_epi8(anyV) != 0);
    all = uint8_t(_mm_movemask_epi8(allV) == 0xFFFF ? 0xFF : 0);
#endif
    for (; x < b; ++x) {
        fresh[x] = uint8_t((cover ? cover[x] : 0xFF) & ~revealed[x]);
        revealed[x] = uint8_t(revealed[x] | fresh[x]);
        any |= fresh[x];
        all &= revealed[x];
    }
    return {any != 0, all == 0xFF};
}

inline int32_t LastSet(const uint8_t* mask, int32_t a, int32_t b)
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
inline void CoveredOf(const uint32_t* count, uint8_t* out, int32_t a, int32_t b)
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
inline void MaskOf(const uint8_t* const* narrow, const uint8_t* const* banded, size_t lists, uint8_t* mask, int32_t a,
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

} // namespace lf::kernels
