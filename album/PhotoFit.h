// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Fitting a photo into the view: keep its proportions, centre it, never
// enlarge, black around it, bilinear resampling when it shrinks.
//
// The resampler is streaming. Bilinear filtering reads, for each target
// pixel, the 2 x 2 source pixels nearest to its mapped position, so a target
// row needs exactly two source rows. Rows are taken from the decoder in
// order; each row some target row needs is first resampled horizontally and
// kept (at most two are kept), the rest are passed over. The whole decoded
// photo is never held: a 24-megapixel photo costs two rows of the target's
// width instead of 96 MB.
//
// Sample positions are those of pixel centres: target pixel d of D maps to
// source position p = (d + 0.5) * S / D - 0.5 of S. In fixed point,
// P = floor(((2d + 1) * S - D) * 256 / (2D)), clamped to 0 below; the left
// (top) source pixel is P / 256 and the weight of its neighbour P % 256; from
// the last source pixel on, that pixel alone is used. A channel is
//   ((a * (256 - fx) + b * fx) * (256 - fy) + (c * (256 - fx) + d * fx) * fy + 32768) >> 16
// with a, b the upper and c, d the lower pair. At the same size every weight
// is 0 and the pixels are copied unchanged.
#include "platform/raster/Bitmap.h"
#include "platform/core/Rect.h"

#include <cstdint>
#include <vector>

namespace lf {

class TJpegImage;

// Where a PhotoWidth x PhotoHeight photo goes in a ViewWidth x ViewHeight
// view (Right and Bottom exclusive); the arithmetic rounds as MulDiv.
TRect FitRect(int32_t photoWidth, int32_t photoHeight, int32_t viewWidth, int32_t viewHeight);

// One axis of the resampling: for each target index, the source pair and
// the weight of the second.
struct TBilinearTap {
    int32_t First, Second; // Second == First when the weight is 0
    uint32_t Weight;       // 0..255
};
std::vector<TBilinearTap> BilinearTaps(int32_t sourceSize, int32_t targetSize);

// Resamples a source of SourceWidth x SourceHeight, delivered row by row from
// the top, into Rect of Target (which must lie inside Target).
class TBilinearRows {
public:
    void Start(int32_t sourceWidth, int32_t sourceHeight, TBitmap& target, const TRect& rect);
    // The next source row this resampler needs, or SourceHeight when done.
    int32_t NextNeededRow() const;
    // Source row SourceRow (x8r8g8b8), in increasing order; rows that
    // NextNeededRow passes over may be skipped. Pixels holds SourceWidth + 1
    // pixels: each target pixel loads its two neighbours at once, and the
    // last one reads the extra pixel with weight 0.
    void PushRow(int32_t sourceRow, const uint32_t* pixels);
    bool Done() const { return FNextTarget >= int32_t(FRowTaps.size()); }

private:
    void Horizontal(const uint32_t* pixels, uint32_t* redBlue, uint32_t* green) const;
    void EmitRow(int32_t targetRow);

    TBitmap* FTarget = nullptr;
    TRect FRect;
    int32_t FSourceWidth = 0, FSourceHeight = 0;
    bool FCopy = false; // same size: rows copied unchanged
    std::vector<TBilinearTap> FColumnTaps, FRowTaps;
    // The column taps as separate arrays, which vectorise as gathers.
    std::vector<int32_t> FColumnFirst;
    std::vector<uint32_t> FColumnWeight;
    int32_t FNextTarget = 0;
    // Two horizontally resampled source rows, each as 16-bit red|blue lanes
    // and green, with the source row each holds (-1: none).
    std::vector<uint32_t> FRedBlue[2], FGreen[2];
    int32_t FHeld[2] = {-1, -1};
};

// Fills the whole of Bitmap with black outside R and the resampled photo
// inside, where R = FitRect(photo size, Bitmap size). Holds Bitmap's canvas
// lock while it paints. The photo's rows are read up to the last one the
// resampling needs, those between needed rows skipped; rows after it are
// left unread. A fitter keeps its buffers between photos.
class TPhotoFitter {
public:
    void Fit(TJpegImage& photo, TBitmap& bitmap);
    void Fit(const TBitmap& photo, TBitmap& bitmap);
    // The same into View of Bitmap (inside it) as if View were the whole
    // bitmap: R = FitRect(photo size, View's size) moved to View's corner,
    // black in View around it; nothing outside View is written. Takes no
    // lock: the caller has Bitmap to itself (two fitters may fill two
    // views of one bitmap at once). Returns R.
    TRect FitInto(TJpegImage& photo, TBitmap& bitmap, const TRect& view);

private:
    // The fitting the sources share; ReadRow(row, line) fills one source row.
    template <typename TReadRow>
    TRect FitRows(int32_t width, int32_t height, TBitmap& bitmap, const TRect& view, TReadRow readRow);

    TBilinearRows FRows;
    std::vector<uint32_t> FLine;
};

void FitPhoto(TJpegImage& photo, TBitmap& bitmap);
void FitPhoto(const TBitmap& photo, TBitmap& bitmap);

} // namespace lf
