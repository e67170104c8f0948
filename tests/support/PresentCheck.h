// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a surface was shown against what changed in its frame. Over the
// slide changes of an album whose photos fill the surface and hold no black
// pixel, every pixel of every transition step changes from black to the
// photo or back, so the pixels a surface presents after a step must be
// exactly those in which the frame differs from the frame after the step
// before: none left out, none more.
#include "platform/core/Rect.h"
#include "platform/raster/Bitmap.h"
#include "platform/raster/Canvas.h"
#include "tests/support/AlbumFile.h"
#include "tests/support/JpegFixture.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace lf::test {

// An album of three photos of Width x Height, far from black everywhere,
// played forward with a band effect drawn in place, a column effect, a grid
// of strips and a random dissolve.
inline void WritePresentAlbum(const std::string& path, int32_t width, int32_t height)
{
    TTestAlbum album;
    for (int k = 0; k < 3; ++k)
        album.Photos.push_back(EncodeJpeg({.Width = width, .Height = height}, [k, width](int32_t y, uint8_t* rgb) {
            for (int32_t x = 0; x < width; ++x) {
                rgb[3 * x] = uint8_t(60 + (x * 3 + k * 40) % 150);
                rgb[3 * x + 1] = uint8_t(70 + (y * 2 + x) % 140);
                rgb[3 * x + 2] = uint8_t(80 + (k * 50 + y) % 120);
            }
        }));
    album.Effects = {8, 16, 18, 31};
    album.PhotoOrder = album.EffectOrder = 1; // forward
    WriteAlbumFile(path, {'E', 'L', 'F'}, album);
}

// The pixels that changed in the show's frame at each transition step, and
// the pixels the surface presented. At each present's end (the next step
// for a surface that presents right after each step; each paint or commit
// for one that may take several steps at once) the two since the last such
// point must be the same.
class TPresentCheck {
public:
    TPresentCheck(int32_t width, int32_t height) : FWidth(width), FHeight(height) {}

    // The frame as the show hands it after each step (OnFrame, under the
    // frame's lock).
    void Step(const TBitmap& frame, int progress)
    {
        if (progress < 0 || FLast.empty())
            return;
        if (FAtSteps)
            Evaluate();
        for (int32_t y = 0; y < FHeight; ++y) {
            const uint32_t* row = frame.ScanLine(y);
            for (int32_t x = 0; x < FWidth; ++x) {
                const size_t i = size_t(y) * size_t(FWidth) + size_t(x);
                if (FLast[i] != (row[x] & 0xFFFFFF)) {
                    FChanged[i] = 1;
                    FLast[i] = row[x] & 0xFFFFFF;
                }
            }
        }
        ++FSteps;
        FPending = true;
    }
    // A rectangle the surface presented.
    void Presented(const TRect& r)
    {
        if (FLast.empty())
            return; // before the first step
        const TRect c = ClampTo(r, FWidth, FHeight);
        for (int32_t y = c.Top; y < c.Bottom; ++y)
            std::fill_n(FPresented.begin() + ptrdiff_t(y) * FWidth + c.Left, c.Width(), uint8_t(1));
    }
    // The frame before the first step (the photo shown at the start);
    // AtSteps: the surface presents each step before the next is drawn.
    void Start(TBitmap& frame, bool atSteps)
    {
        FAtSteps = atSteps;
        TCanvasLock lock(frame.Canvas());
        FLast.resize(size_t(FWidth) * size_t(FHeight));
        FChanged.assign(FLast.size(), 0);
        FPresented.assign(FLast.size(), 0);
        for (int32_t y = 0; y < FHeight; ++y)
            for (int32_t x = 0; x < FWidth; ++x)
                FLast[size_t(y) * size_t(FWidth) + size_t(x)] = frame.Pixel(x, y) & 0xFFFFFF;
    }
    // The end of a present: what changed since the last one against what
    // was presented since.
    void Evaluate()
    {
        for (size_t i = 0; i < FChanged.size(); ++i) {
            FMissed += FChanged[i] && !FPresented[i];
            FExtra += !FChanged[i] && FPresented[i];
            FChangedTotal += FChanged[i];
            FPresentedTotal += FPresented[i];
        }
        std::fill(FChanged.begin(), FChanged.end(), 0);
        std::fill(FPresented.begin(), FPresented.end(), 0);
        FPending = false;
    }

    int Steps() const { return FSteps; }
    // Steps drawn since the last present's end.
    bool Pending() const { return FPending; }
    int64_t Missed() const { return FMissed; }
    int64_t Extra() const { return FExtra; }
    int64_t ChangedTotal() const { return FChangedTotal; }
    int64_t PresentedTotal() const { return FPresentedTotal; }

private:
    const int32_t FWidth, FHeight;
    bool FAtSteps = true;
    bool FPending = false;
    std::vector<uint32_t> FLast;
    std::vector<uint8_t> FChanged, FPresented;
    int FSteps = 0;
    int64_t FMissed = 0, FExtra = 0, FChangedTotal = 0, FPresentedTotal = 0;
};

} // namespace lf::test
