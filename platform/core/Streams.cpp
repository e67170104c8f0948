// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/Streams.h"

#include "platform/core/SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lf {

// Moves bytes between a caller's buffer and a file or a memory block, with one position per stream
// kept in the base class. Read and Write advance that position by what really went through;
// ReadBuffer and WriteBuffer turn a short count into an exception carrying FLastError. File access
// uses pread and pwrite at an explicit offset, so the descriptor's own offset plays no part.
// Memory streams leave FLastError at 0.
void TStream::ReadBuffer(void* buffer, int32_t count)
{
    if (count > 0 && Read(buffer, count) != count)
        throw EReadError(FLastError);
}

int64_t TStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t base = origin == TSeekOrigin::Beginning ? 0 : origin == TSeekOrigin::Current ? FPosition : Size();
    // Offset -3 from the end of a 10-byte stream gives 7. There is no upper limit: a position past
    // the end is accepted, and a read there gives nothing.
    int64_t pos = base + offset;
    if (pos < 0)
        return -1;
    FPosition = pos;
    return FPosition;
}

void TStream::WriteBuffer(const void* buffer, int32_t count)
{
    if (count > 0 && Write(buffer, count) != count)
        throw EWriteError(FLastError);
}

TFileStream::TFileStream(const std::string& fileName, TFileMode mode, unsigned permissions) : FFileName(fileName)
{
    switch (mode) {
    case TFileMode::OpenRead:
        FHandle = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
        if (FHandle < 0)
            throw EFOpenError(fileName, errno);
        break;
    case TFileMode::Create:
        FHandle = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, permissions);
        if (FHandle < 0)
            throw EFCreateError(fileName, errno);
        break;
    case TFileMode::CreateExclusive:
        FHandle = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions);
        if (FHandle < 0)
            throw EFCreateError(fileName, errno);
        break;
    }
}

TFileStream::~TFileStream()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

namespace {
// pread/pwrite until Count bytes are through, the file ends or an error
// other than an interruption comes; returns how many went through, and in
// Error the error's number (0 at the end of the file).
template <typename TBuffer, typename TIo>
int32_t Transfer(TBuffer* buffer, int32_t count, int64_t& position, int& error, TIo io)
{
    int32_t done = 0;
    error = 0;
    // One call may move fewer bytes than asked: of 100, a first call taking 60 leaves done at 60,
    // and the next asks for the other 40. After an error the bytes already through stay counted,
    // in done and in position.
    while (done < count) {
        ssize_t n = io(buffer + done, size_t(count - done), off_t(position));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        if (n <= 0)
            break;
        done += int32_t(n);
        position += n;
    }
    return done;
}
} // namespace

int32_t TFileStream::Read(void* buffer, int32_t count)
{
    return Transfer(static_cast<char*>(buffer), count, FPosition, FLastError,
                    [this](char* p, size_t n, off_t at) { return ::pread(FHandle, p, n, at); });
}

int32_t TFileStream::ReadAt(int64_t offset, void* buffer, int32_t count, int& error) const
{
    error = 0;
    if (offset < 0)
        return 0;
    // offset is this call's own copy, so Transfer advances that and not FPosition.
    return Transfer(static_cast<char*>(buffer), count, offset, error,
                    [this](char* p, size_t n, off_t at) { return ::pread(FHandle, p, n, at); });
}

int32_t TFileStream::ReadAt(int64_t offset, void* buffer, int32_t count) const
{
    int error;
    return ReadAt(offset, buffer, count, error);
}

void TFileStream::ReadBufferAt(int64_t offset, void* buffer, int32_t count) const
{
    int error;
    if (count > 0 && ReadAt(offset, buffer, count, error) != count)
        throw EReadError(error);
}

int32_t TFileStream::Write(const void* buffer, int32_t count)
{
    int32_t done = Transfer(static_cast<const char*>(buffer), count, FPosition, FLastError,
                            [this](const char* p, size_t n, off_t at) { return ::pwrite(FHandle, p, n, at); });
    // A write that takes nothing without an error: no room left.
    if (done < count && FLastError == 0)
        FLastError = ENOSPC;
    return done;
}

int64_t TFileStream::Size()
{
    struct stat st;
    return ::fstat(FHandle, &st) == 0 ? int64_t(st.st_size) : 0;
}

int32_t TMemoryStream::Read(void* buffer, int32_t count)
{
    if (count <= 0 || FPosition >= Size())
        return 0;
    // The minimum is taken in 64 bits, before the narrowing: at position 8 of 10 a request for 5
    // gives 2.
    int32_t n = int32_t(std::min<int64_t>(count, Size() - FPosition));
    std::memcpy(buffer, FData.data() + FPosition, size_t(n));
    FPosition += n;
    return n;
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count)
{
    if (count <= 0)
        return 0;
    size_t end = size_t(FPosition) + size_t(count);
    // Writing inside the data overwrites and keeps the size. A write past the end grows it and
    // zero-fills the gap: with 4 bytes held, 3 written at position 10 give 13, bytes 4 to 9 being
    // zero.
    if (end > FData.size())
        FData.resize(end);
    std::memcpy(FData.data() + FPosition, buffer, size_t(count));
    FPosition += count;
    return count;
}

} // namespace lf
