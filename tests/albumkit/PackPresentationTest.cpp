// SPDX-License-Identifier: GPL-3.0-or-later
// What lumenfold-pack chooses and stores for the show beyond the photos:
// place names from the photos' GPS positions (and never the positions),
// portrait pairs, the centres of interest for the pan, the fair shuffle
// and every screen.
#include "album/AlbumExtension.h"
#include "albumkit/Printable.h"
#include "tests/albumkit/PackFixture.h"
#include "tests/support/JpegFixture.h"

#include <cmath>
#include <cstdio>
#include <memory>

using namespace lf;
using namespace lf::test;
using lf::pack::Printable;

namespace {

TPresentation PresentationOf(const std::string& path)
{
    TFileStream stream(path, TFileMode::OpenRead);
    return ReadAlbumExtension(stream, ReadAlbumContainer(stream));
}

std::string Run(const std::string& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen((command + " 2>&1").c_str(), "r"), ::pclose);
    std::string out;
    char buffer[4096];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()))
        out += buffer;
    return out;
}

// Every tag exiftool finds, embedded pictures included.
std::string ExifTool(const std::string& path) { return Run("exiftool -a -u -G1 -s -ee '" + path + "'"); }

std::string Photo(int w, int h, uint8_t grey = 128)
{
    return AsString(EncodeJpeg({.Width = w, .Height = h}, grey, grey, grey));
}

// exiftool writes the tags, as a camera or a phone's gallery would.
void Tag(const std::string& path, const std::string& tags)
{
    ASSERT_EQ(Run("exiftool -q -overwrite_original " + tags + " '" + path + "'"), "") << tags;
}

