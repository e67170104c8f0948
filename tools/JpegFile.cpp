/*
 * Writes an RGB picture as a JPEG through libjpeg, asking the caller's callback for one row of
 * pixels at a time. WriteJpegFile owns the file and the row buffer and throws on failure. Encode
 * makes the libjpeg calls and turns the library's error jump into a false result, with the message
 * left in the shared TErrorJump.
 */
#include "tools/JpegFile.h"

#include <csetjmp>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>

namespace lf {

namespace {

struct TErrorJump {
    jpeg_error_mgr Manager; // first, so libjpeg's pointer is ours too
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

// libjpeg requires that this handler never returns, so it keeps the message and jumps back into
// Encode.
void ErrorExit(j_common_ptr info)
{
    auto* error = reinterpret_cast<TErrorJump*>(info->err);
    error->Manager.format_message(info, error->Message);
    std::longjmp(error->Jump, 1);
}

// All libjpeg calls live here, with only trivial locals, so that a jump out
// of libjpeg skips no destructor. Returns false with Error's message set.
bool Encode(FILE* file, int width, int height, const TJpegRowFill& fill, const TJpegOptions& options,
            uint8_t* row, TErrorJump& error)
{
    jpeg_compress_struct info;
    info.err = jpeg_std_error(&error.Manager);
    error.Manager.error_exit = ErrorExit;
    if (setjmp(error.Jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, options.Quality, TRUE);
    if (options.Progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // jpeg_write_scanlines moves next_scanline on, so one buffer serves for every row.
        fill(int(info.next_scanline), row);
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

void WriteJpegFile(const std::string& path, int width, int height, const TJpegRowFill& fill,
                   const TJpegOptions& options)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        throw std::runtime_error("cannot create " + path);
    std::vector<uint8_t> row(size_t(width) * 3);
    TErrorJump error{};
    bool ok = Encode(file, width, height, fill, options, row.data(), error);
    // fclose writes out what is still buffered, so a full disk may show only here. It comes before
    // both throws, so the file is closed either way.
    bool closed = std::fclose(file) == 0;
    if (!ok)
        throw std::runtime_error(path + ": " + error.Message);
    if (!closed)
        throw std::runtime_error("cannot write " + path);
}

} // namespace lf
