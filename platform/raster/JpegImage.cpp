#include "platform/raster/JpegImage.h"

#include "platform/raster/Bitmap.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <utility>

#include <jerror.h>
#include <jpeglib.h>

// libjpeg reports errors by calling error_exit, which must not return. We
// leave with longjmp, which skips destructors: so every jpeg_* call runs in
// one of the small Guarded* functions below, whose locals are all trivial,
// and the C++ error is thrown only after the jump has landed there.

namespace lf {

EJpegError::EJpegError(int code, std::string detail)
    : Exception("JPEG error #" + std::to_string(code)), FCode(code), FDetail(std::move(detail))
{
}

namespace {

const char* const AddonMessages[] = {"Progressive JPEG image has more than %d scans", nullptr};

struct TErrorManager {
    jpeg_error_mgr Pub; // first: libjpeg sees a jpeg_error_mgr*
    jmp_buf Jump;
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo)
{
    longjmp(reinterpret_cast<TErrorManager*>(cinfo->err)->Jump, 1);
}

void EmitMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return; // trace messages
    // Past the end of the data libjpeg inserts an end marker and goes on with
    // grey rows; a photo cut short is an error, not a picture.
    if (cinfo->err->msg_code == JWRN_JPEG_EOF)
        ErrorExit(cinfo);
    cinfo->err->num_warnings++;
}

void OutputMessage(j_common_ptr) {}

void ProgressMonitor(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > TJpegLimits::MaxScans) {
        cinfo->err->msg_code = JpegTooManyScans;
        cinfo->err->msg_parm.i[0] = TJpegLimits::MaxScans;
        cinfo->err->error_exit(cinfo);
    }
}

bool GuardedCreate(j_decompress_ptr cinfo, TErrorManager* err)
{
    if (setjmp(err->Jump))
        return false;
    jpeg_create_decompress(cinfo);
    return true;
}

bool GuardedReadHeader(j_decompress_ptr cinfo, TErrorManager* err, const uint8_t* data, size_t size)
{
    if (setjmp(err->Jump))
        return false;
    jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(cinfo, TRUE);
    return true;
}

bool GuardedStart(j_decompress_ptr cinfo, TErrorManager* err)
{
    if (setjmp(err->Jump))
        return false;
    jpeg_start_decompress(cinfo);
    return true;
}

bool GuardedReadRow(j_decompress_ptr cinfo, TErrorManager* err, JSAMPARRAY rows, JDIMENSION* got)
{
    if (setjmp(err->Jump))
        return false;
    *got = jpeg_read_scanlines(cinfo, rows, 1);
    return true;
}

bool GuardedSkip(j_decompress_ptr cinfo, TErrorManager* err, JDIMENSION count, JDIMENSION* got)
{
    if (setjmp(err->Jump))
        return false;
    *got = jpeg_skip_scanlines(cinfo, count);
    return true;
}

uint8_t Mul255(unsigned a, unsigned b) { return uint8_t((a * b + 127) / 255); }

// CMYK samples to x8r8g8b8, in place (both are 4 bytes a pixel). Adobe's
// files store the inks inverted (255 = no ink).
void CmykToRgb(uint32_t* row, int32_t width, bool inverted)
{
    auto* p = reinterpret_cast<uint8_t*>(row);
    for (int32_t x = 0; x < width; ++x, p += 4) {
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
    jpeg_decompress_struct Info{};
    TErrorManager Error{};
    jpeg_progress_mgr Progress{};
    bool Created = false;
    bool Cmyk = false;
    bool Inverted = false;

    ~TState()
    {
        if (Created)
            jpeg_destroy_decompress(&Info);
    }
};

TJpegImage::TJpegImage(const uint8_t* data, size_t size) : FState(std::make_unique<TState>())
{
    TState& s = *FState;
    s.Info.err = jpeg_std_error(&s.Error.Pub);
    s.Error.Pub.error_exit = ErrorExit;
    s.Error.Pub.emit_message = EmitMessage;
    s.Error.Pub.output_message = OutputMessage;
    s.Error.Pub.addon_message_table = AddonMessages;
    s.Error.Pub.first_addon_message = JpegTooManyScans;
    s.Error.Pub.last_addon_message = JpegTooManyScans;
    if (!GuardedCreate(&s.Info, &s.Error))
        Fail();
    s.Created = true;
    s.Progress.progress_monitor = ProgressMonitor;
    s.Info.progress = &s.Progress;
    s.Info.mem->max_memory_to_use = TJpegLimits::MaxMemory;

    if (!GuardedReadHeader(&s.Info, &s.Error, data, size))
        Fail();
    if (int64_t(s.Info.image_width) * int64_t(s.Info.image_height) > TJpegLimits::MaxPixels)
        throw EJpegError(JERR_IMAGE_TOO_BIG, "Image of " + std::to_string(s.Info.image_width) + "x" +
                                                 std::to_string(s.Info.image_height) + " pixels is over the limit of " +
                                                 std::to_string(TJpegLimits::MaxPixels) + " pixels");
    s.Cmyk = s.Info.jpeg_color_space == JCS_CMYK || s.Info.jpeg_color_space == JCS_YCCK;
    s.Inverted = s.Info.saw_Adobe_marker;
    // x8r8g8b8 is B, G, R, X in memory: libjpeg writes our pixels directly.
    s.Info.out_color_space = s.Cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    if (!GuardedStart(&s.Info, &s.Error))
        Fail();
    FWidth = int32_t(s.Info.output_width);
    FHeight = int32_t(s.Info.output_height);
}

TJpegImage::~TJpegImage() = default;

void TJpegImage::Fail()
{
    TState& s = *FState;
    char text[JMSG_LENGTH_MAX] = {};
    s.Error.Pub.format_message(reinterpret_cast<j_common_ptr>(&s.Info), text);
    throw EJpegError(s.Error.Pub.msg_code, text);
}

void TJpegImage::ReadRow(uint32_t* row)
{
    TState& s = *FState;
    if (FNextRow >= FHeight) {
        s.Error.Pub.msg_code = JWRN_TOO_MUCH_DATA;
        Fail();
    }
    JSAMPROW rows[1] = {reinterpret_cast<JSAMPROW>(row)};
    JDIMENSION got = 0;
    if (!GuardedReadRow(&s.Info, &s.Error, rows, &got))
        Fail();
    if (got != 1) {
        s.Error.Pub.msg_code = JERR_INPUT_EOF;
        Fail();
    }
    if (s.Cmyk)
        CmykToRgb(row, FWidth, s.Inverted);
    ++FNextRow;
}

void TJpegImage::SkipRows(int32_t count)
{
    if (count <= 0)
        return;
    TState& s = *FState;
    if (count > FHeight - FNextRow) {
        s.Error.Pub.msg_code = JWRN_TOO_MUCH_DATA;
        Fail();
    }
    JDIMENSION got = 0;
    if (!GuardedSkip(&s.Info, &s.Error, JDIMENSION(count), &got))
        Fail();
    if (got != JDIMENSION(count)) {
        s.Error.Pub.msg_code = JERR_INPUT_EOF;
        Fail();
    }
    FNextRow += count;
}

void TJpegImage::DecodeTo(TBitmap& bitmap)
{
    bitmap.SetSize(FWidth, FHeight);
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    while (FNextRow < FHeight)
        ReadRow(bitmap.ScanLine(FNextRow));
}

} // namespace lf