std::string U32Big(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string U32Little(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// A photo taken in Lisbon gets the city's name in its caption, and the
// album holds no trace of where: not in the stored photo (exiftool finds no
// GPS tag), not anywhere in its bytes (no decimal degrees, no EXIF
// rationals of the position).
TEST_F(PackTool, APhotosPositionBecomesItsPlaceNameAndNothingMore)
{
    WriteAll(Dir + "lisbon.jpg", Photo(64, 48));
    Tag(Dir + "lisbon.jpg",
        "-GPSLatitude=38.71667 -GPSLatitudeRef=N -GPSLongitude=9.13333 -GPSLongitudeRef=W "
        "-DateTimeOriginal='2024:05:06 07:08:09'");
    WriteAll(Dir + "home.jpg", Photo(64, 48, 90));
    Tag(Dir + "home.jpg", "-GPSLatitude=0 -GPSLatitudeRef=N -GPSLongitude=30 -GPSLongitudeRef=W"); // the ocean
    WriteAll(Dir + "plain.jpg", Photo(48, 64));
    const std::string input = ReadAll(Dir + "lisbon.jpg");
    // exiftool stores 38° 43' and 9° 7' as rationals 38/1 43/1 and 9/1 7/1
    // in its big-endian TIFF: the witness that the search would find them.
    const std::string latitude = U32Big(38) + U32Big(1) + U32Big(43) + U32Big(1);
    const std::string longitude = U32Big(9) + U32Big(1) + U32Big(7) + U32Big(1);
    ASSERT_NE(input.find(latitude), std::string::npos);
    ASSERT_NE(input.find(longitude), std::string::npos);

    struct TCase {
        const char* Caption;
        TPresentation Want;
    };
    const TCase cases[] = {
        {"place", {.Caption = TCaptionKind::Place, .Places = {"Lisbon, Portugal", "", ""}}},
        {"date+place",
         {.Caption = TCaptionKind::DatePlace,
          .Captions = {"2024-05-06 07:08:09", "", ""},
          .Places = {"Lisbon, Portugal", "", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Caption);
        auto run = Pack({"-o", Dir + "album.scr", "--caption", c.Caption, Dir + "player", Dir + "lisbon.jpg",
                         Dir + "home.jpg", Dir + "plain.jpg"});
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_EQ(PresentationOf(Dir + "album.scr"), c.Want);
        EXPECT_NE(run.Err.find("2 of 3 photos have no place"), std::string::npos) << run.Err;

        const auto stored = AlbumPhotos(Dir + "album.scr");
        WriteAll(Dir + "stored.jpg", stored[0]);
        const std::string tags = ExifTool(Dir + "stored.jpg");
        EXPECT_EQ(tags.find("GPS"), std::string::npos) << tags;
        const std::string album = ReadAll(Dir + "album.scr");
        for (const std::string& trace :
             {latitude, longitude, U32Little(38) + U32Little(1) + U32Little(43),
              U32Little(9) + U32Little(1) + U32Little(7), std::string("38.71"), std::string("38,71"),
              std::string("9.133"), std::string("9,133"), std::string("-9.1"), std::string("38.7")})
            EXPECT_EQ(album.find(trace), std::string::npos) << Printable(trace);
        EXPECT_NE(album.find("Lisbon, Portugal"), std::string::npos);
    }

    // Without a place caption no position is looked at, and none stored.
    auto run = Pack({"-o", Dir + "dated.scr", "--caption", "date", Dir + "player", Dir + "lisbon.jpg"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(PresentationOf(Dir + "dated.scr").Places.empty());
    EXPECT_EQ(run.Err, "");
    // An album input keeps its photos' places; a new photo gets its own.
    run = Pack({"-o", Dir + "again.scr", Dir + "album.scr", Dir + "lisbon.jpg"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(PresentationOf(Dir + "again.scr").Places,
              (std::vector<std::string>{"Lisbon, Portugal", "", "", "Lisbon, Portugal"}));
}

// Pairs are chosen over the photos as the pack finds them: sizes as stored
// (after turning upright: a landscape sensor's photo turned by its EXIF
// orientation is a portrait), and dates read before the metadata goes.
TEST_F(PackTool, PairsNeighbouringPortraitsTakenWithinADay)
{
    WriteAll(Dir + "1.jpg", Photo(48, 64));
    Tag(Dir + "1.jpg", "-DateTimeOriginal='2024:05:06 07:00:00'");
    WriteAll(Dir + "2.jpg", Photo(48, 64));
    Tag(Dir + "2.jpg", "-DateTimeOriginal='2024:05:08 07:00:00'"); // two days later
    WriteAll(Dir + "3.jpg", Photo(64, 48));
    Tag(Dir + "3.jpg", "-Orientation#=6");  // a portrait once turned; no date
    WriteAll(Dir + "4.jpg", Photo(64, 48)); // a landscape
    WriteAll(Dir + "5.jpg", Photo(48, 64)); // a lone portrait
    std::vector<std::string> photos;
    for (int i = 1; i <= 5; ++i)
        photos.push_back(Dir + std::to_string(i) + ".jpg");

    std::vector<std::string> args = {"-o", Dir + "pairs.scr", "--pairs", Dir + "player"};
    args.insert(args.end(), photos.begin(), photos.end());
    auto run = Pack(args);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(PresentationOf(Dir + "pairs.scr"), (TPresentation{.PairedWithNext = {0, 1}}))
        << "1 and 2 over a day apart; 2 and 3 (no date) next in order; 4 a landscape; 5 alone";

    // An album input's pairs are chosen again over the new order.
    run = Pack({"-o", Dir + "more.scr", Dir + "player", Dir + "5.jpg", Dir + "pairs.scr"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(PresentationOf(Dir + "more.scr").PairedWithNext, (std::vector<uint8_t>{1, 0, 1}))
        << "5 with 1 (no date for 5), then 2 with 3 (the stored photos keep no date)";
    run = Pack({"-o", Dir + "none.scr", Dir + "player", Dir + "4.jpg"});
    EXPECT_EQ(PresentationOf(Dir + "none.scr"), TPresentation{}) << "no pairs asked for";
}

// The centre of interest lies where the photo's subject is; a flat photo
// is held at its centre; none is stored without --motion.
TEST_F(PackTool, MotionStoresEachPhotosCentreOfInterest)
{
    // A face-like disc (skin tones, dark eyes) in the right third of a grey
    // photo.
    const int w = 256, h = 192;
    auto face = EncodeJpeg({.Width = w, .Height = h}, [&](int32_t y, uint8_t* rgb) {
        for (int x = 0; x < w; ++x, rgb += 3) {
            const double d = std::hypot(x - 200, y - 96),
                         eye = std::min(std::hypot(x - 190, y - 90), std::hypot(x - 210, y - 90));
            const bool skin = d < 30, dark = eye < 4;
            rgb[0] = uint8_t(dark ? 60 : skin ? 224 : 110);
            rgb[1] = uint8_t(dark ? 40 : skin ? 172 : 110);
            rgb[2] = uint8_t(dark ? 30 : skin ? 138 : 110);
        }
    });
    WriteAll(Dir + "face.jpg", AsString(face));
    WriteAll(Dir + "flat.jpg", Photo(w, h));
    auto run = Pack({"-o", Dir + "motion.scr", "--motion", "--every-screen", "--photo-order", "shuffle", Dir + "player",
                     Dir + "face.jpg", Dir + "flat.jpg"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const TPresentation p = PresentationOf(Dir + "motion.scr");
    EXPECT_TRUE(p.Motion && p.EveryScreen && p.Shuffle);
    EXPECT_EQ(ReadAlbum(Dir + "motion.scr").Header.PhotoOrder, 0) << "random to a player without the block";
    ASSERT_EQ(p.Interest.size(), 2u);
    EXPECT_GT(p.Interest[0].X, 65535 * 170 / w) << p.Interest[0].X;
    EXPECT_LT(p.Interest[0].X, 65535 * 230 / w);
    EXPECT_GT(p.Interest[0].Y, 65535 * 60 / h) << p.Interest[0].Y;
    EXPECT_LT(p.Interest[0].Y, 65535 * 130 / h);
    EXPECT_EQ(p.Interest[1], TInterest{}) << "nothing of interest: the centre";

    run = Pack({"-o", Dir + "still.scr", "--photo-order", "random", Dir + "player", Dir + "face.jpg"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(PresentationOf(Dir + "still.scr"), TPresentation{});
    // An album input gives its shuffle, motion and every screen, unless told.
    run = Pack({"-o", Dir + "copy.scr", Dir + "player", Dir + "motion.scr"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(PresentationOf(Dir + "copy.scr"), p);
    run = Pack({"-o", Dir + "forward.scr", "--photo-order", "forward", "--backdrop", "blur", Dir + "player",
                Dir + "motion.scr"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(PresentationOf(Dir + "forward.scr"), TPresentation{.Backdrop = TBackdrop::Blur});
}

} // namespace
