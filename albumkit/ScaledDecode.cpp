// SPDX-License-Identifier: GPL-3.0-or-later
#include "albumkit/ScaledDecode.h"

#include "platform/raster/JpegError.h"
#include "albumkit/PackError.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace lf::pack {

namespace {

// Grows the calling thread's decode buffer to Size bytes, left uninitialised.
uint8_t* DecodeBuffer(size_t size)
{
    // Kept for the life of the thread and only ever enlarged, so a run of photos settles on one
    // allocation as large as its biggest picture.
    thread_local std::unique_ptr<uint8_t[]> buffer;
    thread_local size_t capacity = 0;
    if (size > capacity) {
        buffer.reset();
        buffer.reset(new uint8_t[size]);
        capacity = size;
    }
    return buffer.get();
}

bool Supported(const jpeg_decompress_struct& info)
{
    // The limit applies to the full size in the header, whatever scale is asked for; the widening
    // cast comes first so that the product cannot wrap in 32 bits.
    return (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB ||
            info.jpeg_color_space == JCS_GRAYSCALE) &&
           int64_t(info.image_width) * info.image_height <= TJpegLimits::MaxPixels;
}

} // namespace

// A fit of 0.25 gives exactly 4/8, and 0.3 gives 4.8, rounded up to 5/8; from 0.5 upwards the
// photo is decoded at full size.
unsigned ScaleEighths(double fit)
{
    // n/8 >= 2 * fit; the epsilon keeps an exact fit from rounding up.
    return std::clamp(unsigned(std::ceil(fit * 16 - 1e-9)), 1u, 8u);
}

std::optional<TScaledPicture> DecodeScaled(const TBytes& jpeg, unsigned eighths, const std::string& path)
{
    TJpegDecompressor decoder;
    jpeg_decompress_struct& info = decoder.Info;
    jpeg_progress_mgr progress{};
    TScaledPicture out;
    bool supported = false;
    bool ok = decoder.Try([&] {
        jpeg_create_decompress(&info);
        info.mem->max_memory_to_use = TJpegLimits::MaxMemory; // a progressive photo's buffers, as in the show
        LimitJpegScans(&info, progress);
        jpeg_mem_src(&info, jpeg.data(), (unsigned long)jpeg.size());
        // ICC profiles travel in APP2 markers, which libjpeg drops unless told to keep them before
        // the header is read.
        jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
        jpeg_read_header(&info, TRUE);
        supported = Supported(info);
        if (!supported)
            return;
        // Set between reading the header, which resets these fields to defaults, and starting the
        // decompressor, which fixes the output size from them.
        info.scale_num = eighths;
        info.scale_denom = 8;
        info.out_color_space = info.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
        JOCTET* icc = nullptr;
        unsigned int iccSize = 0;
        if (jpeg_read_icc_profile(&info, &icc, &iccSize)) {
            out.Icc.assign(icc, icc + iccSize);
            // The library allocates the profile with malloc and leaves it to the caller to free.
            std::free(icc);
        }
        jpeg_start_decompress(&info);
        // Known for certain only once decompression has started; libjpeg rounds up, so 1001 pixels
        // at 3/8 become 376. Size() below depends on these three.
        out.Width = int(info.output_width), out.Height = int(info.output_height), out.Bands = info.output_components;
        out.Pixels = DecodeBuffer(out.Size());
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = out.Pixels + size_t(info.output_scanline) * size_t(out.Width) * size_t(out.Bands);
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
    });
    // Tested before the supported flag, which is also still false when the header itself could not
    // be read.
    if (!ok)
        throw EPackError(path + ": cannot decode it: " + decoder.Error.Message);
    if (!supported)
        return std::nullopt;
    return out;
}

} // namespace lf::pack
