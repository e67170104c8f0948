// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A device context: a drawing target outside our own bitmaps, such as a
// foreign window that the preview paints into. Only the plain copy of a whole
// bitmap is needed of it. TMemoryDC is one over a bitmap of its own, for
// tests and tools.
#include "platform/raster/Bitmap.h"

#include <cstdint>

namespace lf {

class TDeviceContext {
public:
    virtual ~TDeviceContext() = default;
    // Copies Source whole, at its own size, with its top-left at (X, Y): a
    // plain source copy. What falls outside the target is dropped; an empty
    // Source draws nothing.
    virtual void CopyBitmap(int32_t x, int32_t y, const TBitmap& source) = 0;
};

class TMemoryDC : public TDeviceContext {
public:
    TMemoryDC(int32_t width, int32_t height) : FBitmap(width, height) {}
    void CopyBitmap(int32_t x, int32_t y, const TBitmap& source) override;
    TBitmap& Bitmap() { return FBitmap; }
    // How many copies reached this target (empty ones included).
    int32_t CopyCount() const { return FCopyCount; }

private:
    TBitmap FBitmap;
    int32_t FCopyCount = 0;
};

} // namespace lf
