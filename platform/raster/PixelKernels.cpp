// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/raster/PixelKernels.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h> // the AVX2 select, compiled for that target alone
#endif

namespace lf::kernels {

namespace {

// The select four pixels at a time.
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

} // namespace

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

} // namespace lf::kernels
