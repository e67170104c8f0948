// SPDX-License-Identifier: GPL-3.0-or-later
#include "albumkit/JpegMeta.h"

#include "albumkit/PackError.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace lf::pack {

namespace {

constexpr uint8_t SOI = 0xD8, EOI = 0xD9, SOS = 0xDA, DQT = 0xDB, DNL = 0xDC, DRI = 0xDD, DHT = 0xC4, DAC = 0xCC,
                  COM = 0xFE, APP0 = 0xE0, APP1 = 0xE1, APP2 = 0xE2, APP14 = 0xEE;
constexpr uint16_t TagOrientation = 0x0112, TagExifIfd = 0x8769, TagDateTimeOriginal = 0x9003;
constexpr uint16_t TypeAscii = 2, TypeShort = 3, TypeLong = 4;

// Reads a TIFF block in its own byte order, bounds-checked.
class TTiff {
public:
    TTiff(const uint8_t* data, size_t size) : FData(data), FSize(size)
    {
        if (size >= 8 && std::memcmp(data, "II*\0", 4) == 0)
            FValid = true, FLittle = true;
        else if (size >= 8 && std::memcmp(data, "MM\0*", 4) == 0)
            FValid = true, FLittle = false;
    }
    bool Valid() const { return FValid; }
    bool Fits(size_t at, size_t n) const { return at <= FSize && n <= FSize - at; }
    uint32_t U16(size_t at) const
    {
        return FLittle ? uint32_t(FData[at] | FData[at + 1] << 8) : uint32_t(FData[at] << 8 | FData[at + 1]);
    }
    uint32_t U32(size_t at) const { return FLittle ? U16(at) | U16(at + 2) << 16 : U16(at) << 16 | U16(at + 2); }
    // Calls Visit(entryOffset, tag, type, count) for every entry of the IFD
    // at Offset.
    template <typename F>
    void Entries(size_t offset, F visit) const
    {
        if (!Fits(offset, 2))
            return;
        size_t count = U16(offset);
        for (size_t i = 0; i < count && Fits(offset + 2 + i * 12, 12); ++i) {
            size_t e = offset + 2 + i * 12;
            visit(e, U16(e), U16(e + 2), U32(e + 4));
        }
    }
    size_t FirstIfd() const { return U32(4); }

private:
    const uint8_t* FData;
    size_t FSize;
    bool FValid = false, FLittle = true;
};

// Skips the "Exif\0\0" prefix of an APP1 payload.
template <typename Byte>
void SkipExifPrefix(Byte*& data, size_t& size)
{
    if (size >= 6 && std::memcmp(data, "Exif\0\0", 6) == 0)
        data += 6, size -= 6;
}

// One marker: Start is its FF; End is past its segment (past the two
// marker bytes alone for a marker without a length).
struct TSegment {
    size_t Start = 0, End = 0;
    uint8_t Marker = 0;
    const uint8_t* Payload(const TBytes& jpeg) const { return jpeg.data() + Start + 4; }
    size_t PayloadSize() const { return End >= Start + 4 ? End - Start - 4 : 0; }
};

bool HasPrefix(const TBytes& jpeg, const TSegment& s, const char* prefix, size_t n)
{
    return s.PayloadSize() >= n && std::memcmp(s.Payload(jpeg), prefix, n) == 0;
}

// Markers that stand alone, without a length: the restart markers and TEM.
bool StandsAlone(uint8_t m) { return (m >= 0xD0 && m <= 0xD7) || m == 0x01; }

// Walks a JPEG's markers in file order as libjpeg reads them: bytes that
// are not a marker are stepped over (libjpeg warns and skips them), and so
// is FF 00, which is no marker at all. A reader that took FF 00 LL LL for a
// segment would skip whatever those length bytes cover, while the decoder
// and every metadata tool see the segments inside.
class TWalker {
public:
    explicit TWalker(const TBytes& jpeg) : FJpeg(jpeg)
    {
        if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != SOI)
            throw EPackError("it does not begin with the JPEG marker FF D8");
        FAt = 2;
    }
    // The next marker, or false at the end of the image.
    bool Next(TSegment& s)
    {
        for (;;) {
            while (FAt < FJpeg.size() && FJpeg[FAt] != 0xFF)
                ++FAt;
            while (FAt + 1 < FJpeg.size() && FJpeg[FAt + 1] == 0xFF)
                ++FAt; // fill bytes
            if (FAt + 1 >= FJpeg.size())
                throw EPackError("it ends before its end-of-image marker");
            if (FJpeg[FAt + 1] != 0)
                break;
            FAt += 2;
        }
        s.Start = FAt;
        s.Marker = FJpeg[FAt + 1];
        if (s.Marker == EOI || s.Marker == SOI || StandsAlone(s.Marker)) {
            s.End = FAt + 2;
            FAt = s.End;
            return s.Marker != EOI;
        }
        if (FAt + 4 > FJpeg.size())
            throw EPackError("it ends inside a segment");
        size_t length = size_t(FJpeg[FAt + 2]) << 8 | FJpeg[FAt + 3];
        if (length < 2 || FAt + 2 + length > FJpeg.size())
            throw EPackError("a segment runs past the end of the file");
        s.End = FAt + 2 + length;
        FAt = s.End;
        return true;
    }
    // After a scan's header: the end of its compressed data, which runs to
    // the next marker other than a restart marker (FF 00 is a stuffed
    // data byte, FF FF a fill byte).
    size_t SkipScanData()
    {
        for (size_t i = FAt; i + 1 < FJpeg.size(); ++i) {
            if (FJpeg[i] != 0xFF)
                continue;
            uint8_t next = FJpeg[i + 1];
            if (next != 0 && next != 0xFF && (next < 0xD0 || next > 0xD7)) {
                FAt = i;
                return i;
            }
        }
        throw EPackError("it ends before its end-of-image marker");
    }

private:
    const TBytes& FJpeg;
    size_t FAt = 0;
};

