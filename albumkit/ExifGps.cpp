// SPDX-License-Identifier: GPL-3.0-or-later
#include "albumkit/ExifGps.h"

#include "albumkit/Inputs.h"

#include <vips/vips.h>

#include <cmath>
#include <cstring>

namespace lf::pack {

namespace {

// Turns a photo's EXIF block into signed decimal degrees, or into nothing as soon as one step
// fails. PhotoGps lets libvips extract the block and hands it to ReadExifGps, which walks it with
// TTiffReader: the header gives IFD0, an entry there gives the GPS IFD, and four entries of that
// give two signs and two magnitudes. Start must succeed before any other read, because it sets the
// byte order that U16, and through it every larger read, depends on.
constexpr uint16_t GpsIfdTag = 0x8825;
constexpr uint16_t LatitudeRefTag = 1, LatitudeTag = 2, LongitudeRefTag = 3, LongitudeTag = 4;
constexpr uint16_t AsciiType = 2, LongType = 4, RationalType = 5, IfdType = 13;

// A TIFF block read in its own byte order, every read checked against its end.
class TTiffReader {
public:
    TTiffReader(const uint8_t* data, size_t size) : FData(data), FSize(size) {}

    bool Start(uint32_t& ifd0)
    {
        if (FSize < 8 || !((FData[0] == 'I' && FData[1] == 'I') || (FData[0] == 'M' && FData[1] == 'M')))
            return false;
        FBig = FData[0] == 'M';
        uint16_t magic = 0;
        return U16(2, magic) && magic == 42 && U32(4, ifd0);
    }
    // The offset is 64-bit so that adding to a 32-bit file offset cannot wrap round and pass the
    // check.
    bool U16(uint64_t at, uint16_t& v) const
    {
        if (at + 2 > FSize)
            return false;
        v = FBig ? uint16_t(FData[at] << 8 | FData[at + 1]) : uint16_t(FData[at + 1] << 8 | FData[at]);
        return true;
    }
    bool U32(uint64_t at, uint32_t& v) const
    {
        uint16_t a, b;
        if (!U16(at, a) || !U16(at + 2, b))
            return false;
        // The first half is the high one only in big-endian data: 00 00 00 08 under MM and 08 00
        // 00 00 under II both give 8.
        v = FBig ? uint32_t(a) << 16 | b : uint32_t(b) << 16 | a;
        return true;
    }

    struct TEntry {
        uint16_t Type = 0;
        uint32_t Count = 0;
        uint64_t ValueAt = 0; // where the value's bytes start
    };
    // Tag's entry in the IFD at Offset.
    std::optional<TEntry> Find(uint32_t offset, uint16_t tag) const
    {
        uint16_t count = 0;
        if (!U16(offset, count))
            return std::nullopt;
        for (uint32_t i = 0; i < count; ++i) {
            uint64_t at = uint64_t(offset) + 2 + uint64_t(i) * 12;
            uint16_t t = 0, type = 0;
            uint32_t n = 0, value = 0;
            if (!U16(at, t) || !U16(at + 2, type) || !U32(at + 4, n) || !U32(at + 8, value))
                return std::nullopt;
            // The first entry with the tag decides: if its value runs past the end, the search
            // fails instead of trying a later duplicate.
            if (t != tag)
                continue;
            const uint64_t unit = type == RationalType ? 8 : type == LongType || type == IfdType ? 4 : 1;
            const uint64_t bytes = unit * n;
            // Values of up to four bytes sit in the entry itself, at its byte 8; longer ones leave
            // their offset there. "N" with its terminator takes 2 bytes and is inline, while three
            // rationals take 24 and are elsewhere.
            TEntry e{type, n, bytes <= 4 ? at + 8 : value};
            if (e.ValueAt + bytes > FSize)
                return std::nullopt;
            return e;
        }
        return std::nullopt;
    }

    // A hemisphere letter: one of Positive or Negative, which give the sign.
    std::optional<double> Sign(uint32_t ifd, uint16_t tag, char positive, char negative) const
    {
        auto e = Find(ifd, tag);
        if (!e || e->Type != AsciiType || e->Count < 1)
            return std::nullopt;
        // Find has checked Count bytes from ValueAt against the end, and Count is at least 1, so
        // this direct index stays inside the block.
        char c = char(FData[e->ValueAt]);
        return c == positive ? 1.0 : c == negative ? -1.0 : std::optional<double>();
    }
    // Degrees, minutes and seconds as one value in degrees.
    std::optional<double> Degrees(uint32_t ifd, uint16_t tag, double limit) const
    {
        auto e = Find(ifd, tag);
        if (!e || e->Type != RationalType || e->Count != 3)
            return std::nullopt;
        double value = 0, scale = 1;
        for (int i = 0; i < 3; ++i, scale *= 60) {
            uint32_t num = 0, den = 0;
            if (!U32(e->ValueAt + uint64_t(i) * 8, num) || !U32(e->ValueAt + uint64_t(i) * 8 + 4, den) || den == 0)
                return std::nullopt;
            // Scale runs 1, 60, 3600: 48/1, 51/1, 30/1 gives 48 + 0.85 + 0.00833, about 48.8583.
            value += double(num) / double(den) / scale;
        }
        return std::isfinite(value) && value <= limit ? std::optional<double>(value) : std::nullopt;
    }

private:
    const uint8_t* FData;
    size_t FSize;
    bool FBig = false;
};

} // namespace

std::optional<TGpsPosition> ReadExifGps(const uint8_t* data, size_t size)
{
    // TIFF offsets count from the byte-order mark, so the prefix must go before the reader is
    // built.
    if (size >= 6 && std::memcmp(data, "Exif\0\0", 6) == 0)
        data += 6, size -= 6;
    TTiffReader tiff(data, size);
    uint32_t ifd0 = 0, gps = 0;
    if (!tiff.Start(ifd0))
        return std::nullopt;
    auto pointer = tiff.Find(ifd0, GpsIfdTag);
    if (!pointer || (pointer->Type != LongType && pointer->Type != IfdType) || pointer->Count != 1 ||
        !tiff.U32(pointer->ValueAt, gps))
        return std::nullopt;
    auto north = tiff.Sign(gps, LatitudeRefTag, 'N', 'S'), east = tiff.Sign(gps, LongitudeRefTag, 'E', 'W');
    auto latitude = tiff.Degrees(gps, LatitudeTag, 90), longitude = tiff.Degrees(gps, LongitudeTag, 180);
    if (!north || !east || !latitude || !longitude)
        return std::nullopt;
    return TGpsPosition{*north * *latitude, *east * *longitude};
}

std::optional<TGpsPosition> PhotoGps(const std::string& path)
{
    // Only what the packer takes as a photo goes to libvips.
    if (!LooksLikeImage(path))
        return std::nullopt;
    VipsImage* image = vips_image_new_from_file(path.c_str(), nullptr);
    std::optional<TGpsPosition> position;
    if (image) {
        const void* exif = nullptr;
        size_t size = 0;
        // The blob still belongs to the image, so it is parsed before the image is released.
        if (vips_image_get_typeof(image, VIPS_META_EXIF_NAME) &&
            vips_image_get_blob(image, VIPS_META_EXIF_NAME, &exif, &size) == 0)
            position = ReadExifGps(static_cast<const uint8_t*>(exif), size);
        g_object_unref(image);
    }
    // libvips keeps its error text in a shared buffer; clearing it stops a failed load here from
    // showing up in a later message.
    vips_error_clear();
    return position;
}

} // namespace lf::pack
