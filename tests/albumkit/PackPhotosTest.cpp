// SPDX-License-Identifier: GPL-3.0-or-later
// What lumenfold-pack does to the photos of a real collection: turns them
// upright, shrinks them, converts other formats, strips their metadata,
// reads folders, and captions them.
#include "album/AlbumExtension.h"
#include "platform/raster/JpegImage.h"
#include "tests/support/AlbumFile.h"
#include "tests/support/JpegFixture.h"
#include "tests/albumkit/PackFixture.h"
#include "albumkit/JpegMeta.h"
#include "albumkit/Packer.h"
#include "albumkit/Printable.h"

#include <vips/vips.h>

// After GLib's headers: Qt's "signals" keyword would break them.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>

using namespace lf;
using namespace lf::test;
using lf::pack::Printable;

namespace {

struct TImage {
    int W = 0, H = 0;
    int Bands = 3;
    std::vector<uint8_t> Pixels;
    TImage(int w, int h, int bands = 3) : W(w), H(h), Bands(bands), Pixels(size_t(w * h * bands)) {}
    uint8_t* At(int x, int y) { return &Pixels[size_t((y * W + x) * Bands)]; }
    const uint8_t* At(int x, int y) const { return &Pixels[size_t((y * W + x) * Bands)]; }
};

struct TColour {
    int R, G, B;
};

// The reference picture: four quadrants of distinct colours, so that each
// of the eight orientations puts them in its own arrangement.
const TColour Quadrants[4] = {{220, 40, 40}, {40, 190, 40}, {40, 40, 220}, {230, 230, 50}};

TImage Reference(int w, int h)
{
    TImage image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const TColour& c = Quadrants[(y < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1)];
            uint8_t* p = image.At(x, y);
            p[0] = uint8_t(c.R), p[1] = uint8_t(c.G), p[2] = uint8_t(c.B);
        }
    return image;
}

// The pixels a camera stores for Shown when it writes EXIF orientation O:
// shown(T(x, y)) = stored(x, y), with T the orientation's display transform.
TImage StoredFor(const TImage& shown, int o)
{
    bool across = o >= 5;
    TImage stored(across ? shown.H : shown.W, across ? shown.W : shown.H);
    int W = stored.W, H = stored.H;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            int dx = x, dy = y;
            switch (o) {
            case 2:
                dx = W - 1 - x;
                break;
            case 3:
                dx = W - 1 - x, dy = H - 1 - y;
                break;
            case 4:
                dy = H - 1 - y;
                break;
            case 5:
                dx = y, dy = x;
                break;
            case 6:
                dx = H - 1 - y, dy = x;
                break;
            case 7:
                dx = H - 1 - y, dy = W - 1 - x;
                break;
            case 8:
                dx = y, dy = W - 1 - x;
                break;
            default:
                break;
            }
            std::copy_n(shown.At(dx, dy), 3, stored.At(x, y));
        }
    return stored;
}

std::string Jpeg(const TImage& image, int quality = 92)
{
    TJpegOptions options;
    options.Width = image.W, options.Height = image.H, options.Quality = quality;
    return AsString(
        EncodeJpeg(options, [&](int32_t y, uint8_t* rgb) { std::copy_n(image.At(0, y), image.W * 3, rgb); }));
}

// Decodes with the show's own decoder.
TImage Decode(const std::string& jpeg)
{
    TJpegImage decoder(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size());
    TImage image(decoder.Width(), decoder.Height());
    std::vector<uint32_t> row(size_t(image.W));
    for (int y = 0; y < image.H; ++y) {
        decoder.ReadRow(row.data());
        for (int x = 0; x < image.W; ++x) {
            uint8_t* p = image.At(x, y);
            p[0] = uint8_t(row[size_t(x)] >> 16), p[1] = uint8_t(row[size_t(x)] >> 8), p[2] = uint8_t(row[size_t(x)]);
        }
    }
    return image;
}

// Whether Image shows the reference picture upright: its proportions, and
// each quadrant's colour at its centre.
::testing::AssertionResult ShowsUpright(const TImage& image, int w, int h)
{
    if (std::abs(image.W * h - image.H * w) > std::max(w, h))
        return ::testing::AssertionFailure() << "size " << image.W << "x" << image.H << ", expected " << w << "x" << h;
    for (int q = 0; q < 4; ++q) {
        int x = (q % 2 * 2 + 1) * image.W / 4, y = (q / 2 * 2 + 1) * image.H / 4;
        const uint8_t* p = image.At(x, y);
        const TColour& c = Quadrants[q];
        if (std::abs(p[0] - c.R) > 40 || std::abs(p[1] - c.G) > 40 || std::abs(p[2] - c.B) > 40)
            return ::testing::AssertionFailure()
                   << "quadrant " << q << " is " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
    }
    return ::testing::AssertionSuccess();
}

