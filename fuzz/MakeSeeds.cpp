// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the fuzz targets' first corpora into a folder: a few small inputs
// of the kind each target reads.
//   make-seeds [KIND] FOLDER    KIND: container (default), slide-load,
//                               settings, command-line, midi, jpeg-meta,
//                               album-input, caption
#include "album/AlbumContainer.h"
#include "tests/support/AlbumFile.h"
#include "demo/JpegFile.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

using namespace lf;

namespace {

// The folder must already be there, since fopen makes no directories. An older seed of the same
// name is replaced, and an open or write that fails ends the whole program with status 1, leaving
// the seeds saved before it in place.
void Save(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::fclose(f);
}

// An image of ImageSize bytes, Photos tiny JPEG-like blocks, optional music.
std::vector<uint8_t> Album(size_t imageSize, int photos, size_t musicSize, const std::string& name,
                           const std::string& maker, const TPresentation& presentation = {})
{
    // HeaderValue and the 35 effect numbers, 1 to 35, are the same for each album made here; what
    // the caller varies is sizes, names and presentation.
    test::TTestAlbum album{
        .HeaderValue = 4000, .GeneratorName = name, .GeneratorMaker = maker, .Presentation = presentation};
    for (int i = 0; i < 35; ++i)
        album.Effects.push_back(uint8_t(i + 1));
    for (int i = 0; i < photos; ++i) {
        // Photo i is SOI, 2 + i bytes of value i, then EOI: photo 0 takes 6 bytes and photo 2
        // takes 8. The differing lengths and fillings let the blocks be told apart, but with no
        // frame header they cannot be decoded; seeds that need a picture use Jpeg.
        std::vector<uint8_t> photo = {0xFF, 0xD8};
        photo.insert(photo.end(), size_t(2 + i), uint8_t(i));
        photo.insert(photo.end(), {0xFF, 0xD9});
        album.Photos.push_back(photo);
    }
    if (musicSize) {
        album.Music = {'M', 'T', 'h', 'd'};
        // The resize pads with zeros after the tag, so 40 gives MThd and 36 zeros. A size under 4
        // would cut the tag itself.
        album.Music.resize(musicSize, 0);
    }
    std::vector<uint8_t> file(imageSize, 0x7F);
    test::AppendAlbum(file, album);
    return file;
}

} // namespace

