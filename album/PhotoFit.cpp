// SPDX-License-Identifier: GPL-3.0-or-later
#include "album/PhotoFit.h"

#include "platform/raster/Canvas.h"
#include "platform/core/IntMath.h"
#include "platform/raster/JpegImage.h"

#include <algorithm>
#include <cstring>

namespace lf {

namespace {

// Scales a photo down into a bitmap and blacks out the rest. A fit first computes the centred
// target rectangle, paints the border, then loops: the resampler names the source row it needs,
// the source callback fills one line buffer with it, and the resampler blends it into target rows.
// The needed rows only ever increase, so a decoder that reads forwards can serve as the source.
// The resampler and the line buffer belong to the fitter and are restarted for each photo, so one
// fitter must not run two fits at once.
constexpr uint32_t Black = 0xFF000000u; // as the canvas's own fills write it

// Integer division in C++ truncates towards zero, so an inexact quotient of mixed signs is lowered
// by one: FloorDiv(-3, 2) is -2, not -1.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

void FillBlack(uint32_t* row, int32_t count)
{
    if (count > 0)
        std::fill_n(row, count, Black);
}

// Everything of View (of Bitmap) outside Rect becomes black.
void BlackAround(TBitmap& bitmap, const TRect& r, const TRect& view)
{
    for (int32_t y = view.Top; y < view.Bottom; ++y) {
        uint32_t* row = bitmap.ScanLine(y) + view.Left;
        // A rectangle without width has no left and right strips to paint, so its rows are blacked
        // out whole.
        if (y < r.Top || y >= r.Bottom || r.Width() <= 0) {
            FillBlack(row, view.Width());
        } else {
            FillBlack(row, r.Left - view.Left);
            FillBlack(row + (r.Right - view.Left), view.Right - r.Right);
        }
    }
}

void BlackAround(TBitmap& bitmap, const TRect& r) { BlackAround(bitmap, r, {0, 0, bitmap.Width(), bitmap.Height()}); }

} // namespace

// Width is limited first, then height. For 4000 x 3000 in 1920 x 1080, the width step gives 1920 x
// 1440, which is too tall, so the height step gives 1440 x 1080 with 240 black columns on each
// side.
TRect FitRect(int32_t sw, int32_t sh, int32_t dw, int32_t dh)
{
    int32_t l, t, w, h;
    if (sw < dw) {
        l = (dw - sw) >> 1;
        w = sw;
        h = sh;
    } else {
        l = 0;
        w = dw;
        h = MulDiv(dw, sh, sw);
    }
    if (h < dh) {
        t = (dh - h) >> 1;
    } else {
        t = 0;
        w = MulDiv(dh, w, h); // from the w and h above, already rounded
        h = dh;
        l = (dw - w) >> 1;
    }
    return {l, t, l + w, t + h};
}

std::vector<TBilinearTap> BilinearTaps(int32_t s, int32_t d)
{
    std::vector<TBilinearTap> taps;
    if (s <= 0 || d <= 0)
        return taps;
    taps.resize(size_t(d));
    for (int32_t i = 0; i < d; ++i) {
        // In 1/256 of a source pixel, computed in 64 bits. Halving 4 pixels to 2 gives p = 128 and
        // 640, so target 0 blends sources 0 and 1 equally, and target 1 blends 2 and 3.
        int64_t p = FloorDiv(((2 * int64_t(i) + 1) * s - d) * 256, 2 * int64_t(d));
        // Negative only when the target is larger than the source, where the first centres fall
        // before the first source centre.
        if (p < 0)
            p = 0;
        int32_t first = int32_t(p >> 8);
        uint32_t weight = uint32_t(p & 255);
        if (first >= s - 1) {
            first = s - 1;
            weight = 0;
        }
        taps[size_t(i)] = {first, weight ? first + 1 : first, weight};
    }
    return taps;
}

void TBilinearRows::Start(int32_t sourceWidth, int32_t sourceHeight, TBitmap& target, const TRect& rect)
{
    FTarget = &target;
    FRect = rect;
    FSourceWidth = sourceWidth;
    FSourceHeight = sourceHeight;
    // Both sizes must match: a row copy needs equal widths, and row n must land on target row n.
    FCopy = rect.Width() == sourceWidth && rect.Height() == sourceHeight;
    FColumnTaps = BilinearTaps(sourceWidth, rect.Width());
    FRowTaps = BilinearTaps(sourceHeight, rect.Height());
    FColumnFirst.resize(FColumnTaps.size());
    FColumnWeight.resize(FColumnTaps.size());
    for (size_t i = 0; i < FColumnTaps.size(); ++i) {
        FColumnFirst[i] = FColumnTaps[i].First;
        FColumnWeight[i] = FColumnTaps[i].Weight;
    }
    FNextTarget = 0;
    // Forget the previous photo's rows, or an equal row number would pass for one already
    // resampled.
    FHeld[0] = FHeld[1] = -1;
    if (!FCopy)
        for (int i = 0; i < 2; ++i) {
            FRedBlue[i].resize(FColumnTaps.size());
            FGreen[i].resize(FColumnTaps.size());
        }
}

int32_t TBilinearRows::NextNeededRow() const
{
    if (Done())
        return FSourceHeight;
    // The upper row is asked for before the lower one, which keeps the requests in increasing
    // order. In copy mode nothing is ever held, so this returns the target row's own number.
    const TBilinearTap& tap = FRowTaps[size_t(FNextTarget)];
    if (FHeld[0] != tap.First && FHeld[1] != tap.First)
        return tap.First;
    return tap.Second; // held already when the weight is 0: EmitRow runs first
}

// The two inner loops, where a slide load spends its time after decoding.
// Plain loops over unaliased arrays that the compiler vectorises; on CPUs
// with AVX2 a second copy of each is chosen at load time (by an ifunc
// resolver, which runs before a sanitizer's runtime is up: not under them).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__) &&               \
    !defined(__SANITIZE_THREAD__)
#define LF_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define LF_VECTOR_CLONES
#endif

namespace {

// Pixels must hold one pixel more than the row (read with weight 0).
LF_VECTOR_CLONES
void HorizontalPass(const uint32_t* __restrict pixels, const int32_t* __restrict first,
                    const uint32_t* __restrict weight, uint32_t* __restrict redBlue, uint32_t* __restrict green,
                    size_t n)
{
    for (size_t x = 0; x < n; ++x) {
        // The two neighbours in one load.
        uint64_t pair;
        std::memcpy(&pair, pixels + first[x], sizeof pair);
        // The low half is the left pixel because x86 and other little-endian machines store it
        // first.
        uint32_t a = uint32_t(pair), b = uint32_t(pair >> 32);
        uint32_t w = weight[x], w0 = 256 - w;
        // Red and blue side by side in 16-bit lanes: each sum is at most
        // 255 * 256, so nothing carries from one lane to the other.
        redBlue[x] = (a & 0xFF00FFu) * w0 + (b & 0xFF00FFu) * w;
        green[x] = ((a >> 8) & 0xFFu) * w0 + ((b >> 8) & 0xFFu) * w;
    }
}

LF_VECTOR_CLONES
void VerticalPass(const uint32_t* __restrict rb0, const uint32_t* __restrict g0, const uint32_t* __restrict rb1,
                  const uint32_t* __restrict g1, uint32_t w, uint32_t* __restrict out, size_t n)
{
    // The horizontal pass left values scaled by 256, and these weights scale by 256 again. The
    // largest sum, 255 * 65536 + 32768, fits 32 bits and still shifts down to 255; the 32768
    // rounds to nearest.
    const uint32_t w0 = 256 - w;
    for (size_t x = 0; x < n; ++x) {
        uint32_t r = ((rb0[x] >> 16) * w0 + (rb1[x] >> 16) * w + 32768) >> 16;
        uint32_t b = ((rb0[x] & 0xFFFFu) * w0 + (rb1[x] & 0xFFFFu) * w + 32768) >> 16;
        uint32_t g = (g0[x] * w0 + g1[x] * w + 32768) >> 16;
        out[x] = Black | (r << 16) | (g << 8) | b;
    }
}

} // namespace

void TBilinearRows::Horizontal(const uint32_t* pixels, uint32_t* redBlue, uint32_t* green) const
{
    HorizontalPass(pixels, FColumnFirst.data(), FColumnWeight.data(), redBlue, green, FColumnTaps.size());
}

// Both rows of the tap must be held already: a row not found in slot 0 is taken to be in slot 1
// without a check. With weight 0 both point to the same slot.
void TBilinearRows::EmitRow(int32_t targetRow)
{
    const TBilinearTap& tap = FRowTaps[size_t(targetRow)];
    int s0 = FHeld[0] == tap.First ? 0 : 1;
    int s1 = FHeld[0] == tap.Second ? 0 : 1;
    VerticalPass(FRedBlue[s0].data(), FGreen[s0].data(), FRedBlue[s1].data(), FGreen[s1].data(), tap.Weight,
                 FTarget->ScanLine(FRect.Top + targetRow) + FRect.Left, FColumnTaps.size());
}

void TBilinearRows::PushRow(int32_t sourceRow, const uint32_t* pixels)
{
    // A row that is not the next one needed is dropped, so surplus or repeated rows do no harm.
    if (Done() || sourceRow != NextNeededRow())
        return;
    if (FCopy) {
        std::memcpy(FTarget->ScanLine(FRect.Top + sourceRow) + FRect.Left, pixels,
                    size_t(FSourceWidth) * sizeof(uint32_t));
        ++FNextTarget;
        return;
    }
    // Keep the row that the current target row still reads; replace the other.
    int32_t first = FRowTaps[size_t(FNextTarget)].First;
    // With rows 4 and 5 held and a target row that reads 5 and 6, row 6 overwrites 4. If neither
    // held row is wanted, the older one goes.
    int slot = FHeld[0] == first ? 1 : FHeld[1] == first ? 0 : (FHeld[0] < FHeld[1] ? 0 : 1);
    Horizontal(pixels, FRedBlue[slot].data(), FGreen[slot].data());
    FHeld[slot] = sourceRow;
    // One source row may complete several target rows when stretching: for 2 rows onto 4, row 0
    // completes target 0 and row 1 completes targets 1 to 3.
    while (!Done()) {
        const TBilinearTap& tap = FRowTaps[size_t(FNextTarget)];
        bool have =
            (FHeld[0] == tap.First || FHeld[1] == tap.First) && (FHeld[0] == tap.Second || FHeld[1] == tap.Second);
        if (!have)
            break;
        EmitRow(FNextTarget++);
    }
}

template <typename TReadRow>
TRect TPhotoFitter::FitRows(int32_t width, int32_t height, TBitmap& bitmap, const TRect& view, TReadRow readRow)
{
    TRect r = FitRect(width, height, view.Width(), view.Height());
    r = {r.Left + view.Left, r.Top + view.Top, r.Right + view.Left, r.Bottom + view.Top};
    BlackAround(bitmap, r, view);
    // A very flat or narrow photo can round to nothing, as 10000 x 1 does in a view 1000 wide; the
    // view is then left all black.
    if (r.Width() <= 0 || r.Height() <= 0)
        return r;
    FRows.Start(width, height, bitmap, r);
    // One pixel beyond the row, since the horizontal pass loads pixels in pairs even at the last
    // column. It is set once here and the callbacks fill only the photo's width.
    FLine.resize(size_t(width) + 1);
    FLine.back() = 0;
    while (!FRows.Done()) {
        int32_t row = FRows.NextNeededRow();
        readRow(row, FLine.data());
        FRows.PushRow(row, FLine.data());
    }
    return r;
}

void TPhotoFitter::Fit(TJpegImage& photo, TBitmap& bitmap)
{
    TCanvasLock lock(bitmap.Canvas());
    if (!bitmap.Empty())
        FitInto(photo, bitmap, {0, 0, bitmap.Width(), bitmap.Height()});
}

TRect TPhotoFitter::FitInto(TJpegImage& photo, TBitmap& bitmap, const TRect& view)
{
    if (view.Empty())
        return {};
    return FitRows(photo.Width(), photo.Height(), bitmap, view, [&](int32_t row, uint32_t* line) {
        // The decoder cannot go back, so it must not yet have passed the first needed row. With
        // its next row at 3 and row 5 needed, two rows are skipped.
        photo.SkipRows(row - photo.NextRow());
        photo.ReadRow(line);
    });
}

void TPhotoFitter::Fit(const TBitmap& photo, TBitmap& bitmap)
{
    TCanvasLock lock(bitmap.Canvas());
    if (bitmap.Empty())
        return;
    if (photo.Empty()) {
        // The empty rectangle has no width, so every row of the bitmap turns black.
        BlackAround(bitmap, {});
        return;
    }
    FitRows(photo.Width(), photo.Height(), bitmap, {0, 0, bitmap.Width(), bitmap.Height()},
            [&](int32_t row, uint32_t* line) { std::copy_n(photo.ScanLine(row), photo.Width(), line); });
}

// The temporary fitter gives up its buffers after each call; a caller fitting many photos keeps a
// TPhotoFitter instead.
void FitPhoto(TJpegImage& photo, TBitmap& bitmap) { TPhotoFitter().Fit(photo, bitmap); }
void FitPhoto(const TBitmap& photo, TBitmap& bitmap) { TPhotoFitter().Fit(photo, bitmap); }

} // namespace lf
