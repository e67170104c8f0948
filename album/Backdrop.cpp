// SPDX-License-Identifier: GPL-3.0-or-later
#include "album/Backdrop.h"

#include "platform/raster/BilinearStretch.h"

#include <algorithm>
#include <cmath>

namespace lf {

namespace {

// Samples per small pixel along each axis.
constexpr int32_t Samples = 4;

// Source positions for the samples of Count cells spread over [Start,
// Start + Extent), each kept inside [Low, High).
std::vector<int32_t> SamplePositions(double start, double extent, int32_t count, int32_t low, int32_t high)
{
    std::vector<int32_t> at(size_t(count) * Samples);
    for (int32_t i = 0; i < count; ++i)
        for (int32_t s = 0; s < Samples; ++s) {
            // Takes the middle of each quarter of a cell. For two cells over an extent of 16 from
            // 0, the positions are 1, 3, 5 and 7, then 9, 11, 13 and 15.
            double p = start + (i + (s + 0.5) / Samples) * extent / count;
            at[size_t(i * Samples + s)] = std::clamp(int32_t(p), low, high - 1);
        }
    return at;
}

// One box pass over Count values Step apart: each becomes the mean of the
// 2 * Radius + 1 around it, the end values standing in beyond the ends.
void BoxPass(int32_t* values, int32_t count, int32_t step, int32_t radius, std::vector<int32_t>& line)
{
    // The values are overwritten in place, so the pass averages from a copy; otherwise later means
    // would mix in values already blurred.
    line.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i)
        line[size_t(i)] = values[i * step];
    const int32_t width = 2 * radius + 1;
    for (int32_t i = 0; i < count; ++i) {
        int32_t sum = 0;
        for (int32_t k = i - radius; k <= i + radius; ++k)
            sum += line[size_t(std::clamp(k, 0, count - 1))];
        values[i * step] = (sum + width / 2) / width;
    }
}

} // namespace

void TBackdropPainter::Sample(const TBitmap& bitmap, const TRect& r, const TRect& view)
{
    const int32_t w = view.Width(), h = view.Height();
    // A step of at least 1 keeps a view smaller than Cells at its own size. A view of 1920 x 1080
    // has a step of 20 and gives a small image of 96 x 54.
    const double step = std::max(1.0, std::max(w, h) / double(Cells));
    const int32_t sw = std::max(1, int32_t(std::lround(w / step))), sh = std::max(1, int32_t(std::lround(h / step)));
    // The largest part of the photo with the view's proportions, centred:
    // what the photo scaled to cover the view would show.
    double cw = r.Width(), ch = r.Height();
    // Compares the proportions by cross-multiplying in 64 bits, without division. A photo of 600 x
    // 1080 in a 1920 x 1080 view keeps its full width and uses the middle 337.5 rows.
    if (int64_t(r.Width()) * h > int64_t(r.Height()) * w)
        cw = double(r.Height()) * w / h;
    else
        ch = double(r.Width()) * h / w;
    const auto xs = SamplePositions(r.Left + (r.Width() - cw) / 2, cw, sw, r.Left, r.Right);
    const auto ys = SamplePositions(r.Top + (r.Height() - ch) / 2, ch, sh, r.Top, r.Bottom);
    for (auto& plane : FPlanes)
        plane.assign(size_t(sw) * size_t(sh), 0);
    for (int32_t j = 0; j < sh; ++j)
        for (int32_t t = 0; t < Samples; ++t) {
            const uint32_t* row = bitmap.ScanLine(ys[size_t(j * Samples + t)]);
            for (int32_t i = 0; i < sw; ++i) {
                size_t at = size_t(j) * size_t(sw) + size_t(i);
                for (int32_t s = 0; s < Samples; ++s) {
                    uint32_t c = row[xs[size_t(i * Samples + s)]];
                    FPlanes[0][at] += RedOf(c);
                    FPlanes[1][at] += GreenOf(c);
                    FPlanes[2][at] += BlueOf(c);
                }
            }
        }
    // Each cell has summed 16 samples per channel, at most 4080; adding 8 rounds the mean.
    for (auto& plane : FPlanes)
        for (int32_t& v : plane)
            v = (v + Samples * Samples / 2) / (Samples * Samples);
    FSmall.SetSize(sw, sh);
}

// Needs Sample to have run first, as it sizes both the planes and FSmall.
void TBackdropPainter::Blur()
{
    const int32_t sw = FSmall.Width(), sh = FSmall.Height();
    for (auto& plane : FPlanes)
        for (int32_t pass = 0; pass < 3; ++pass) {
            for (int32_t j = 0; j < sh; ++j)
                BoxPass(plane.data() + size_t(j) * size_t(sw), sw, 1, Radius, FLine);
            // A step of one row's width walks down a column with the same pass.
            for (int32_t i = 0; i < sw; ++i)
                BoxPass(plane.data() + i, sh, sw, Radius, FLine);
        }
    // Adding 128 rounds before the division by 256: a full channel of 255 becomes 120.
    auto dim = [](int32_t v) { return uint8_t((uint32_t(v) * Dim + 128) >> 8); };
    for (int32_t j = 0; j < sh; ++j) {
        uint32_t* row = FSmall.ScanLine(j);
        for (int32_t i = 0; i < sw; ++i) {
            size_t at = size_t(j) * size_t(sw) + size_t(i);
            row[i] = 0xFF000000u | RGB(dim(FPlanes[0][at]), dim(FPlanes[1][at]), dim(FPlanes[2][at]));
        }
    }
}

void TBackdropPainter::Paint(TBitmap& bitmap, const TRect& r)
{
    Paint(bitmap, r, {0, 0, bitmap.Width(), bitmap.Height()});
}

void TBackdropPainter::Paint(TBitmap& bitmap, const TRect& r, const TRect& v)
{
    // A rectangle outside its container, or an empty one, leaves the bitmap untouched without any
    // error.
    if (bitmap.Empty() || v.Empty() || v.Left < 0 || v.Top < 0 || v.Right > bitmap.Width() ||
        v.Bottom > bitmap.Height() || r.Width() <= 0 || r.Height() <= 0 || r.Left < v.Left || r.Top < v.Top ||
        r.Right > v.Right || r.Bottom > v.Bottom)
        return;
    if (r == v)
        return; // no bars
    // The photo's pixels are the source, so the sampling reads r alone, whatever the bars hold
    // from before.
    Sample(bitmap, r, v);
    Blur();
    // The upper and lower bars take the full width and the side bars just the photo's height, so
    // no two overlap. A bar is empty where the photo touches that edge.
    const TRect bars[] = {{v.Left, v.Top, v.Right, r.Top},
                          {v.Left, r.Bottom, v.Right, v.Bottom},
                          {v.Left, r.Top, r.Left, r.Bottom},
                          {r.Right, r.Top, v.Right, r.Bottom}};
    // The small image is mapped onto the whole view, not onto each bar, so the bars show matching
    // parts of one picture.
    StretchBilinear(bitmap, v, FSmall, bars);
}

} // namespace lf
