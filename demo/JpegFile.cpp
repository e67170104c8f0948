// SPDX-License-Identifier: GPL-3.0-or-later
#include "demo/JpegFile.h"

#include "platform/raster/JpegError.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace lf {

namespace {

// All libjpeg calls live in the one body, which has only trivial locals.
// Returns false with the compressor's message set.
bool Encode(TJpegCompressor& jpeg, FILE* file, int width, int height, const TJpegRowFill& fill,
            const TJpegOptions& options, uint8_t* row)
{
    jpeg_compress_struct& info = jpeg.Info;
    return jpeg.Try([&] {
        jpeg_create_compress(&info);
        jpeg_stdio_dest(&info, file);
        info.image_width = JDIMENSION(width);
        info.image_height = JDIMENSION(height);
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        // Derives its defaults from in_color_space, so the input fields come first; it also resets
        // quality and scan settings, so the calls that change those come after.
        jpeg_set_defaults(&info);
        // TRUE caps the quantization steps at 255, as baseline JPEG requires.
        jpeg_set_quality(&info, options.Quality, TRUE);
        if (options.Progressive)
            jpeg_simple_progression(&info);
        jpeg_start_compress(&info, TRUE);
        // jpeg_write_scanlines advances next_scanline, so the loop keeps no counter of its own.
        while (info.next_scanline < info.image_height) {
            fill(int(info.next_scanline), row);
            JSAMPROW rows[1] = {row};
            jpeg_write_scanlines(&info, rows, 1);
        }
        jpeg_finish_compress(&info);
    });
}

} // namespace

void WriteJpegFile(const std::string& path, int width, int height, const TJpegRowFill& fill,
                   const TJpegOptions& options)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        throw std::runtime_error("cannot create " + path);
    // Allocated here so that Encode holds no object with a destructor; one row is reused
    // throughout, 18000 bytes at a width of 6000.
    std::vector<uint8_t> row(size_t(width) * 3);
    TJpegCompressor jpeg;
    bool ok = Encode(jpeg, file, width, height, fill, options, row.data());
    // Closed before either throw below, so a failed encode still releases the file. Closing
    // flushes buffered bytes, so a full disk may show only here.
    bool closed = std::fclose(file) == 0;
    if (!ok)
        throw std::runtime_error(path + ": " + jpeg.Error.Message);
    if (!closed)
        throw std::runtime_error("cannot write " + path);
}

} // namespace lf
