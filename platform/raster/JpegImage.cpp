// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/raster/JpegImage.h"

#include <vector>

#include "platform/raster/Bitmap.h"
#include "platform/raster/JpegError.h"

#include <utility>

#include <jerror.h>

namespace lf {

// Decodes a JPEG held in memory into 32-bit pixels, one row at a time. The constructor takes
// libjpeg through create, header and start in that order; ReadRow and SkipRows then move FNextRow
// in step with libjpeg's own position, and the whole-picture calls loop over ReadRow. Errors leave
// as EJpegError, mostly through Fail, which reads the code left in the error manager.
EJpegError::EJpegError(int code, std::string detail)
    : Exception("JPEG error #" + std::to_string(code)), FCode(code), FDetail(std::move(detail))
{}

namespace {

// Adding 127 rounds to nearest: 100 * 101 gives 10227 / 255 = 40, where plain division gives 39.
uint8_t Mul255(unsigned a, unsigned b) { return uint8_t((a * b + 127) / 255); }

// CMYK samples to x8r8g8b8, in place (both are 4 bytes a pixel). Adobe's
// files store the inks inverted (255 = no ink).
void CmykToRgb(uint32_t* row, int32_t width, bool inverted)
{
    auto* p = reinterpret_cast<uint8_t*>(row);
    for (int32_t x = 0; x < width; ++x, p += 4) {
        // All four inks are read before row[x] is written, since the pixel takes the same four
        // bytes.
        unsigned c = p[0], m = p[1], y = p[2], k = p[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        row[x] = 0xFF000000u | RGB(Mul255(c, k), Mul255(m, k), Mul255(y, k));
    }
}

} // namespace

struct TJpegImage::TState {
    TJpegDecompressor Jpeg;
    jpeg_progress_mgr Progress{};
    bool Cmyk = false;
    bool Inverted = false;
};

// Every jpeg_* call runs inside Jpeg.Try, whose bodies hold no locals with
// destructors; the error is thrown after the jump has landed.
TJpegImage::TJpegImage(const uint8_t* data, size_t size) : FState(std::make_unique<TState>())
{
    TState& s = *FState;
    jpeg_decompress_struct& info = s.Jpeg.Info;
    if (!s.Jpeg.Try([&] { jpeg_create_decompress(&info); }))
        Fail();
    LimitJpegScans(&info, s.Progress);
    // The memory manager exists only once the decompressor is created.
    info.mem->max_memory_to_use = TJpegLimits::MaxMemory;

    if (!s.Jpeg.Try([&] {
            jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
            jpeg_read_header(&info, TRUE);
        }))
        Fail();
    // Checked before jpeg_start_decompress allocates its buffers, and in 64 bits, as the product
    // can pass 2^31. Exactly 2^27 pixels is still accepted.
    if (int64_t(info.image_width) * int64_t(info.image_height) > TJpegLimits::MaxPixels)
        throw EJpegError(JERR_IMAGE_TOO_BIG, "Image of " + std::to_string(info.image_width) + "x" +
                                                 std::to_string(info.image_height) + " pixels is over the limit of " +
                                                 std::to_string(TJpegLimits::MaxPixels) + " pixels");
    // libjpeg turns YCCK into CMYK but neither into RGB, so ReadRow finishes both.
    s.Cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    s.Inverted = info.saw_Adobe_marker;
    // x8r8g8b8 is B, G, R, X in memory: libjpeg writes our pixels directly.
    info.out_color_space = s.Cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    if (!s.Jpeg.Try([&] { jpeg_start_decompress(&info); }))
        Fail();
    FWidth = int32_t(info.output_width);
    FHeight = int32_t(info.output_height);
}

// Defined here, where TState is complete, as unique_ptr needs to delete it.
TJpegImage::~TJpegImage() = default;

// Formats the text afresh from msg_code, so it also serves codes set by hand without a jump.
void TJpegImage::Fail()
{
    TState& s = *FState;
    char text[JMSG_LENGTH_MAX] = {};
    s.Jpeg.Error.Manager.format_message(reinterpret_cast<j_common_ptr>(&s.Jpeg.Info), text);
    throw EJpegError(s.Jpeg.Error.Code(), text);
}

void TJpegImage::ReadRow(uint32_t* row)
{
    TState& s = *FState;
    // libjpeg only warns about a read past the last row, and EmitMessage keeps that silent, so it
    // is raised here.
    if (FNextRow >= FHeight) {
        s.Jpeg.Error.Manager.msg_code = JWRN_TOO_MUCH_DATA;
        Fail();
    }
    JSAMPROW rows[1] = {reinterpret_cast<JSAMPROW>(row)};
    JDIMENSION got = 0;
    if (!s.Jpeg.Try([&] { got = jpeg_read_scanlines(&s.Jpeg.Info, rows, 1); }))
        Fail();
    if (got != 1) {
        s.Jpeg.Error.Manager.msg_code = JERR_INPUT_EOF;
        Fail();
    }
    if (s.Cmyk)
        CmykToRgb(row, FWidth, s.Inverted);
    // Reached only on success, so a failed row is not counted.
    ++FNextRow;
}

void TJpegImage::ReadToEnd()
{
    std::vector<uint32_t> row(static_cast<size_t>(FWidth));
    while (FNextRow < FHeight)
        ReadRow(row.data());
}

void TJpegImage::SkipRows(int32_t count)
{
    if (count <= 0)
        return;
    TState& s = *FState;
    // Compared with the rows left, as FNextRow + count could overflow: with 3 left, 3 passes and 4
    // raises.
    if (count > FHeight - FNextRow) {
        s.Jpeg.Error.Manager.msg_code = JWRN_TOO_MUCH_DATA;
        Fail();
    }
    JDIMENSION got = 0;
    if (!s.Jpeg.Try([&] { got = jpeg_skip_scanlines(&s.Jpeg.Info, JDIMENSION(count)); }))
        Fail();
    if (got != JDIMENSION(count)) {
        s.Jpeg.Error.Manager.msg_code = JERR_INPUT_EOF;
        Fail();
    }
    FNextRow += count;
}

void TJpegImage::DecodeTo(TBitmap& bitmap)
{
    bitmap.SetSize(FWidth, FHeight);
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    // The row number is also the target line, so rows consumed earlier would stay unwritten in the
    // bitmap.
    while (FNextRow < FHeight)
        ReadRow(bitmap.ScanLine(FNextRow));
}

} // namespace lf
