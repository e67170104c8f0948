// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The album file being written: a temporary file beside the target,
// renamed into place when complete. A refused or failed run, Ctrl-C and
// SIGTERM all leave nothing behind. Commit syncs the file's data before the
// rename, so a power cut after it finds the old album or the whole new one,
// never a torn file under the target's name; the directory itself is not
// synced, so the rename may still be lost then (the run can be repeated).
//
// What it replaces: nothing (a new album gets mode 0777 less the umask, as
// a compiler's program does), or a regular file that is not read-only,
// whose mode (and owner, where that may be kept) the new album takes. A
// link is followed, as far as its chain goes: the file it names is
// replaced and the link stays. Anything else (a device, a pipe, a socket,
// a folder) and a read-only file are refused before anything is written,
// for root too. The whole-file replacement in platform/core/AtomicFile
// does not fit here:
// the album is streamed, often far larger than memory allows, and a
// signal must be able to remove the partial file by its name.
#include "platform/core/FileDescriptor.h"
#include "platform/core/Streams.h"
#include "albumkit/JpegMeta.h"

#include <atomic>
#include <memory>
#include <string>
#include <sys/types.h>

namespace lf::pack {

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary output file before
// the process ends by the signal as usual.
void RemoveOutputOnSignals();

// Failures name the target and say why: "Cannot create file X: Is a
// directory", "Stream write error: No space left on device" (the stream's
// write errors carry the reason; Pack adds it to the message).
class TOutputFile {
public:
    explicit TOutputFile(const std::string& target);
    ~TOutputFile();
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    TStream& Stream() { return *FStream; }
    // The file the album replaces: the target, or where its links lead.
    const std::string& Replaced() const { return FReplaced; }
    // Gives the file its mode, flushes it to disk and renames it over the
    // file it replaces (checked again: what came there meanwhile and may not
    // be written is refused).
    void Commit();

private:
    std::string FTarget, FReplaced, FPath;
    std::unique_ptr<TFileStream> FStream;
    mode_t FMode = 0755;
    uid_t FOwner = uid_t(-1);
    gid_t FGroup = gid_t(-1);
};

// Converted photos waiting to be laid out: a file that has no name from
// the moment it exists, so nothing can be left behind, written from many
// threads at once.
class TSpool {
public:
    explicit TSpool(const std::string& besideTarget);
    ~TSpool();
    TSpool(const TSpool&) = delete;
    TSpool& operator=(const TSpool&) = delete;

    // Stores Bytes and returns their offset in the spool.
    int64_t Add(const TBytes& bytes);
    // Copies Count bytes from Offset to Out.
    void CopyTo(TStream& out, int64_t offset, int64_t count) const;

private:
    TFileDescriptor FHandle;
    std::atomic<int64_t> FEnd{0};
};

// Copies exactly Count bytes; a source that has shrunk since it was
// measured raises the stream read error.
void CopyBlock(TStream& from, TStream& to, int64_t count);

} // namespace lf::pack
