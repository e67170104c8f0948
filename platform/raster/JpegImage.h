// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The JPEG picture: libjpeg (IJG API) decoding one photo held in memory, at
// full resolution and with the library's default settings, row by row into
// x8r8g8b8 pixels. Rows can be consumed as they arrive, so a caller that
// shrinks the photo never needs the whole decoded image in memory.
//
// Every decoder failure raises EJpegError, "JPEG error #%d" with libjpeg's
// message number. Beyond what libjpeg itself rejects, these count as errors:
//   - a file that ends before the image does (libjpeg only warns, JWRN_JPEG_EOF,
//     and pads with grey rows): the warning's number is raised;
//   - a header claiming more than MaxPixels pixels: JERR_IMAGE_TOO_BIG;
//   - buffers for a multi-scan (progressive) image above MaxMemory:
//     libjpeg's own JERR_NO_BACKING_STORE;
//   - more than MaxScans scans: JpegTooManyScans (each scan is a pass over
//     the whole photo, so a file of thousands costs many seconds of CPU).
// libjpeg's other warnings (corrupt data it can step over) stay silent.
#include "platform/core/SysUtils.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace lf {

class TBitmap;

class EJpegError : public Exception {
public:
    // Detail is libjpeg's text for the message, for tools and logs; what()
    // is the system's own text.
    explicit EJpegError(int code, std::string detail = {});
    int Code() const { return FCode; }
    const std::string& Detail() const { return FDetail; }

private:
    int FCode;
    std::string FDetail;
};

struct TJpegLimits {
    // 2^27 pixels (e.g. 16384 x 8192, larger than any camera's photo):
    // decoding that many takes about half a second here, and the as-is
    // decode of such a photo needs 512 MiB.
    static constexpr int64_t MaxPixels = int64_t(1) << 27;
    // libjpeg's working memory. Only multi-scan images buffer the whole
    // photo (2 bytes per sample); a 100-megapixel 4:2:0 progressive photo
    // needs 300 MB.
    static constexpr long MaxMemory = 512L << 20;
    // Encoders write up to a few dozen scans (libjpeg's own progression: 10);
    // libjpeg-turbo's TurboJPEG API stops at 500, but 500 scans of a
    // 24-megapixel photo take seconds, all that time keeping the show from
    // ending. 100 cost well under a second.
    static constexpr int MaxScans = 100;
};

// Our message number for the scan limit, beyond libjpeg's own table.
constexpr int JpegTooManyScans = 1000;

class TJpegImage {
public:
    // Reads the header and starts decompression. Data must stay alive and
    // unchanged while the picture exists.
    TJpegImage(const uint8_t* data, size_t size);
    ~TJpegImage();
    TJpegImage(const TJpegImage&) = delete;
    TJpegImage& operator=(const TJpegImage&) = delete;

    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    // The row that the next ReadRow delivers.
    int32_t NextRow() const { return FNextRow; }

    // Decodes the next row into Row (Width() pixels, x8r8g8b8).
    void ReadRow(uint32_t* row);
    // Passes over Count rows without delivering them.
    void SkipRows(int32_t count);
    // Decodes every row left, delivering none: the check that the whole
    // picture decodes, as the show would decode it.
    void ReadToEnd();
    // Decodes all remaining rows into Bitmap, which takes the photo's size
    // (call before reading any row).
    void DecodeTo(TBitmap& bitmap);

private:
    struct TState;
    std::unique_ptr<TState> FState;
    int32_t FWidth = 0, FHeight = 0, FNextRow = 0;
    [[noreturn]] void Fail();
};

} // namespace lf