bool IsApp(uint8_t m) { return m >= APP0 && m <= 0xEF; }

bool IsSof(uint8_t m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

// The segments the decoder needs, kept byte for byte: the frame, the
// tables, the restart interval and the scans.
bool IsDecoderSegment(uint8_t m) { return IsSof(m) || m == DHT || m == DAC || m == DQT || m == DRI || m == SOS; }

void Append(TBytes& out, const TBytes& jpeg, size_t from, size_t to)
{
    out.insert(out.end(), jpeg.begin() + long(from), jpeg.begin() + long(to));
}

void AppendSegment(TBytes& out, uint8_t marker, std::initializer_list<uint8_t> payload)
{
    size_t length = payload.size() + 2;
    out.insert(out.end(), {0xFF, marker, uint8_t(length >> 8), uint8_t(length)});
    out.insert(out.end(), payload);
}

} // namespace

TExifTags ReadExif(const uint8_t* data, size_t size)
{
    TExifTags tags;
    SkipExifPrefix(data, size);
    TTiff tiff(data, size);
    if (!tiff.Valid())
        return tags;
    size_t exifIfd = 0;
    tiff.Entries(tiff.FirstIfd(), [&](size_t e, uint32_t tag, uint32_t type, uint32_t count) {
        if (tag == TagOrientation && type == TypeShort && count == 1)
            tags.Orientation = int(tiff.U16(e + 8));
        else if (tag == TagExifIfd && (type == TypeLong || type == 13) && count == 1)
            exifIfd = tiff.U32(e + 8);
    });
    if (exifIfd != 0)
        tiff.Entries(exifIfd, [&](size_t e, uint32_t tag, uint32_t type, uint32_t count) {
            if (tag != TagDateTimeOriginal || type != TypeAscii || count < 19 || count > 64)
                return;
            size_t at = count <= 4 ? e + 8 : tiff.U32(e + 8);
            if (tiff.Fits(at, 19))
                tags.DateTimeOriginal.assign(reinterpret_cast<const char*>(data + at), 19);
        });
    return tags;
}

bool SetExifOrientation(uint8_t* data, size_t size, int orientation)
{
    SkipExifPrefix(data, size);
    TTiff tiff(data, size);
    if (!tiff.Valid())
        return false;
    bool found = false;
    bool little = data[0] == 'I';
    tiff.Entries(tiff.FirstIfd(), [&](size_t e, uint32_t tag, uint32_t type, uint32_t count) {
        if (tag == TagOrientation && type == TypeShort && count == 1) {
            data[e + 8] = uint8_t(little ? orientation : 0);
            data[e + 9] = uint8_t(little ? 0 : orientation);
            found = true;
        }
    });
    return found;
}