// A little-endian TIFF block as cameras write into APP1: IFD0 with the
// orientation, an EXIF IFD with the original date, and a GPS IFD.
class TExifWriter {
public:
    std::string Block(int orientation, const std::string& date, bool gps)
    {
        struct TEntry {
            uint16_t Tag, Type;
            uint32_t Count;
            std::string Data; // inline when 4 bytes or fewer
        };
        std::vector<TEntry> ifd0, exif, gpsIfd;
        if (orientation)
            ifd0.push_back({0x0112, 3, 1, U16(uint16_t(orientation)) + U16(0)});
        if (!date.empty())
            exif.push_back({0x9003, 2, 20, date + std::string(1, '\0')});
        if (gps) {
            std::string rationals;
            for (uint32_t v : {48u, 1u, 51u, 1u, 2400u, 100u})
                rationals += U32(v);
            gpsIfd = {{0x0000, 1, 4, std::string("\2\3\0\0", 4)},
                      {0x0001, 2, 2, std::string("N\0\0\0", 4)},
                      {0x0002, 5, 3, rationals},
                      {0x0003, 2, 2, std::string("E\0\0\0", 4)},
                      {0x0004, 5, 3, rationals}};
        }
        // Lay out IFD0, then the sub-IFDs, each followed by its data.
        auto size = [](const std::vector<TEntry>& entries, size_t extra) {
            size_t n = 2 + (entries.size() + extra) * 12 + 4;
            for (const auto& e : entries)
                n += e.Data.size() > 4 ? e.Data.size() : 0;
            return n;
        };
        size_t extra = (exif.empty() ? 0 : 1) + (gpsIfd.empty() ? 0 : 1);
        size_t at0 = 8, atExif = at0 + size(ifd0, extra), atGps = atExif + (exif.empty() ? 0 : size(exif, 0));
        if (!exif.empty())
            ifd0.push_back({0x8769, 4, 1, U32(uint32_t(atExif))});
        if (!gpsIfd.empty())
            ifd0.push_back({0x8825, 4, 1, U32(uint32_t(atGps))});
        std::string tiff = std::string("II*\0", 4) + U32(8);
        for (auto* entries : {&ifd0, &exif, &gpsIfd}) {
            if (entries->empty())
                continue;
            size_t dataAt = tiff.size() + 2 + entries->size() * 12 + 4;
            std::string body = U16(uint16_t(entries->size())), data;
            for (const auto& e : *entries) {
                body += U16(e.Tag) + U16(e.Type) + U32(e.Count);
                if (e.Data.size() <= 4) {
                    body += e.Data + std::string(4 - e.Data.size(), '\0');
                } else {
                    body += U32(uint32_t(dataAt + data.size()));
                    data += e.Data;
                }
            }
            tiff += body + U32(0) + data;
        }
        return tiff;
    }

private:
    static std::string U16(uint16_t v) { return {char(v & 255), char(v >> 8)}; }
    static std::string U32(uint32_t v) { return U16(uint16_t(v)) + U16(uint16_t(v >> 16)); }
};

std::string Segment(uint8_t marker, const std::string& payload)
{
    size_t length = payload.size() + 2;
    return std::string{char(0xFF), char(marker), char(length >> 8), char(length & 255)} + payload;
}

std::string ExifSegment(int orientation, const std::string& date = "", bool gps = false)
{
    return Segment(0xE1, std::string("Exif\0\0", 6) + TExifWriter().Block(orientation, date, gps));
}

// A JPEG as a phone writes it: EXIF (orientation, date, GPS), XMP with the
// position again, a comment, and a second picture with its own EXIF behind
// the end of the first.
std::string PhoneJpeg(const std::string& clean, int orientation, bool gps = true)
{
    std::string xmp = Segment(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29) +
                                        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                                        "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
                                        "xmlns:exif='http://ns.adobe.com/exif/1.0/' exif:GPSLatitude='48,51.4N' "
                                        "exif:GPSLongitude='2,21.1E'/></rdf:RDF></x:xmpmeta>");
    std::string comment = Segment(0xFE, "taken at home");
    std::string exif = ExifSegment(orientation, "2024:05:06 07:08:09", gps);
    std::string secondary = clean.substr(0, 2) + ExifSegment(1, "", gps) + clean.substr(2);
    return clean.substr(0, 2) + exif + xmp + comment + clean.substr(2) + secondary;
}

// exiftool's listing of every tag it finds, embedded pictures included.
std::string ExifTool(const std::string& path)
{
    std::string command = "exiftool -a -u -G1 -s -ee '" + path + "' 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string out;
    char buffer[4096];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()))
        out += buffer;
    return out;
}

void StartVips()
{
    static bool started = VIPS_INIT("albumkit_tests") == 0;
    ASSERT_TRUE(started);
}

// Image in another format through libvips; Format is a saver's suffix
// such as ".png" or ".heic".
std::string Encode(const TImage& image, const std::string& format, const std::string& exif = "")
{
    VipsImage* in = vips_image_new_from_memory_copy(image.Pixels.data(), image.Pixels.size(), image.W, image.H,
                                                    image.Bands, VIPS_FORMAT_UCHAR);
    if (!exif.empty())
        vips_image_set_blob_copy(in, "exif-data", exif.data(), exif.size());
    void* buffer = nullptr;
    size_t size = 0;
    int status = vips_image_write_to_buffer(in, format.c_str(), &buffer, &size, nullptr);
    g_object_unref(in);
    EXPECT_EQ(status, 0) << vips_error_buffer();
    std::string bytes(static_cast<char*>(buffer), size);
    g_free(buffer);
    return bytes;
}

std::string OrientationOf(const std::string& jpeg)
{
    auto header = pack::ReadJpegHeader(pack::TBytes(jpeg.begin(), jpeg.end()));
    return header ? std::to_string(header->Exif.Orientation) : "unreadable";
}

