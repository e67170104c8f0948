// SPDX-License-Identifier: GPL-3.0-or-later
#include "album/AlbumContainer.h"

#include "album/AlbumExtension.h"
#include "platform/core/Streams.h"
#include "platform/core/SysUtils.h"

#include <algorithm>
#include <cstring>

namespace lf {

namespace {

// Built byte by byte, low byte first, so neither the host's byte order nor the alignment of p
// matters: 34 12 gives 0x1234.
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void Put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// Reads Count bytes; what lies past the end of the file stays zero.
void ReadZeroFilled(TStream& stream, uint8_t* buffer, int32_t count)
{
    // Read's count is dropped, so the clearing has to come first. ReadAlbumContainer reuses one
    // buffer, and without it a photo entry cut short would keep bytes of the entry before.
    std::memset(buffer, 0, size_t(count));
    stream.Read(buffer, count);
}

// A length-prefixed text, Name saying which in an error. The length must be
// there whole, and the file must hold the claimed bytes before anything is
// allocated for them.
std::string ReadText(TStream& stream, const char* name)
{
    // Taken before the length is read, so an error names where the text starts, not where reading
    // stopped.
    const int64_t at = stream.Position();
    auto fail = [&](int error, const std::string& what) {
        throw EReadError(error, std::string("the album's ") + name + " (at offset " + std::to_string(at) + ") " + what);
    };
    auto read = [&](void* buffer, int32_t count) {
        try {
            stream.ReadBuffer(buffer, count);
        } catch (const EReadError& e) {
            fail(e.Error(), e.Error() ? "cannot be read" : "is cut short by the end of the file");
        }
    };
    uint8_t raw[4];
    read(raw, 4);
    int32_t length = int32_t(Get32(raw));
    // The stored length counts as signed: zero, or anything from 0x80000000 up, is an empty text,
    // and the next field is read right after these four bytes.
    if (length <= 0)
        return {};
    if (stream.Size() - stream.Position() < length)
        fail(0, "claims " + std::to_string(length) + " bytes, past the end of the file");
    std::string text(size_t(length), '\0');
    read(text.data(), length);
    return text;
}

void AppendText(std::vector<uint8_t>& out, const std::string& text)
{
    uint8_t raw[4];
    Put32(raw, uint32_t(text.size()));
    out.insert(out.end(), raw, raw + 4);
    out.insert(out.end(), text.begin(), text.end());
}

} // namespace

std::string MusicExtText(const TAlbumHeader& header)
{
    const auto& e = header.MusicExt;
    // An extension that fills the whole field has no terminator; find then gives the end and the
    // whole field is the text.
    return std::string(e.data(), size_t(std::find(e.begin(), e.end(), '\0') - e.begin()));
}

bool IsMusicExt(const std::string& ext)
{
    // The length counts the dot: ".mid" passes, "." and "mid" do not.
    if (ext.size() < 2 || ext.size() > 9 || ext[0] != '.')
        return false;
    return std::all_of(ext.begin() + 1, ext.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

void SetMusicExt(TAlbumHeader& header, const std::string& ext)
{
    // Without the clearing, ".wav" set over ".midi" would read back as ".wavi".
    header.MusicExt.fill('\0');
    std::copy_n(ext.begin(), std::min<size_t>(ext.size(), MusicExtSize), header.MusicExt.begin());
}

TAlbumHeader DecodeHeader(const uint8_t* b)
{
    TAlbumHeader h;
    h.Reserved = b[0];
    h.PhotoOrder = b[1];
    h.HeaderValue = Get16(b + 2);
    h.MusicOffset = Get32(b + 4);
    h.MusicSize = Get32(b + 8);
    std::memcpy(h.MusicExt.data(), b + 12, MusicExtSize);
    // One byte, so at most 255: a cursor below the count stays inside the 256-entry list that
    // NextEffect indexes.
    h.EffectCount = b[22];
    std::memcpy(h.EffectList.data(), b + 23, 256);
    h.EffectOrder = b[279];
    h.PhotoCount = Get16(b + 280);
    h.Padding = Get16(b + 282);
    return h;
}

void EncodeHeader(const TAlbumHeader& h, uint8_t* b)
{
    // The offsets must mirror DecodeHeader's. Reserved and Padding are written back too, so a
    // decoded header encodes to the same bytes.
    b[0] = h.Reserved;
    b[1] = h.PhotoOrder;
    Put16(b + 2, h.HeaderValue);
    Put32(b + 4, h.MusicOffset);
    Put32(b + 8, h.MusicSize);
    std::memcpy(b + 12, h.MusicExt.data(), MusicExtSize);
    b[22] = h.EffectCount;
    std::memcpy(b + 23, h.EffectList.data(), 256);
    b[279] = h.EffectOrder;
    Put16(b + 280, h.PhotoCount);
    Put16(b + 282, h.Padding);
}

TPhotoEntry DecodePhotoEntry(const uint8_t* b) { return {Get32(b), Get32(b + 4)}; }

void EncodePhotoEntry(const TPhotoEntry& e, uint8_t* b)
{
    Put32(b, e.Offset);
    Put32(b + 4, e.Size);
}

TAlbumContainer ReadAlbumContainer(TStream& stream)
{
    TAlbumContainer album;
    int64_t size = stream.Size();
    if (size < AlbumTrailerSize)
        return album;

    uint8_t raw[AlbumHeaderSize];
    stream.SetPosition(size - AlbumTrailerSize);
    ReadZeroFilled(stream, raw, AlbumTrailerSize);
    album.Trailer = {Get32(raw), Get32(raw + 4)};
    if (album.Trailer.Signature != AlbumSignature)
        return album;
    album.Valid = true;

    // Positions are signed 32-bit in the format; a header offset at or past
    // 2^31 names no place in the file and reads as nothing.
    int64_t headerPos = album.Trailer.HeaderOffset <= 0x7FFFFFFFu ? int64_t(album.Trailer.HeaderOffset) : size;
    // From a position at or past the end the header comes out all zero, and reading the generator
    // name then raises EReadError.
    stream.SetPosition(headerPos);
    ReadZeroFilled(stream, raw, AlbumHeaderSize);
    album.Header = DecodeHeader(raw);

    // Both texts vary in length, so the photo table is found only by reading through them in this
    // order.
    album.GeneratorName = ReadText(stream, "generator name");
    album.GeneratorMaker = ReadText(stream, "generator maker");

    // The count is 16 bits wide, so a damaged header can ask for 65535 entries at most.
    album.Photos.resize(album.Header.PhotoCount);
    for (auto& entry : album.Photos) {
        // An entry missing from the file becomes size 0, which LoadPhoto skips. Offsets and sizes
        // are not checked here but in ReadBlock, when a photo is loaded.
        ReadZeroFilled(stream, raw, PhotoEntrySize);
        entry = DecodePhotoEntry(raw);
    }
    return album;
}

std::vector<uint8_t> EncodeAlbumTail(const TAlbumHeader& header, const std::string& generatorName,
                                     const std::string& generatorMaker, const std::vector<TPhotoEntry>& photos,
                                     uint32_t headerOffset, const TPresentation& presentation)
{
    // The presentation comes before the header, so headerOffset must count it: a tail written at
    // 5000 with 40 bytes of presentation needs 5040. The caller works this out; nothing here
    // checks it.
    std::vector<uint8_t> out = EncodePresentation(presentation);
    size_t headerAt = out.size();
    out.resize(headerAt + AlbumHeaderSize);
    EncodeHeader(header, out.data() + headerAt);
    AppendText(out, generatorName);
    AppendText(out, generatorMaker);
    // The reader takes as many entries as header.PhotoCount says, so that must equal
    // photos.size().
    for (const auto& entry : photos) {
        uint8_t raw[PhotoEntrySize];
        EncodePhotoEntry(entry, raw);
        out.insert(out.end(), raw, raw + PhotoEntrySize);
    }
    uint8_t trailer[AlbumTrailerSize];
    // The trailer goes last because the reader looks for it at a fixed distance from the end of
    // the file; bytes appended after it would hide the album.
    Put32(trailer, headerOffset);
    Put32(trailer + 4, AlbumSignature);
    out.insert(out.end(), trailer, trailer + AlbumTrailerSize);
    return out;
}

} // namespace lf
