// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Byte streams over files and memory. Read returns what it could read;
// ReadBuffer raises "Stream read error" when the stream ends first. A file
// stream's errors carry the system's reason (EStreamError::Reason).
#include <cstdint>
#include <string>
#include <vector>

namespace lf {

enum class TSeekOrigin { Beginning, Current, End };

class TStream {
public:
    virtual ~TStream() = default;
    // Reads up to Count bytes at the position; returns how many were read.
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    // New position; a position before the start is refused (-1, unchanged).
    int64_t Seek(int64_t offset, TSeekOrigin origin);
    virtual int64_t Size() = 0;

    int64_t Position() { return Seek(0, TSeekOrigin::Current); }
    void SetPosition(int64_t pos) { Seek(pos, TSeekOrigin::Beginning); }
    void ReadBuffer(void* buffer, int32_t count);
    void WriteBuffer(const void* buffer, int32_t count);

protected:
    int64_t FPosition = 0;
    // The system's error number behind the last short Read or Write (errno),
    // 0 without one; ReadBuffer and WriteBuffer raise it.
    int FLastError = 0;
};

enum class TFileMode { OpenRead, Create, CreateExclusive };

// A file opened for reading (shared with every other reader and writer) or
// created. Create truncates; CreateExclusive refuses anything already at the
// path, links included, so a planted link is never followed.
class TFileStream : public TStream {
public:
    TFileStream(const std::string& fileName, TFileMode mode, unsigned permissions = 0644);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Size() override;
    // Reads at Offset without touching the stream's position: safe from any
    // number of threads at once. ReadBufferAt raises "Stream read error"
    // when the file ends first.
    int32_t ReadAt(int64_t offset, void* buffer, int32_t count) const;
    void ReadBufferAt(int64_t offset, void* buffer, int32_t count) const;
    const std::string& FileName() const { return FFileName; }
    int Handle() const { return FHandle; }

private:
    int32_t ReadAt(int64_t offset, void* buffer, int32_t count, int& error) const;

    std::string FFileName;
    int FHandle = -1;
};

class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> data) : FData(std::move(data)) {}

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Size() override { return int64_t(FData.size()); }
    const std::vector<uint8_t>& Data() const { return FData; }

private:
    std::vector<uint8_t> FData;
};

} // namespace lf