// Each of the eight EXIF orientations, on a photo that turns without
// re-encoding (whole 16-pixel blocks) and on one that must be re-encoded.
TEST_F(PackTool, TurnsEveryOrientationUpright)
{
    struct TSize {
        int W, H;
    };
    std::vector<std::string> args{"-o", Dir + "album.scr", Dir + "player"};
    for (TSize size : {TSize{64, 48}, TSize{61, 45}})
        for (int o = 1; o <= 8; ++o) {
            std::string path = Dir + std::to_string(size.W) + "-" + std::to_string(o) + ".jpg";
            std::string clean = Jpeg(StoredFor(Reference(size.W, size.H), o));
            WriteAll(path, clean.substr(0, 2) + ExifSegment(o) + clean.substr(2));
            args.push_back(path);
        }
    for (bool keep : {false, true}) {
        auto run = Pack(keep ? [&] { auto a = args; a.push_back("--keep-metadata"); return a; }() : args);
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        // Orientation 5 (a transpose) never splits a block, so it is lossless
        // at any size; the others need whole blocks.
        EXPECT_NE(run.Out.find("8 turned upright"), std::string::npos) << run.Out;
        EXPECT_NE(run.Out.find("6 re-encoded upright"), std::string::npos) << run.Out;
        auto photos = AlbumPhotos(Dir + "album.scr");
        ASSERT_EQ(photos.size(), 16u);
        for (size_t i = 0; i < photos.size(); ++i) {
            int o = int(i % 8) + 1, w = i < 8 ? 64 : 61, h = i < 8 ? 48 : 45;
            EXPECT_TRUE(ShowsUpright(Decode(photos[i]), w, h)) << w << "x" << h << " orientation " << o;
            EXPECT_EQ(OrientationOf(photos[i]), keep ? "1" : "0") << w << "x" << h << " orientation " << o;
        }
    }
}

// The position, the XMP, the comment and the picture behind the end are
// removed and nothing else: the photo is not re-encoded.
TEST_F(PackTool, RemovesMetadataWithoutReencoding)
{
    std::string clean = Jpeg(Reference(64, 48));
    std::string phone = PhoneJpeg(clean, 1);
    WriteAll(Dir + "phone.jpg", phone);
    WriteAll(Dir + "clean.jpg", clean);
    ASSERT_NE(ExifTool(Dir + "phone.jpg").find("GPSLatitude"), std::string::npos) << "the fixture carries a position";

    auto run = Pack({"-o", Dir + "album.scr", Dir + "player", Dir + "phone.jpg", Dir + "clean.jpg"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    auto photos = AlbumPhotos(Dir + "album.scr");
    ASSERT_EQ(photos.size(), 2u);
    EXPECT_TRUE(photos[0] == clean) << "stored " << photos[0].size() << " bytes, the picture alone has "
                                    << clean.size();
    EXPECT_TRUE(photos[1] == clean) << "a photo without metadata is stored byte for byte";
    WriteAll(Dir + "stored.jpg", photos[0]);
    std::string tags = ExifTool(Dir + "stored.jpg");
    EXPECT_EQ(tags.find("GPS"), std::string::npos) << tags;
    EXPECT_EQ(tags.find("Comment"), std::string::npos) << tags;
    EXPECT_NE(run.Out.find("1 stripped of metadata"), std::string::npos) << run.Out;

    // --keep-metadata stores the photo as it came.
    run = Pack({"-o", Dir + "album.scr", "--keep-metadata", Dir + "player", Dir + "phone.jpg"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(AlbumPhotos(Dir + "album.scr").at(0) == phone);
}

// The stray bytes FF 00 LL LL just before the EXIF segment: the decoder
// and exiftool step over them and read the position and the serial
// number behind; so must the strip, which then removes both.
TEST_F(PackTool, MetadataBehindStrayBytesIsRemovedToo)
{
    auto shell = [](const std::string& command) {
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen((command + " 2>&1").c_str(), "r"), ::pclose);
        std::string out;
        char buffer[512];
        while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()))
            out += buffer;
        return out;
    };
    const std::string photo = Dir + "tagged.jpg";
    shell("convert -size 64x48 gradient:red-blue '" + photo + "'");
    shell(
        "exiftool -q -overwrite_original -GPSLatitude=48.8566 -GPSLatitudeRef=N -GPSLongitude=2.3522 "
        "-GPSLongitudeRef=E -SerialNumber=SN20240506 '" +
        photo + "'");
    std::string jpeg = ReadAll(photo);
    size_t app1 = jpeg.find("\xFF\xE1");
    ASSERT_NE(app1, std::string::npos) << "exiftool wrote its EXIF segment";
    // A length that covers exactly the EXIF segment, as a walker that took
    // FF 00 for a segment would skip it.
    size_t covered = 4 + 2 + (size_t(uint8_t(jpeg[app1 + 2])) << 8 | uint8_t(jpeg[app1 + 3]));
    WriteAll(photo, jpeg.substr(0, app1) + std::string{char(0xFF), 0, char((covered - 2) >> 8), char(covered - 2)} +
                        jpeg.substr(app1));
    std::string tags = ExifTool(photo);
    ASSERT_NE(tags.find("GPSLatitude"), std::string::npos) << tags;
    ASSERT_NE(tags.find("SN20240506"), std::string::npos) << tags;

    auto run = Pack({"-o", Dir + "album.scr", Dir + "player", photo});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Out.find("1 stripped of metadata"), std::string::npos) << run.Out;
    WriteAll(Dir + "stored.jpg", AlbumPhotos(Dir + "album.scr").at(0));
    tags = ExifTool(Dir + "stored.jpg");
    EXPECT_EQ(tags.find("GPS"), std::string::npos) << tags;
    EXPECT_EQ(tags.find("SN20240506"), std::string::npos) << tags;
    EXPECT_EQ(tags.find("Warning"), std::string::npos) << "no stray bytes are left either: " << tags;
}