namespace {

// Zero bytes inside a std::string are kept, but a plain literal passed here becomes a string first
// and ends at its first zero. Seeds with zeros must therefore be built with an explicit length or
// by appending.
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A real JPEG of W x H in a colour gradient.
std::vector<uint8_t> Jpeg(const std::string& folder, int w, int h, bool progressive)
{
    // The folder comes with its slash, so this is a hidden file among the seeds. One name serves
    // each call, which works because a call reads the file back and removes it before the next
    // begins.
    std::string path = folder + ".seed.jpg";
    WriteJpegFile(path, w, h,
                  [w](int y, uint8_t* rgb) {
                      for (int x = 0; x < w; ++x) {
                          // The cast wraps at 256, so the ramp starts again every 16 pixels: x =
                          // 15 gives 240, x = 16 gives 0.
                          rgb[3 * x] = uint8_t(x * 16);
                          rgb[3 * x + 1] = uint8_t(y * 16);
                          rgb[3 * x + 2] = uint8_t(128);
                      }
                  },
                  {.Quality = 50, .Progressive = progressive});
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return out;
}

// A small program file: a stand-in image, the photos, optional music, the tail.
std::vector<uint8_t> PhotoAlbum(const std::vector<std::vector<uint8_t>>& photos, const std::vector<uint8_t>& music)
{
    test::TTestAlbum album;
    album.Photos = photos;
    album.Music = music;
    album.Effects = {1};
    album.GeneratorName = album.GeneratorMaker = "seed";
    std::vector<uint8_t> file(32, 0x7F);
    test::AppendAlbum(file, album);
    return file;
}

// One track at 480 ticks per quarter: a tempo, two notes, the end.
std::vector<uint8_t> Midi(uint16_t division, uint8_t tempoHigh)
{
    // The three tempo bytes are microseconds per quarter: with tempoHigh 0x07 they make 0x07A120,
    // or 500000. A delta of 0x83 0x60 is 3 * 128 + 96 = 480 ticks, and the lone 0x60 before note
    // 67 is 96 ticks.
    std::vector<uint8_t> track = {0x00, 0xFF, 0x51, 0x03, tempoHigh, 0xA1, 0x20,        // tempo
                                  0x00, 0xC0, 0x00,                                     // piano
                                  0x00, 0x90, 60,   100,  0x83,      0x60, 0x80, 60, 0, // a quarter
                                  0x00, 0x90, 64,   100,  0x60,      67,   100,         // running status
                                  0x83, 0x60, 0x80, 64,   0,         0x00, 0x80, 67, 0, 0x00, 0xFF, 0x2F, 0x00};
    // Format 0 with one track. The track length goes into the last of its four bytes alone, so the
    // track must stay under 256 bytes; it has 39 now.
    std::vector<uint8_t> file = {'M',
                                 'T',
                                 'h',
                                 'd',
                                 0,
                                 0,
                                 0,
                                 6,
                                 0,
                                 0,
                                 0,
                                 1,
                                 uint8_t(division >> 8),
                                 uint8_t(division),
                                 'M',
                                 'T',
                                 'r',
                                 'k',
                                 0,
                                 0,
                                 0,
                                 uint8_t(track.size())};
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

// A segment of Marker with Payload.
std::vector<uint8_t> Segment(uint8_t marker, const std::string& payload)
{
    // A JPEG segment's length counts its own two bytes but not the marker: a payload of 9 bytes is
    // stored as 00 0B. Two bytes hold it, so the payload may have at most 65533.
    size_t length = payload.size() + 2;
    std::vector<uint8_t> out{0xFF, marker, uint8_t(length >> 8), uint8_t(length)};
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Jpeg with Segments put right after its SOI.
std::vector<uint8_t> WithSegments(std::vector<uint8_t> jpeg, const std::vector<std::vector<uint8_t>>& segments)
{
    std::vector<uint8_t> inserted;
    for (const auto& s : segments)
        inserted.insert(inserted.end(), s.begin(), s.end());
    // Offset 2 is just past the SOI, so jpeg needs at least those two bytes. The segments keep
    // their order and come before those the encoder wrote.
    jpeg.insert(jpeg.begin() + 2, inserted.begin(), inserted.end());
    return jpeg;
}

// EXIF with an orientation and an original date, as a camera writes it.
std::vector<uint8_t> Exif()
{
    // The offsets inside are counted from the II: 0x26 = 38 is where the second directory starts,
    // and 0x38 = 56 is where the date starts. The date has 19 characters and a zero, hence 76 in
    // all. The explicit length is needed because the text is full of zeros, and adding or removing
    // a byte means redoing the offsets and the length.
    std::string tiff(
        "II*\0\x08\0\0\0\x02\0"
        "\x12\x01\x03\0\x01\0\0\0\x06\0\0\0"
        "\x69\x87\x04\0\x01\0\0\0\x26\0\0\0"
        "\0\0\0\0"
        "\x01\0\x03\x90\x02\0\x14\0\0\0\x38\0\0\0\0\0\0\0"
        "2024:05:06 07:08:09\0",
        76);
    return Segment(0xE1, std::string("Exif\0\0", 6) + tiff);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(
            stderr,
            "usage: %s [container|slide-load|settings|command-line|midi|jpeg-meta|album-input|caption] FOLDER\n",
            argv[0]);
        return 2;
    }
    std::string kind = argc == 3 ? argv[1] : "container";
    // The folder is the last argument in both forms. The slash is added here because the file
    // names, and Jpeg's temporary one, are simply appended.
    std::string dir = std::string(argv[argc - 1]) + "/";
    if (kind == "container") {
        Save(dir + "album-music", Album(64, 3, 40, "Lumenfold Demo", "Lumenfold"));
        Save(dir + "album-silent", Album(16, 2, 0, "", "Lumenfold"));
        // No image, photos, music or names: the file is nothing but what AppendAlbum writes for an
        // empty album.
        Save(dir + "album-empty", Album(0, 0, 0, "", ""));
        Save(dir + "album-presented", Album(32, 3, 24, "Lumenfold Pack", "Lumenfold",
                                            {.Backdrop = TBackdrop::Blur,
                                             .Caption = TCaptionKind::Text,
                                             .Captions = {"Beach", "", "Grand-mère 🎂"}}));
    } else if (kind == "slide-load") {
        Save(dir + "two-photos", PhotoAlbum({Jpeg(dir, 16, 12, false), Jpeg(dir, 12, 20, true)}, {}));
        Save(dir + "wide-with-music", PhotoAlbum({Jpeg(dir, 200, 8, false)}, Midi(480, 0x07)));
    } else if (kind == "settings") {
        Save(dir + "defaults", Bytes("[ScreenSaver]\nEffect Seq=1\nPhoto Seq=1\nPhotoDelay=3\nEffectDelay=4\n"
                                     "Play Sound=1\n"));
        // Mixed line ends, a key of the same name in another section, spaces around names,
        // hexadecimal values, the section given twice and no newline at the end.
        Save(dir + "edited", Bytes("; mine\r\n[Other]\nPhotoDelay=9\n\n[ ScreenSaver ]\r\n  PhotoDelay = $1A \r\n"
                                   "EffectDelay=0x10\nPlay Sound=-1\n[ScreenSaver]\nPhoto Seq=7"));
    } else if (kind == "command-line") {
        Save(dir + "show", Bytes("/s"));
        Save(dir + "configure", Bytes("/c:1234"));
        std::string preview = "/p";
        // Appended as a character because the zero byte is what the command-line target splits
        // arguments at; within a literal it would end the text.
        preview += '\0';
        Save(dir + "preview", Bytes(preview + " 0x1A"));
        Save(dir + "preview-bad", Bytes(preview + "$zz"));
    } else if (kind == "jpeg-meta") {
        std::vector<uint8_t> plain = Jpeg(dir, 16, 12, false), progressive = Jpeg(dir, 24, 16, true);
        Save(dir + "plain", plain);
        Save(dir + "camera", WithSegments(plain, {Exif(), Segment(0xFE, "a comment"),
                                                  Segment(0xE2, std::string("ICC_PROFILE\0\x01\x01", 14) + "icc")}));
        // FF 00 with a length that covers the EXIF segment behind it.
        std::vector<uint8_t> exif = Exif();
        // The EXIF segment has 86 bytes, and the length field's own two make 88, stored as 00 58.
        // A reader that trusts this length steps right over the EXIF.
        size_t covered = exif.size() + 2;
        Save(dir + "hidden-exif",
             WithSegments(progressive, {{0xFF, 0x00, uint8_t(covered >> 8), uint8_t(covered)}, exif}));
        // Without the marker and length bytes, the block begins at the Exif prefix, as the
        // target's direct call of the EXIF reader can take it.
        Save(dir + "exif-block", std::vector<uint8_t>(exif.begin() + 4, exif.end()));
    } else if (kind == "album-input") {
        std::vector<uint8_t> photo = Jpeg(dir, 16, 12, false);
        std::vector<uint8_t> twelveBits = photo;
        // Steps from segment to segment, two marker bytes plus the stored length each time, to the
        // baseline frame header (C0).
        for (size_t i = 2; i + 4 < twelveBits.size(); i += 2 + size_t(twelveBits[i + 2] << 8 | twelveBits[i + 3]))
            if (twelveBits[i + 1] == 0xC0) {
                // The byte after the length is the sample precision. Baseline JPEG allows 8 bits,
                // so 12 spoils the photo while its structure stays whole.
                twelveBits[i + 4] = 12;
                break;
            }
        Save(dir + "album", PhotoAlbum({photo, Jpeg(dir, 8, 20, true)}, Midi(480, 0x07)));
        // The sound photo comes last, so a reader has to get past both bad blocks to reach it.
        Save(dir + "undecodable", PhotoAlbum({twelveBits, {0x89, 'P', 'N', 'G'}, photo}, {}));
        Save(dir + "presented", Album(32, 3, 24, "Lumenfold Pack", "Lumenfold",
                                      {.Backdrop = TBackdrop::Blur,
                                       .Caption = TCaptionKind::Text,
                                       .Captions = {"Beach", "", "Grand-mère"}}));
    } else if (kind == "caption") {
        // View and photo sizes, the caption's kind, then its text.
        Save(dir + "date", Bytes(std::string("\xF0\x80\xC0\x60\x08\x10\x01", 7) + "2024:05:06 07:08:09"));
        // By the caption target's sums, this is a view of 8 + 248 = 256 by 8 + 240 = 248 and a
        // photo of 97 by 241 at left 64, top 0. The seventh byte picks the kind.
        Save(dir + "name", Bytes(std::string("\xF8\xF0\x60\xF0\x40\x00\x02", 7) + "IMG_2024 Grand-mère 🎂"));
        // The photo is 129 pixels wide, which leaves 65 from its middle to its right edge, far too
        // few for 180 letters in one row.
        Save(dir + "long-text", Bytes(std::string("\x80\x60\x80\x60\x00\x00\x03", 7) + std::string(180, 'W')));
    } else if (kind == "midi") {
        Save(dir + "tune", Midi(480, 0x07));
        // The top byte 0xE7 is -25 as a signed byte, which selects frame time: a tick is 1 / (25 *
        // 40) s, or 1 ms, whatever the tempo event says.
        Save(dir + "smpte", Midi(0xE728, 0x07)); // 25 frames of 40 ticks
        // The high byte alone is zero: the tempo is 0x00A120, 41248 microseconds a quarter, about
        // twelve times as fast as the first tune.
        Save(dir + "tempo-zero", Midi(480, 0x00));
    } else {
        std::fprintf(stderr, "unknown kind %s\n", kind.c_str());
        return 2;
    }
    return 0;
}
