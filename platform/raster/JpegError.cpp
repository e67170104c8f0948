// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/raster/JpegError.h"

#include <jerror.h>

namespace lf {

namespace {

// Turns libjpeg's fatal errors, a file that ends early and too many scans into one longjmp to
// TryJpeg's setjmp. Other warnings are only counted. InstallJpegErrorJump goes before
// jpeg_create_decompress and LimitJpegScans after it, as creation clears the struct but for err
// and client_data.
const char* const AddonMessages[] = {"Progressive JPEG image has more than %d scans", nullptr};

[[noreturn]] void JumpOnError(j_common_ptr info)
{
    auto* error = reinterpret_cast<TJpegErrorJump*>(info->err);
    error->Manager.format_message(info, error->Message);
    std::longjmp(error->Jump, 1);
}

void EmitMessage(j_common_ptr info, int level)
{
    if (level >= 0)
        return; // trace messages
    // libjpeg sets msg_code before it calls this, so the jump carries JWRN_JPEG_EOF as its code.
    if (info->err->msg_code == JWRN_JPEG_EOF)
        JumpOnError(info);
    info->err->num_warnings++;
}

void OutputMessage(j_common_ptr) {}

void StopPastScanLimit(j_common_ptr info)
{
    // Scan 100 still passes; scan 101 ends the decompression.
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > TJpegLimits::MaxScans) {
        info->err->msg_code = JpegTooManyScans;
        info->err->msg_parm.i[0] = TJpegLimits::MaxScans;
        info->err->error_exit(info);
    }
}

} // namespace

jpeg_error_mgr* InstallJpegErrorJump(TJpegErrorJump& error)
{
    jpeg_error_mgr* manager = jpeg_std_error(&error.Manager);
    manager->error_exit = JumpOnError;
    manager->emit_message = EmitMessage;
    manager->output_message = OutputMessage;
    manager->addon_message_table = AddonMessages;
    // format_message indexes the table by msg_code less first_addon_message: 1000 - 1000 is entry
    // 0.
    manager->first_addon_message = JpegTooManyScans;
    manager->last_addon_message = JpegTooManyScans;
    error.Message[0] = '\0';
    return manager;
}

void LimitJpegScans(j_decompress_ptr info, jpeg_progress_mgr& progress)
{
    progress.progress_monitor = StopPastScanLimit;
    info->progress = &progress;
}

} // namespace lf