// An album another program packed may carry its photos' metadata: packed
// again, its stored photos are stripped as new ones are (the pixels as
// they were), and kept whole with --keep-metadata.
TEST_F(PackTool, StoredPhotosOfAnotherAlbumAreStrippedToo)
{
    const std::string photo = Dir + "tagged.jpg";
    ASSERT_EQ(std::system(("convert -size 64x48 gradient:red-blue '" + photo +
                           "' && exiftool -q -overwrite_original "
                           "-GPSLatitude=48.8566 -GPSLatitudeRef=N -GPSLongitude=2.3522 -GPSLongitudeRef=E "
                           "-SerialNumber=SN20240506 '" +
                           photo + "'")
                              .c_str()),
              0);
    const std::string tagged = ReadAll(photo);
    ASSERT_NE(ExifTool(photo).find("GPSLatitude"), std::string::npos);
    const std::string player = ReadAll(Dir + "player");
    TTestAlbum other;
    other.Photos = {std::vector<uint8_t>(tagged.begin(), tagged.end())};
    WriteAlbumFile(Dir + "other.scr", {player.begin(), player.end()}, other);

    auto run = Pack({"-o", Dir + "again.scr", Dir + "player", Dir + "other.scr"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Out.find("1 stripped of metadata"), std::string::npos) << run.Out;
    const std::string stored = AlbumPhotos(Dir + "again.scr").at(0);
    WriteAll(Dir + "stored.jpg", stored);
    std::string tags = ExifTool(Dir + "stored.jpg");
    EXPECT_EQ(tags.find("GPS"), std::string::npos) << tags;
    EXPECT_EQ(tags.find("SN20240506"), std::string::npos) << tags;
    EXPECT_EQ(Decode(stored).Pixels, Decode(tagged).Pixels) << "the pixels stay as they were";

    // Stripped once, the next packing copies it byte for byte.
    run = Pack({"-o", Dir + "third.scr", Dir + "player", Dir + "again.scr"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(AlbumPhotos(Dir + "third.scr").at(0) == stored);

    run = Pack({"-o", Dir + "kept.scr", "--keep-metadata", Dir + "player", Dir + "other.scr"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(AlbumPhotos(Dir + "kept.scr").at(0) == tagged);
}

// A progressive photo of hundreds of scans, each a pass over the whole
// picture, is refused when it is to be shrunk, as the show refuses it,
// rather than decoded scan after scan.
TEST_F(PackTool, ShrinkingRefusesAPhotoOfTooManyScans)
{
    TJpegOptions options;
    options.Width = 1200, options.Height = 800, options.Kind = TJpegKind::Gray, options.ScanBomb = true;
    WriteAll(Dir + "bomb.jpg",
             AsString(EncodeJpeg(options, [](int32_t y, uint8_t* rgb) { std::fill_n(rgb, 1200 * 3, uint8_t(y)); })));
    auto run = Pack({"-o", Dir + "album.scr", "--max-size", "500x400", Dir + "player", Dir + "bomb.jpg"});
    EXPECT_NE(run.ExitCode, 0);
    EXPECT_NE(run.Err.find(Dir + "bomb.jpg"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("scans"), std::string::npos) << run.Err;
}

// Photos larger than --max-size shrink to fit with a filter that does not
// alias; smaller ones stay byte for byte.
TEST_F(PackTool, ShrinksLargePhotosToFitWithoutAliasing)
{
    // One-pixel black and white columns: a shrink that picks pixels shows
    // stripes, a filtered one an even grey.
    TImage stripes(1500, 600);
    for (int y = 0; y < stripes.H; ++y)
        for (int x = 0; x < stripes.W; ++x)
            std::fill_n(stripes.At(x, y), 3, uint8_t(x % 2 ? 255 : 0));
    WriteAll(Dir + "stripes.jpg", Jpeg(stripes, 98));
    std::string small = Jpeg(Reference(300, 200));
    WriteAll(Dir + "small.jpg", small);
    // Turned on its side by its orientation: 600 wide and 800 high as shown.
    std::string side = Jpeg(StoredFor(Reference(600, 800), 6));
    WriteAll(Dir + "side.jpg", side.substr(0, 2) + ExifSegment(6) + side.substr(2));

    auto run = Pack({"-o", Dir + "album.scr", "--max-size", "500x400", Dir + "player", Dir + "stripes.jpg",
                     Dir + "small.jpg", Dir + "side.jpg"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    auto photos = AlbumPhotos(Dir + "album.scr");
    ASSERT_EQ(photos.size(), 3u);
    TImage shrunk = Decode(photos[0]);
    EXPECT_EQ(shrunk.W, 500);
    EXPECT_EQ(shrunk.H, 200);
    int lightest = 0, darkest = 255;
    for (int x = 10; x < shrunk.W - 10; ++x) {
        lightest = std::max<int>(lightest, shrunk.At(x, 100)[1]);
        darkest = std::min<int>(darkest, shrunk.At(x, 100)[1]);
    }
    EXPECT_LT(lightest - darkest, 40) << "stripes survive the shrink: " << darkest << " to " << lightest;
    EXPECT_TRUE(photos[1] == small);
    TImage upright = Decode(photos[2]);
    EXPECT_EQ(upright.W, 300);
    EXPECT_EQ(upright.H, 400);
    EXPECT_TRUE(ShowsUpright(upright, 600, 800));
    EXPECT_NE(run.Out.find("2 resized"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("% smaller"), std::string::npos) << run.Out;

    // --quality sets the re-encoding's quality.
    size_t sizes[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(Pack({"-o", Dir + "album.scr", "--max-size", "500x400", "--quality", i ? "95" : "40", Dir + "player",
                        Dir + "side.jpg"})
                      .ExitCode,
                  0);
        sizes[i] = AlbumPhotos(Dir + "album.scr").at(0).size();
    }
    EXPECT_LT(sizes[0] * 3 / 2, sizes[1]);
}

// Image turned a quarter clockwise, Quarters times.
TImage TurnedClockwise(TImage image, int quarters)
{
    for (int q = 0; q < quarters; ++q) {
        TImage turned(image.H, image.W);
        for (int y = 0; y < image.H; ++y)
            for (int x = 0; x < image.W; ++x)
                std::copy_n(image.At(x, y), 3, turned.At(image.H - 1 - y, x));
        image = std::move(turned);
    }
    return image;
}

// Whether Image shows what Expected shows: its proportions, and the colour
// at the centre of each of its quarters.
::testing::AssertionResult ShowsLike(const TImage& image, const TImage& expected)
{
    if (std::abs(image.W * expected.H - image.H * expected.W) > std::max(expected.W, expected.H))
        return ::testing::AssertionFailure()
               << "size " << image.W << "x" << image.H << ", expected " << expected.W << "x" << expected.H;
    for (int q = 0; q < 4; ++q) {
        const int fx = q % 2 * 2 + 1, fy = q / 2 * 2 + 1;
        const uint8_t* p = image.At(fx * image.W / 4, fy * image.H / 4);
        const uint8_t* e = expected.At(fx * expected.W / 4, fy * expected.H / 4);
        if (std::abs(p[0] - e[0]) > 40 || std::abs(p[1] - e[1]) > 40 || std::abs(p[2] - e[2]) > 40)
            return ::testing::AssertionFailure()
                   << "quarter " << q << " is " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]) << ", expected "
                   << int(e[0]) << "," << int(e[1]) << "," << int(e[2]);
    }
    return ::testing::AssertionSuccess();
}

// A turn asked for on top of the EXIF orientation (the maker's rotate for a
// photo tagged wrongly): orientations with each turn, on photos that turn
// losslessly and on ones that are re-encoded, shrunk, a PNG; and a photo
// stored in an album turned back again.
TEST_F(PackTool, TurnsTheQuartersAskedOnTopOfTheOrientation)
{
    StartVips();
    pack::StartImageLibrary("albumkit_tests");
    struct TCase {
        int W, H, Orientation, Turns;
    };
    // Each case as a photo file; the album made of them with MaxSide (0: any size).
    auto pack = [&](const std::vector<TCase>& cases, int maxSide, const std::string& album) {
        pack::TPackOptions o;
        o.Output = album;
        o.Inputs = {Dir + "player"};
        o.Photos.emplace();
        o.Photo.MaxWidth = o.Photo.MaxHeight = maxSide;
        for (size_t i = 0; i < cases.size(); ++i) {
            const TCase& c = cases[i];
            const std::string path = Dir + std::to_string(maxSide) + "-" + std::to_string(i) + ".jpg";
            std::string clean = Jpeg(StoredFor(Reference(c.W, c.H), c.Orientation));
            WriteAll(path, clean.substr(0, 2) + ExifSegment(c.Orientation) + clean.substr(2));
            o.Photos->push_back({.Path = path, .QuarterTurns = uint8_t(c.Turns)});
        }
        WriteAll(Dir + "screen.png", Encode(Reference(40, 30), ".png"));
        o.Photos->push_back({.Path = Dir + "screen.png", .QuarterTurns = 1});
        EXPECT_NO_THROW(pack::Pack(o));
        auto photos = AlbumPhotos(album);
        EXPECT_EQ(photos.size(), cases.size() + 1);
        for (size_t i = 0; i < cases.size() && i < photos.size(); ++i) {
            const TCase& c = cases[i];
            TImage image = Decode(photos[i]);
            EXPECT_TRUE(ShowsLike(image, TurnedClockwise(Reference(c.W, c.H), c.Turns)))
                << c.W << "x" << c.H << " orientation " << c.Orientation << " turned " << c.Turns;
            if (maxSide > 0) {
                EXPECT_LE(std::max(image.W, image.H), maxSide) << i;
            }
            EXPECT_EQ(OrientationOf(photos[i]), "0") << i;
        }
        if (photos.size() == cases.size() + 1) {
            EXPECT_TRUE(ShowsLike(Decode(photos.back()), TurnedClockwise(Reference(40, 30), 1))) << "the PNG";
        }
        return photos;
    };
    std::vector<TCase> cases;
    for (int o : {1, 2, 6, 7, 8})
        for (int t = 1; t <= 3; ++t)
            for (auto [w, h] : {std::pair{64, 48}, std::pair{61, 45}})
                cases.push_back({w, h, o, t});
    const std::vector<std::string> photos = pack(cases, 0, Dir + "album.scr");
    ASSERT_EQ(photos.size(), cases.size() + 1);
    // Shrunk to fit, then turned: the box holds the turned photo.
    pack({{96, 64, 6, 1}, {96, 64, 1, 3}, {96, 64, 3, 2}}, 48, Dir + "shrunk.scr");

    // Stored photos: one turned three more quarters (back upright), one as stored.
    const TAlbumContainer album = ReadAlbum(Dir + "album.scr");
    WriteAll(Dir + "first.scr", ReadAll(Dir + "album.scr"));
    pack::TPackOptions again;
    again.Output = Dir + "again.scr";
    again.Inputs = {Dir + "player"};
    again.Photos = {{.Path = Dir + "first.scr", .Stored = true, .Block = album.Photos[0], .QuarterTurns = 3},
                    {.Path = Dir + "first.scr", .Stored = true, .Block = album.Photos[1]}};
    ASSERT_NO_THROW(pack::Pack(again));
    auto turned = AlbumPhotos(Dir + "again.scr");
    ASSERT_EQ(turned.size(), 2u);
    EXPECT_TRUE(ShowsUpright(Decode(turned[0]), cases[0].W, cases[0].H));
    EXPECT_EQ(turned[1], photos[1]) << "a stored photo without a turn is copied byte for byte";
}

// PNG, WebP, TIFF and HEIC become JPEGs the show decodes; transparency
// becomes black.
TEST_F(PackTool, ConvertsOtherFormatsToJpeg)
{
    StartVips();
    TImage rgba(96, 64, 4);
    TImage reference = Reference(96, 64);
    for (int y = 0; y < rgba.H; ++y)
        for (int x = 0; x < rgba.W; ++x) {
            std::copy_n(reference.At(x, y), 3, rgba.At(x, y));
            rgba.At(x, y)[3] = x < 8 ? 0 : 255; // a transparent left edge
        }
    std::vector<std::string> args{"-o", Dir + "album.scr", Dir + "player"};
    for (const char* format : {".png", ".webp", ".tif", ".heic"}) {
        WriteAll(Dir + "photo" + format, Encode(format == std::string(".heic") ? reference : rgba, format));
        args.push_back(Dir + "photo" + format);
    }
    auto run = Pack(args);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Out.find("4 converted to JPEG"), std::string::npos) << run.Out;
    auto photos = AlbumPhotos(Dir + "album.scr");
    ASSERT_EQ(photos.size(), 4u);
    for (size_t i = 0; i < photos.size(); ++i) {
        TImage image = Decode(photos[i]);
        EXPECT_TRUE(ShowsUpright(image, 96, 64)) << i;
        if (i < 3) {
            const uint8_t* edge = image.At(2, 32);
            EXPECT_LT(edge[0] + edge[1] + edge[2], 30) << "transparent is black: " << i;
        }
    }
}

// Folders give their images in natural name order, hidden files and other
// files left out; --recursive, --sort name and --sort date.
TEST_F(PackTool, FoldersGiveTheirImagesInNaturalOrder)
{
    fs::create_directories(Dir + "trip/day 2");
    // Each photo is told by its width.
    auto photo = [&](const std::string& name, int width, const std::string& date) {
        std::string jpeg = Jpeg(Reference(width, 16));
        if (!date.empty())
            jpeg = jpeg.substr(0, 2) + ExifSegment(1, date) + jpeg.substr(2);
        WriteAll(Dir + name, jpeg);
    };
    photo("trip/IMG_10.jpg", 30, "2024:01:01 10:00:00");
    photo("trip/IMG_2.jpg", 20, "2024:01:03 10:00:00");
    photo("trip/IMG_1.jpg", 10, "2024:01:02 10:00:00");
    photo("trip/.hidden.jpg", 99, "");
    photo("trip/day 2/IMG_3.jpg", 40, "");
    photo("loose.jpg", 50, "");
    WriteAll(Dir + "trip/notes.txt", "not a photo");
    // Without an EXIF date the modification time counts: before all others.
    struct timespec times[2] = {{946684800, 0}, {946684800, 0}}; // 2000-01-01
    ASSERT_EQ(::utimensat(AT_FDCWD, (Dir + "trip/day 2/IMG_3.jpg").c_str(), times, 0), 0);

    auto widths = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"-o", Dir + "album.scr", Dir + "player"});
        auto run = Pack(args);
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        std::vector<int> result;
        for (const auto& p : AlbumPhotos(Dir + "album.scr"))
            result.push_back(Decode(p).W);
        return result;
    };
    EXPECT_EQ(widths({Dir + "loose.jpg", Dir + "trip"}), (std::vector<int>{50, 10, 20, 30}));
    EXPECT_EQ(widths({"--sort", "none", Dir + "trip", Dir + "loose.jpg"}), (std::vector<int>{10, 20, 30, 50}));
    EXPECT_EQ(widths({"--recursive", Dir + "trip"}), (std::vector<int>{10, 20, 30, 40}));
    // A link back up the tree is entered once, not until the path is too long.
    fs::create_directory_symlink("..", Dir + "trip/day 2/up");
    EXPECT_EQ(widths({"--recursive", Dir + "trip"}), (std::vector<int>{10, 20, 30, 40}));
    fs::remove(Dir + "trip/day 2/up");
    EXPECT_EQ(widths({"--sort", "name", Dir + "trip/IMG_10.jpg", Dir + "trip/IMG_2.jpg", Dir + "trip/IMG_1.jpg"}),
              (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(widths({"--sort", "date", "--recursive", Dir + "trip"}), (std::vector<int>{40, 30, 10, 20}));

    auto run = Pack({"-o", Dir + "album.scr", Dir + "player", Dir + "trip"});
    EXPECT_NE(run.Err.find("left out 1 file in the folders that is not an image, e.g. " + Dir + "trip/notes.txt"),
              std::string::npos)
        << run.Err;
    EXPECT_EQ(Pack({"-o", Dir + "album.scr", "--sort", "size", Dir + "trip"}).ExitCode, 2);
}

// A JPEG whose header runs past the first 256 KiB (large segments after its
// EXIF block) still sorts by its EXIF date, not by its modification time.
TEST_F(PackTool, DateSortReadsTheExifOfALongHeader)
{
    std::string big = Jpeg(Reference(10, 16));
    std::string padding;
    for (int i = 0; i < 5; ++i) // five full APP2 segments: 320 KiB
        padding += std::string("\xFF\xE2\xFF\xFF", 4) + std::string(65533, 'x');
    big = big.substr(0, 2) + ExifSegment(1, "2020:01:01 10:00:00") + padding + big.substr(2);
    WriteAll(Dir + "long.jpg", big);
    std::string later = Jpeg(Reference(20, 16));
    WriteAll(Dir + "later.jpg", later.substr(0, 2) + ExifSegment(1, "2021:01:01 10:00:00") + later.substr(2));
    auto run = Pack({"-o", Dir + "album.scr", "--sort", "date", Dir + "player", Dir + "later.jpg", Dir + "long.jpg"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    std::vector<int> widths;
    for (const auto& p : AlbumPhotos(Dir + "album.scr"))
        widths.push_back(Decode(p).W);
    EXPECT_EQ(widths, (std::vector<int>{10, 20}));
}

// Without a player argument the player comes from $LUMENFOLD_PLAYER, from
// beside the packer, or from the build tree; the first argument is the
// player when it is a program file, whatever its name.
TEST_F(PackTool, FindsThePlayerWhenNoneIsGiven)
{
    std::string photo = Dir + "a.jpg";
    WriteAll(photo, Jpeg(Reference(16, 16)));
    std::string standIn = ReadAll(Dir + "player");
    auto imageOf = [&](const std::string& album) {
        return ReadAll(album).substr(0, ReadAlbum(album).Photos.at(0).Offset);
    };

    auto run = Pack({"-o", Dir + "album.scr", photo}, {"LUMENFOLD_PLAYER=" + Dir + "player"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(imageOf(Dir + "album.scr") == standIn);

    run = Pack({"-o", Dir + "album.scr", photo});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(imageOf(Dir + "album.scr") == ReadAll(BUILT_SMALL_PLAYER)) << "the build tree's stripped player";

    fs::copy_file(Dir + "player", Dir + "holiday.jpg");
    run = Pack({"-o", Dir + "album.scr", Dir + "holiday.jpg", photo});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(imageOf(Dir + "album.scr") == standIn) << "a program file named like a photo is the player";

    run = Pack({"-o", Dir + "album.scr", photo}, {"LUMENFOLD_PLAYER=" + Dir + "nope"});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_NE(run.Err.find("LUMENFOLD_PLAYER names " + Dir + "nope"), std::string::npos) << run.Err;

    // Installed: the packer and the player side by side in one bin/ folder.
    fs::create_directory(Dir + "bin");
    fs::copy_file(LUMENFOLD_PACK, Dir + "bin/lumenfold-pack");
    std::string packer = Dir + "bin/lumenfold-pack";
    auto runCopy = [&] {
        std::string command = "cd '" + Dir + "' && env -u LUMENFOLD_PLAYER '" + packer + "' -o album.scr a.jpg 2>&1";
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
        std::string out;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe.get()))
            out += buffer;
        return out;
    };
    fs::remove(Dir + "album.scr");
    EXPECT_NE(runCopy().find("no player found"), std::string::npos);
    EXPECT_FALSE(fs::exists(Dir + "album.scr"));
    fs::copy_file(Dir + "player", Dir + "bin/lumenfold");
    runCopy();
    EXPECT_TRUE(imageOf(Dir + "album.scr") == standIn);
}

// A phone's folder: HEIC, JPEGs turned by their orientation, a PNG, all
// with a position. The album shows every one upright and keeps no position.
TEST_F(PackTool, PhoneFolderBecomesAnUprightPrivateAlbum)
{
    StartVips();
    const int W = 320, H = 240;
    TImage reference = Reference(W, H);
    std::string gps = std::string("Exif\0\0", 6) + TExifWriter().Block(1, "2024:05:06 07:08:09", true);
    fs::create_directory(Dir + "phone");
    WriteAll(Dir + "phone/IMG_0001.HEIC", Encode(reference, ".heic", gps));
    WriteAll(Dir + "phone/IMG_0002.JPG", PhoneJpeg(Jpeg(StoredFor(reference, 6)), 6));
    WriteAll(Dir + "phone/IMG_0003.jpg", PhoneJpeg(Jpeg(StoredFor(reference, 8)), 8));
    WriteAll(Dir + "phone/IMG_0004.png", Encode(reference, ".png", gps));
    WriteAll(Dir + "phone/IMG_0010.jpg", PhoneJpeg(Jpeg(StoredFor(reference, 3)), 3));
    for (const char* name : {"IMG_0002.JPG", "IMG_0001.HEIC"})
        EXPECT_NE(ExifTool(Dir + "phone/" + name).find("GPSLatitude"), std::string::npos) << name;

    auto run = Pack({"-o", "A.scr", "phone"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    auto photos = AlbumPhotos(Dir + "A.scr");
    ASSERT_EQ(photos.size(), 5u);
    for (size_t i = 0; i < photos.size(); ++i) {
        EXPECT_TRUE(ShowsUpright(Decode(photos[i]), W, H)) << i;
        WriteAll(Dir + "stored.jpg", photos[i]);
        std::string tags = ExifTool(Dir + "stored.jpg");
        EXPECT_EQ(tags.find("GPS"), std::string::npos) << i << ": " << tags;
        EXPECT_EQ(tags.find("Orientation"), std::string::npos) << i << ": " << tags;
    }
}

TPresentation PresentationOf(const std::string& path)
{
    TFileStream stream(path, TFileMode::OpenRead);
    return ReadAlbumExtension(stream, ReadAlbumContainer(stream));
}

// The date caption comes from the EXIF the stored photo no longer has; the
// name caption from the file's name; the options show in --inspect. An
// album packed without them has no extension block: its header follows the
// last photo, as it always did.
TEST_F(PackTool, StoresThePresentationWithDatesReadBeforeTheMetadataGoes)
{
    WriteAll(Dir + "IMG_10.jpg", PhoneJpeg(Jpeg(Reference(16, 8)), 1));
    WriteAll(Dir + "Beach day.jpeg", Jpeg(Reference(8, 8)));
    auto run = Pack({"-o", Dir + "plain.scr", Dir + "player", Dir + "IMG_10.jpg", Dir + "Beach day.jpeg"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    TAlbumContainer plain = ReadAlbum(Dir + "plain.scr");
    EXPECT_EQ(plain.Trailer.HeaderOffset, plain.Photos[1].Offset + plain.Photos[1].Size);
    EXPECT_EQ(PresentationOf(Dir + "plain.scr"), TPresentation{});

    run = Pack({"-o", Dir + "dated.scr", "--backdrop", "blur", "--caption", "date", Dir + "player", Dir + "IMG_10.jpg",
                Dir + "Beach day.jpeg"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(PresentationOf(Dir + "dated.scr"), (TPresentation{.Backdrop = TBackdrop::Blur,
                                                                .Caption = TCaptionKind::Date,
                                                                .Captions = {"2024-05-06 07:08:09", ""}}));
    WriteAll(Dir + "stored.jpg", AlbumPhotos(Dir + "dated.scr")[0]);
    EXPECT_EQ(ExifTool(Dir + "stored.jpg").find("DateTimeOriginal"), std::string::npos) << "metadata removed";
    EXPECT_EQ(AlbumPhotos(Dir + "dated.scr"), AlbumPhotos(Dir + "plain.scr")) << "the photos are stored the same";

    run = Pack(
        {"-o", Dir + "named.scr", "--caption", "name", Dir + "player", Dir + "IMG_10.jpg", Dir + "Beach day.jpeg"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(PresentationOf(Dir + "named.scr"),
              (TPresentation{.Caption = TCaptionKind::Name, .Captions = {"IMG_10", "Beach day"}}));

    run = Pack({"--inspect", Dir + "dated.scr", "--json"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(run.Out)).object();
    EXPECT_EQ(json["Backdrop"].toString(), "blur") << run.Out;
    EXPECT_EQ(json["Caption"].toString(), "date");
    EXPECT_EQ(json["Captions"].toArray(), (QJsonArray{"2024-05-06 07:08:09", ""}));
    run = Pack({"--inspect", Dir + "named.scr"});
    EXPECT_NE(run.Out.find("Backdrop       black\n  Caption        name\n"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("\"Beach day\""), std::string::npos) << run.Out;
    run = Pack({"--inspect", Dir + "plain.scr", "--json"});
    json = QJsonDocument::fromJson(QByteArray::fromStdString(run.Out)).object();
    EXPECT_EQ(json["Caption"].toString(), "none") << run.Out;
    EXPECT_TRUE(json["Captions"].toArray().isEmpty());
}

// A caption file gives one caption per photo; anything that cannot be
// matched to the photos is refused (exit 2) and leaves no album behind.
TEST_F(PackTool, CaptionFileGivesALinePerPhoto)
{
    WriteAll(Dir + "a.jpg", Jpeg(Reference(8, 8)));
    WriteAll(Dir + "b.jpg", Jpeg(Reference(16, 8)));
    struct TCase {
        std::string File;
        std::vector<std::string> Options, Captions;
        std::string Refusal; // empty: packed
    };
    const TCase cases[] = {
        {"one\r\ntwo\r\n", {}, {"one", "two"}, ""},
        {"\xEF\xBB\xBF"
         "Grand-mère 🎂\ntwo",
         {"--caption", "file"},
         {"Grand-mère 🎂", "two"},
         ""},
        {"one\n\n", {}, {"one", ""}, ""},
        {"a\x1b[2Jb\tc\x7F\nz\n", {}, {"a[2Jb c", "z"}, ""},
        {std::string(300, 'x') + "\nz\n", {}, {std::string(MaxCaptionBytes, 'x'), "z"}, ""},
        {"one\n", {}, {}, "has 1 line for 2 photos"},
        {"one\ntwo\nthree\n", {}, {}, "has 3 lines for 2 photos"},
        {"", {}, {}, "has 0 lines for 2 photos"},
        {"one\n\xFF\n", {}, {}, "line 2 of the caption file"},
        {"one\ntwo\n", {"--caption", "date"}, {}, "--captions gives the captions of --caption file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Printable(c.File));
        WriteAll(Dir + "captions.txt", c.File);
        std::vector<std::string> args = {"-o", Dir + "album.scr", "--captions", Dir + "captions.txt"};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        args.insert(args.end(), {Dir + "player", Dir + "a.jpg", Dir + "b.jpg"});
        auto run = Pack(args);
        if (c.Refusal.empty()) {
            ASSERT_EQ(run.ExitCode, 0) << run.Err;
            EXPECT_EQ(PresentationOf(Dir + "album.scr"),
                      (TPresentation{.Caption = TCaptionKind::Text, .Captions = c.Captions}));
        } else {
            EXPECT_EQ(run.ExitCode, 2);
            EXPECT_NE(run.Err.find(c.Refusal), std::string::npos) << run.Err;
            EXPECT_FALSE(fs::exists(Dir + "album.scr"));
        }
        fs::remove(Dir + "album.scr");
    }
    auto run = Pack({"-o", Dir + "album.scr", "--caption", "file", Dir + "player", Dir + "a.jpg"});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_NE(run.Err.find("--caption file needs --captions FILE"), std::string::npos) << run.Err;
    run = Pack({"-o", Dir + "album.scr", "--backdrop", "grey", Dir + "player", Dir + "a.jpg"});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_NE(run.Err.find("--backdrop takes black or blur"), std::string::npos) << run.Err;
}

// A caption cut to fit is packed, and the packer says which line it was.
TEST_F(PackTool, SaysWhichCaptionIsCut)
{
    WriteAll(Dir + "a.jpg", Jpeg(Reference(8, 8)));
    WriteAll(Dir + "b.jpg", Jpeg(Reference(16, 8)));
    WriteAll(Dir + "captions.txt", "short\n" + std::string(MaxCaptionBytes + 1, 'x') + "\n");
    auto run = Pack(
        {"-o", Dir + "album.scr", "--captions", Dir + "captions.txt", Dir + "player", Dir + "a.jpg", Dir + "b.jpg"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "lumenfold-pack: note: the caption on line 2 is longer than " + std::to_string(MaxCaptionBytes) +
                           " bytes and is cut\n");
    EXPECT_EQ(run.Out.rfind(Dir + "album.scr: 2 photos", 0), 0u) << run.Out;
}

} // namespace
