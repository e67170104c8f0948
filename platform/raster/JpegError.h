// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// libjpeg's error exit for every encoder and decoder of the project.
//
// libjpeg reports a fatal error by calling error_exit, which must not
// return. We leave with longjmp, and longjmp skips destructors: so the
// setjmp lives in TryJpeg alone, the jpeg_* calls run in the small body it
// is given, whose locals must all be trivial (no strings, vectors or other
// objects with destructors), and the caller throws its C++ error only after
// the jump has landed and TryJpeg has returned false.
//
// Beyond libjpeg's own errors, a file that ends before its picture is an
// error (libjpeg only warns, JWRN_JPEG_EOF, and pads it with grey rows);
// its other warnings (corrupt data it can step over) stay silent.
#include "platform/raster/JpegImage.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE

#include <jpeglib.h>

namespace lf {

struct TJpegErrorJump {
    jpeg_error_mgr Manager; // first: libjpeg's err pointer is ours too
    std::jmp_buf Jump;
    // libjpeg's text for the error that jumped.
    char Message[JMSG_LENGTH_MAX];
    int Code() const { return Manager.msg_code; }
};

// Makes Error the error manager to assign to a compressor's or a
// decompressor's err before jpeg_create_*.
jpeg_error_mgr* InstallJpegErrorJump(TJpegErrorJump& error);

// Runs Body, a few jpeg_* calls with trivial locals only; false when libjpeg
// jumped out of it, with Error's Message and Code set.
template <class TBody>
bool TryJpeg(TJpegErrorJump& error, TBody&& body)
{
    if (setjmp(error.Jump))
        return false;
    body();
    return true;
}

// Ends a decompression past TJpegLimits::MaxScans scans with
// JpegTooManyScans: each scan is a pass over the whole picture. Progress
// must outlive the decompression.
void LimitJpegScans(j_decompress_ptr info, jpeg_progress_mgr& progress);

// A compressor or decompressor with the jump above as its error exit,
// destroyed on every path. Info is not yet created: Try jpeg_create_*.
template <class TInfo>
struct TJpegCodec {
    TInfo Info{};
    TJpegErrorJump Error{};

    TJpegCodec() { Info.err = InstallJpegErrorJump(Error); }
    ~TJpegCodec() { jpeg_destroy(reinterpret_cast<j_common_ptr>(&Info)); } // nothing to free before create
    TJpegCodec(const TJpegCodec&) = delete;
    TJpegCodec& operator=(const TJpegCodec&) = delete;

    template <class TBody>
    bool Try(TBody&& body)
    {
        return TryJpeg(Error, body);
    }
};

using TJpegDecompressor = TJpegCodec<jpeg_decompress_struct>;
using TJpegCompressor = TJpegCodec<jpeg_compress_struct>;

} // namespace lf
