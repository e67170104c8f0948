// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/raster/StretchCopy.h"

#include "platform/raster/Bitmap.h"
#include "platform/raster/CanvasBands.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lf::canvas {

namespace {

// The source column of every destination column of an area, -1 where the
// source has none; and where the source columns run on one by one (most of
// a copy that scales by a pixel or two) or back one by one (a mirrored
// copy), where each such run ends, so that whole runs are copied at once.
struct TColumns {
    std::vector<int32_t> Source, RunEnd, BackEnd;
    int32_t First = INT32_MAX, Last = -1; // the least and greatest source column
};

TColumns ColumnsOf(const TRect& area, const TAxis& ax, int32_t sourceWidth)
{
    TColumns c;
    const size_t n = size_t(area.Right - area.Left);
    c.Source.resize(n);
    for (int32_t x = area.Left; x < area.Right; ++x) {
        int64_t s = ax.Map(x);
        c.Source[size_t(x - area.Left)] = s >= 0 && s < sourceWidth ? int32_t(s) : -1;
    }
    const std::vector<int32_t>& column = c.Source;
    c.RunEnd.resize(n);
    c.BackEnd.resize(n);
    for (size_t i = n; i-- > 0;) {
        c.RunEnd[i] = i + 1 < n && column[i] >= 0 && column[i + 1] == column[i] + 1 ? c.RunEnd[i + 1] : int32_t(i + 1);
        c.BackEnd[i] = i + 1 < n && column[i] > 0 && column[i + 1] == column[i] - 1 ? c.BackEnd[i + 1] : int32_t(i + 1);
    }
    for (int32_t s : column)
        if (s >= 0) {
            c.First = std::min(c.First, s);
            c.Last = std::max(c.Last, s);
        }
    return c;
}

// Fetches the source row's piece that the columns read, while the row
// before is copied: the pieces of a narrow copy (the unfold band) are too
// short and far apart for the hardware to see the stream coming, and a
// frame of it would cost more than a plain full-frame copy.
void PrefetchRow(const TBitmap& source, const TColumns& columns, int64_t row, int64_t current)
{
    if (row == current || row < 0 || row >= source.Height() || columns.Last < 0)
        return;
    const char* p = reinterpret_cast<const char*>(source.ScanLine(int32_t(row)) + columns.First);
    const char* last = reinterpret_cast<const char*>(source.ScanLine(int32_t(row)) + columns.Last);
    for (; p <= last; p += 64)
        __builtin_prefetch(p);
    __builtin_prefetch(last);
}

// Destination pixels [X, Right) of one row from source row S, from column
// Area.Left on.
void CopySpan(uint32_t* d, const uint32_t* s, int32_t x, int32_t right, const TRect& area, const TColumns& columns)
{
    while (x < right) {
        size_t at = size_t(x - area.Left);
        int32_t c = columns.Source[at];
        if (c < 0) {
            ++x;
            continue;
        }
        if (columns.RunEnd[at] == int32_t(at) + 1) { // mirrored or scaled here
            int32_t end = std::min(columns.BackEnd[at] + area.Left, right);
#if defined(__SSE2__)
            // Four pixels at a time, reversed in the register.
            for (; x + 4 <= end; x += 4, c -= 4) {
                __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + c - 3));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_shuffle_epi32(v, 0x1B));
            }
#endif
            // The rest pixel by pixel.
            for (; x < end; ++x)
                d[x] = s[c--];
            continue;
        }
        int32_t end = std::min(columns.RunEnd[at] + area.Left, right);
        std::memcpy(d + x, s + c, size_t(end - x) * 4);
        x = end;
    }
}

} // namespace

void StretchCopy(TBitmap& target, const TRegion* clip, const TRect& area, const TBitmap& source, const TAxis& ax,
                 const TAxis& ay)
{
    const TColumns columns = ColumnsOf(area, ax, source.Width());
    auto copyBand = [&](int32_t top, int32_t bottom, const TSpan* spans, size_t count) {
        for (int32_t y = top; y < bottom; ++y) {
            int64_t row = ay.Map(y);
            if (row < 0 || row >= source.Height())
                continue;
            uint32_t* d = target.ScanLine(y);
            const uint32_t* s = source.ScanLine(int32_t(row));
            if (y + 1 < bottom)
                PrefetchRow(source, columns, ay.Map(y + 1), row);
            for (size_t i = 0; i < count; ++i)
                CopySpan(d, s, spans[i].Left, spans[i].Right, area, columns);
        }
    };
    ForEachBand(area, {0, 0, target.Width(), target.Height()}, clip, copyBand);
}

} // namespace lf::canvas