std::optional<TJpegHeader> ReadJpegHeader(const TBytes& jpeg)
{
    try {
        TJpegHeader header;
        bool exifSeen = false;
        TWalker walker(jpeg);
        TSegment s;
        while (walker.Next(s) && s.Marker != SOS) {
            if (IsSof(s.Marker) && s.PayloadSize() >= 5) {
                const uint8_t* p = s.Payload(jpeg);
                header.Height = p[1] << 8 | p[2];
                header.Width = p[3] << 8 | p[4];
            } else if (s.Marker == APP1 && !exifSeen && HasPrefix(jpeg, s, "Exif\0\0", 6)) {
                header.Exif = ReadExif(s.Payload(jpeg), s.PayloadSize());
                exifSeen = true;
            }
        }
        if (header.Width == 0 || header.Height == 0)
            return std::nullopt;
        return header;
    } catch (const EPackError&) {
        return std::nullopt;
    }
}

TBytes StripJpegMetadata(const TBytes& jpeg)
{
    // The JFIF and Adobe segments decide how libjpeg reads the colours (a
    // three-component photo with JFIF is YCbCr; Adobe's transform code tells
    // RGB from YCbCr and CMYK from YCCK), and only as they stand before the
    // first scan, where the decoder settles them, the last of each winning.
    // They are written anew from what the decoder reads of them, first
    // after SOI, so a second pass finds the same.
    std::optional<std::array<uint8_t, 7>> jfif; // version, units, densities
    std::optional<uint8_t> adobe;               // the colour transform
    TBytes body;
    body.reserve(jpeg.size());
    bool scanned = false;
    TWalker walker(jpeg);
    TSegment s;
    while (walker.Next(s)) {
        if (IsDecoderSegment(s.Marker)) {
            Append(body, jpeg, s.Start, s.End);
            if (s.Marker == SOS) {
                Append(body, jpeg, s.End, walker.SkipScanData());
                scanned = true;
            }
        } else if (s.Marker == APP2 && HasPrefix(jpeg, s, "ICC_PROFILE\0", 12) && s.PayloadSize() >= 14) {
            Append(body, jpeg, s.Start, s.End);
        } else if (s.Marker == APP0 && !scanned && HasPrefix(jpeg, s, "JFIF\0", 5) && s.PayloadSize() >= 14) {
            jfif.emplace();
            std::copy_n(s.Payload(jpeg) + 5, 7, jfif->begin());
        } else if (s.Marker == APP14 && !scanned && HasPrefix(jpeg, s, "Adobe", 5) && s.PayloadSize() >= 12) {
            adobe = s.Payload(jpeg)[11];
        } else if (s.Marker == SOI ||
                   !(IsApp(s.Marker) || s.Marker == COM || s.Marker == DNL || StandsAlone(s.Marker))) {
            // libjpeg refuses these too; the decode check would say less.
            char hex[8];
            std::snprintf(hex, sizeof hex, "FF %02X", s.Marker);
            throw EPackError(std::string("it holds the marker ") + hex + ", which the decoder does not read");
        }
        // Everything else is metadata, or a marker the decoder passes over.
    }
    TBytes out{0xFF, SOI};
    out.reserve(body.size() + 40);
    if (jfif) {
        const auto& j = *jfif;
        AppendSegment(out, APP0, {'J', 'F', 'I', 'F', 0, j[0], j[1], j[2], j[3], j[4], j[5], j[6], 0, 0});
    }
    if (adobe)
        AppendSegment(out, APP14, {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, *adobe});
    out.insert(out.end(), body.begin(), body.end());
    out.push_back(0xFF);
    out.push_back(EOI);
    return out;
}

void ResetJpegOrientation(TBytes& jpeg)
{
    try {
        TWalker walker(jpeg);
        TSegment s;
        while (walker.Next(s) && s.Marker != SOS)
            if (s.Marker == APP1 && HasPrefix(jpeg, s, "Exif\0\0", 6))
                SetExifOrientation(jpeg.data() + s.Start + 4, s.PayloadSize(), 1);
    } catch (const EPackError&) {
        // A broken file is refused by the decode check that follows.
    }
}

} // namespace lf::pack
