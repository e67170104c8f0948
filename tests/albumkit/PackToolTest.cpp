// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/JpegFixture.h"
#include "tests/support/WaitFor.h"
#include "tests/albumkit/PackFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <optional>
#include <sys/sysmacros.h>
#include <cstdio>
#include <sstream>

using namespace lf;
using namespace lf::test;

namespace {

// A real JPEG of the given size; each photo has its own colour.
std::string Photo(const std::string& dir, const std::string& name, int width, int height, bool progressive = false)
{
    std::string path = dir + name;
    TJpegOptions options{.Width = width, .Height = height, .Progressive = progressive};
    WriteAll(path, AsString(EncodeJpeg(options, [&](int32_t y, uint8_t* rgb) {
                 for (int x = 0; x < width * 3; ++x)
                     rgb[x] = uint8_t(x * 5 + y * 3 + width);
             })));
    return path;
}

TEST_F(PackTool, RoundTripLaysBlocksBackToBackAfterThePlayer)
{
    std::vector<std::string> photos = {Photo(Dir, "a.jpg", 16, 8), Photo(Dir, "b.jpg", 8, 24),
                                       Photo(Dir, "c.jpg", 33, 17, true)};
    std::string music = Dir + "tune.mid";
    WriteAll(music, "MThd\0\0\0\6 and the rest of a tune");
    std::string name = "Name \"with\" \xE4 byte", maker = "Maker\ttab";
    std::string out = Dir + "album.scr";
    auto run = Pack({"-o",
                     out,
                     "--music",
                     music,
                     "--photo-order",
                     "backward",
                     "--effect-order",
                     "random",
                     "--effects",
                     "3,1-2,35,200",
                     "--allow-blank-effects",
                     "--header-value",
                     "4000",
                     "--generator-name",
                     name,
                     "--generator-maker",
                     maker,
                     Dir + "player",
                     photos[0],
                     photos[1],
                     photos[2]});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;

    std::string player = ReadAll(Dir + "player"), file = ReadAll(out);
    TAlbumContainer album = ReadAlbum(out);
    ASSERT_TRUE(album.Valid);
    EXPECT_EQ(file.substr(0, player.size()), player);
    ASSERT_EQ(album.Photos.size(), 3u);
    uint32_t at = uint32_t(player.size());
    for (size_t i = 0; i < photos.size(); ++i) {
        std::string jpeg = ReadAll(photos[i]);
        EXPECT_EQ(album.Photos[i].Offset, at) << i;
        EXPECT_EQ(file.substr(album.Photos[i].Offset, album.Photos[i].Size), jpeg) << i;
        at += uint32_t(jpeg.size());
    }
    const TAlbumHeader& h = album.Header;
    EXPECT_EQ(h.MusicOffset, at);
    EXPECT_EQ(file.substr(h.MusicOffset, h.MusicSize), ReadAll(music));
    at += h.MusicSize;
    EXPECT_EQ(album.Trailer.HeaderOffset, at);
    EXPECT_EQ(file.size(),
              at + AlbumHeaderSize + 8 + name.size() + maker.size() + 3 * PhotoEntrySize + AlbumTrailerSize);

    EXPECT_EQ(MusicExtText(h), ".mid");
    EXPECT_EQ(h.PhotoOrder, 2);
    EXPECT_EQ(h.EffectOrder, 0);
    EXPECT_EQ(h.HeaderValue, 4000);
    EXPECT_EQ(h.PhotoCount, 3);
    ASSERT_EQ(h.EffectCount, 5);
    EXPECT_EQ(std::vector<uint8_t>(h.EffectList.begin(), h.EffectList.begin() + 6),
              (std::vector<uint8_t>{3, 1, 2, 35, 200, 0}));
    EXPECT_EQ(album.GeneratorName, name);
    EXPECT_EQ(album.GeneratorMaker, maker);

    EXPECT_EQ(fs::status(out).permissions(), fs::perms(0755));
    EXPECT_EQ(Listing(), (std::set<std::string>{"player", "a.jpg", "b.jpg", "c.jpg", "tune.mid", "album.scr"}));
}

TEST_F(PackTool, AlbumWithoutMusicPutsTheHeaderAfterTheLastPhoto)
{
    std::string photo = Photo(Dir, "only.jpg", 4, 4);
    std::string out = Dir + "album.scr";
    auto run = Pack({"--output", out, Dir + "player", photo});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    TAlbumContainer album = ReadAlbum(out);
    ASSERT_TRUE(album.Valid);
    EXPECT_EQ(album.Header.MusicSize, 0u);
    EXPECT_EQ(album.Header.MusicOffset, 0u);
    EXPECT_EQ(MusicExtText(album.Header), "");
    EXPECT_EQ(album.Trailer.HeaderOffset, fs::file_size(Dir + "player") + fs::file_size(photo));
    // The defaults: forward orders over all 35 effects.
    EXPECT_EQ(album.Header.PhotoOrder, 1);
    EXPECT_EQ(album.Header.EffectOrder, 1);
    ASSERT_EQ(album.Header.EffectCount, 35);
    EXPECT_EQ(album.Header.EffectList[0], 1);
    EXPECT_EQ(album.Header.EffectList[34], 35);

    // No photos at all still makes a valid album.
    run = Pack({"-o", out, "--effects", "", Dir + "player"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    album = ReadAlbum(out);
    EXPECT_TRUE(album.Valid);
    EXPECT_EQ(album.Header.PhotoCount, 0);
    EXPECT_EQ(album.Header.EffectCount, 0);
    EXPECT_EQ(album.Trailer.HeaderOffset, fs::file_size(Dir + "player"));
}

TEST_F(PackTool, InspectJsonReportsWhatTheReaderFinds)
{
    std::string photos[] = {Photo(Dir, "a.jpg", 5, 5), Photo(Dir, "b.jpg", 6, 3)};
    std::string music = Dir + "song.ogg";
    WriteAll(music, "OggS....");
    std::string name = "Ctl\x01\n\\ \"q\" \xA9\xFF";
    std::string out = Dir + "album.scr";
    ASSERT_EQ(Pack({"-o", out, "--music", music, "--music-ext", "oga", "--effects", "7,9", "--header-value", "65535",
                    "--generator-name", name, Dir + "player", photos[0], photos[1]})
                  .ExitCode,
              0);

    auto run = Pack({"--inspect", out, "--json"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    QJsonParseError error;
    QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(run.Out), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << run.Out;

    TAlbumContainer album = ReadAlbum(out);
    const TAlbumHeader& h = album.Header;
    EXPECT_TRUE(json["Valid"].toBool());
    EXPECT_EQ(json["HeaderOffset"].toInteger(), album.Trailer.HeaderOffset);
    EXPECT_EQ(json["Signature"].toInteger(), 0xFFEEFFEE);
    EXPECT_EQ(json["PhotoOrder"].toInteger(), h.PhotoOrder);
    EXPECT_EQ(json["HeaderValue"].toInteger(), 65535);
    EXPECT_EQ(json["MusicOffset"].toInteger(), h.MusicOffset);
    EXPECT_EQ(json["MusicSize"].toInteger(), 8);
    EXPECT_EQ(json["MusicExt"].toString(), ".oga");
    EXPECT_EQ(json["EffectCount"].toInteger(), 2);
    EXPECT_EQ(json["EffectList"].toArray(), (QJsonArray{7, 9}));
    EXPECT_EQ(json["EffectOrder"].toInteger(), h.EffectOrder);
    EXPECT_EQ(json["PhotoCount"].toInteger(), 2);
    // 8-bit texts come back byte for byte as Latin-1.
    EXPECT_EQ(json["GeneratorName"].toString().toLatin1().toStdString(), name);
    EXPECT_EQ(json["GeneratorMaker"].toString(), "Lumenfold");
    QJsonArray entries = json["Photos"].toArray();
    ASSERT_EQ(entries.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(entries[i].toObject()["Offset"].toInteger(), album.Photos[size_t(i)].Offset);
        EXPECT_EQ(entries[i].toObject()["Size"].toInteger(), album.Photos[size_t(i)].Size);
    }

    // The text form names the same values; a file without an album is told.
    run = Pack({"--inspect", out});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_NE(run.Out.find("HeaderValue    65535"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("EffectList     7 9"), std::string::npos) << run.Out;
    run = Pack({"--inspect", Dir + "player"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Out.find("carries no album"), std::string::npos) << run.Out;
    run = Pack({"--inspect", Dir + "player", "--json"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_FALSE(QJsonDocument::fromJson(QByteArray::fromStdString(run.Out))["Valid"].toBool(true));
}

TEST_F(PackTool, RefusesWithoutLeavingAnyFile)
{
    std::string jpeg = Photo(Dir, "a.jpg", 4, 4);
    WriteAll(Dir + "text.jpg", "not a picture");
    WriteAll(Dir + "empty.jpg", "");
    WriteAll(Dir + "tune.mid", "MThd");
    WriteAll(Dir + "tune.abcdefghijk", "MThd");
    fs::create_directory(Dir + "folder.jpg");
    ASSERT_EQ(::mkfifo((Dir + "pipe.jpg").c_str(), 0644), 0);
    WriteAll(Dir + "ogg.mid", "OggS\0\2 a page");
    WriteAll(Dir + "midi.wav", "MThd\0\0\0\6");
    WriteAll(Dir + "noise.ogg", "\x01\x02\x03\x04 not a sound");
    WriteAll(Dir + "tune.xm", "Extended Module: ");
    // A JPEG cut short: its header reads, its picture does not.
    std::string whole = ReadAll(Photo(Dir, "whole.jpg", 64, 64));
    WriteAll(Dir + "cut.jpg", whole.substr(0, whole.size() / 2));
    fs::remove(Dir + "whole.jpg");
    // A player so large that the album's offsets would pass 2^31; sparse, so
    // it costs no disk, and the packer must refuse before copying it.
    {
        std::ofstream big(Dir + "big-player", std::ios::binary);
        big << "\x7F"
               "ELF";
    }
    fs::resize_file(Dir + "big-player", (uint64_t(1) << 31) - 300);
    std::vector<std::string> tooMany(65536, "a.jpg"); // short, to fit the argument space

    struct TCase {
        const char* Name;
        std::vector<std::string> Args; // after -o OUT
        std::string Message;
    };
    std::string p = Dir + "player";
    std::vector<TCase> cases = {
        {"missing photo",
         {p, jpeg, Dir + "nope.jpg"},
         "Cannot open file " + Dir + "nope.jpg: No such file or directory"},
        {"missing first input", {Dir + "nope", jpeg}, "Cannot open file " + Dir + "nope: No such file or directory"},
        {"missing music",
         {"--music", Dir + "nope.mid", p, jpeg},
         "Cannot open file " + Dir + "nope.mid: No such file or directory"},
        {"photo is a pipe", {p, Dir + "pipe.jpg"}, "pipe.jpg is not a regular file"},
        {"music is a pipe",
         {"--music", Dir + "pipe.jpg", "--music-ext", "mid", p, jpeg},
         "pipe.jpg is not a regular file"},
        {"photo not an image", {p, jpeg, Dir + "text.jpg"}, "text.jpg is not an image"},
        {"empty photo", {p, Dir + "empty.jpg"}, "empty.jpg is not an image"},
        {"photo the show cannot decode",
         {p, jpeg, Dir + "cut.jpg"},
         "cut.jpg: the show could not decode the stored photo: Premature end of JPEG file"},
        {"photo cut short, to be shrunk",
         {"--max-size", "16x16", p, jpeg, Dir + "cut.jpg"},
         "cut.jpg: cannot decode it: Premature end of JPEG file"},
        {"blank effect", {"--effects", "1-35,36", p, jpeg}, "effect 36 draws nothing"},
        {"blank effect at the top", {"--effects", "255", p, jpeg}, "effect 255 draws nothing"},
        {"Ogg music named .mid", {"--music", Dir + "ogg.mid", p, jpeg}, "ogg.mid holds Ogg music, not the MIDI music"},
        {"MIDI music named .wav", {"--music", Dir + "midi.wav", p, jpeg}, "holds MIDI music, not the WAVE music"},
        {"music of no known kind", {"--music", Dir + "noise.ogg", p, jpeg}, "noise.ogg is not Ogg music"},
        {"music extension not played", {"--music", Dir + "tune.xm", p, jpeg}, "\".xm\" is not one the player plays"},
        {"empty music", {"--music", Dir + "empty.jpg", "--music-ext", "mid", p, jpeg}, "empty.jpg is empty"},
        {"too many photos",
         [&] {
             auto a = tooMany;
             a.insert(a.begin(), p);
             return a;
         }(),
         "too many photos: 65536"},
        {"too many effects", {"--effects", "0-255", p, jpeg}, "more than 255 effects"},
        {"effect above 255", {"--effects", "1,256", p, jpeg}, "an effect number must be a number from 0 to 255"},
        {"long extension given",
         {"--music", Dir + "tune.mid", "--music-ext", ".abcdefghij", p, jpeg},
         "\".abcdefghij\" is longer than 10 characters"},
        {"long extension of the file", {"--music", Dir + "tune.abcdefghijk", p, jpeg}, "is longer than 10 characters"},
        {"offsets past 2^31", {Dir + "big-player", jpeg}, "offsets must stay below 2^31"},
        {"header value above 65535", {"--header-value", "65536", p, jpeg}, "the header value must be"},
    };
    auto before = Listing();
    for (const auto& c : cases) {
        std::vector<std::string> args{"-o", Dir + "album.scr"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        auto run = Pack(args);
        EXPECT_EQ(run.ExitCode, 2) << c.Name;
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << c.Name << ": " << run.Err;
        EXPECT_EQ(Listing(), before) << c.Name;
    }

    // A refused run leaves an album already at the target as it was.
    WriteAll(Dir + "album.scr", "old album");
    EXPECT_EQ(Pack({"-o", Dir + "album.scr", p, Dir + "text.jpg"}).ExitCode, 2);
    EXPECT_EQ(ReadAll(Dir + "album.scr"), "old album");
    before.insert("album.scr");

    // Failures at the target say why. A folder at the target fails only at
    // the rename: the written temporary file must go too. Past a file size
    // limit (a disk that fills up) the copy of the player fails; the small
    // photo's working file stays below it.
    std::string bigPlayer(256 << 10, '\x90');
    bigPlayer.replace(0, 4,
                      "\x7F"
                      "ELF");
    WriteAll(Dir + "big-enough-player", bigPlayer);
    before.insert("big-enough-player");
    struct TTargetCase {
        const char* Name;
        std::string Target, Player, Message;
        rlim_t SizeLimit;
    };
    const TTargetCase targetCases[] = {
        {"a folder at the target", Dir + "folder.jpg", p, "Cannot create file " + Dir + "folder.jpg: Is a directory",
         RLIM_INFINITY},
        {"a missing folder", Dir + "no-such-folder/album.scr", p,
         "Cannot create file " + Dir + "no-such-folder/album.scr: No such file or directory", RLIM_INFINITY},
        {"no room for the album", Dir + "full.scr", Dir + "big-enough-player", "Stream write error: File too large",
         64 << 10},
    };
    for (const auto& c : targetCases) {
        auto run = PackWithFileSizeLimit({"-o", c.Target, c.Player, jpeg}, c.SizeLimit);
        EXPECT_EQ(run.ExitCode, 2) << c.Name;
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << c.Name << ": " << run.Err;
        EXPECT_EQ(Listing(), before) << c.Name;
    }
}

// Names are printed with their control characters escaped, in errors,
// warnings, the summary and --inspect: a file named with ESC [ 2 J must
// not clear the terminal, nor a newline forge a line.
TEST_F(PackTool, PrintsNamesWithControlCharactersEscaped)
{
    const std::string evil =
                          "\x1b[2J\tcl\xc3\xa9"
                          "ar\n.jpg",
                      shown =
                          "\\x1b[2J\\tcl\xc3\xa9"
                          "ar\\n.jpg";
    std::string jpeg = Photo(Dir, "a.jpg", 4, 4);
    WriteAll(Dir + evil, "not a picture");
    fs::create_directory(Dir + "folder");
    fs::copy_file(jpeg, Dir + "folder/a.jpg");
    WriteAll(Dir + "folder/" + evil, "not a picture either");
    auto plain = [](const std::string& text) {
        return text.find('\x1b') == std::string::npos && text.find('\t') == std::string::npos &&
               text.find('\n') == text.size() - 1;
    };

    // An error naming the photo, and the warning about a folder's file.
    auto refused = Pack({"-o", Dir + "album.scr", Dir + "player", Dir + evil});
    EXPECT_EQ(refused.ExitCode, 2);
    EXPECT_NE(refused.Err.find(Dir + shown + " is not an image"), std::string::npos) << refused.Err;
    EXPECT_TRUE(plain(refused.Err)) << refused.Err;
    auto packed = Pack({"-o", Dir + evil, Dir + "player", Dir + "folder"});
    ASSERT_EQ(packed.ExitCode, 0) << packed.Err;
    EXPECT_NE(packed.Err.find("e.g. " + Dir + "folder/" + shown), std::string::npos) << packed.Err;
    EXPECT_TRUE(plain(packed.Err)) << packed.Err;
    // The summary and --inspect name the album.
    EXPECT_EQ(packed.Out.rfind(Dir + shown + ": 1 photo", 0), 0u) << packed.Out;
    EXPECT_TRUE(plain(packed.Out)) << packed.Out;
    auto inspected = Pack({"--inspect", Dir + evil});
    EXPECT_EQ(inspected.ExitCode, 0);
    EXPECT_EQ(inspected.Out.rfind(Dir + shown + ": ", 0), 0u) << inspected.Out;
    EXPECT_EQ(inspected.Out.find('\x1b'), std::string::npos) << inspected.Out;
}

// Without a terminal, a line at every tenth photo and at the last, not one
// per photo.
TEST_F(PackTool, ReportsProgressWhenPackingManyPhotos)
{
    std::string jpeg = Photo(Dir, "a.jpg", 2, 2);
    for (size_t total : {150u, 25u, 10u}) {
        std::vector<std::string> args{"-o", Dir + "album.scr", Dir + "player"};
        args.insert(args.end(), total, jpeg);
        auto run = Pack(args);
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_EQ(ReadAlbum(Dir + "album.scr").Photos.size(), total);
        std::vector<size_t> counts;
        std::istringstream lines(run.Err);
        for (std::string line; std::getline(lines, line);) {
            size_t done = 0, of = 0;
            ASSERT_EQ(std::sscanf(line.c_str(), "lumenfold-pack: %zu of %zu photos", &done, &of), 2) << line;
            EXPECT_EQ(of, total) << line;
            counts.push_back(done);
        }
        // At most one line per tenth (photos that finish together can skip
        // one), each at or past its tenth, and the last line at the last.
        ASSERT_FALSE(counts.empty());
        EXPECT_LE(counts.size(), (total - 1) / 10 + 1) << run.Err;
        for (size_t i = 0; i < counts.size(); ++i)
            EXPECT_TRUE(counts[i] == total || counts[i] / 10 > (i ? counts[i - 1] / 10 : 0)) << run.Err;
        EXPECT_EQ(counts.back(), total) << run.Err;
    }
    EXPECT_EQ(Pack({"-o", Dir + "album.scr", Dir + "player", jpeg}).Err, "");
}

// Music of every kind the player plays is taken when its bytes match its
// extension; only MIDI loops, and the packer says so for the others.
TEST_F(PackTool, TakesMusicOfEveryKindTheShowPlays)
{
    std::string jpeg = Photo(Dir, "a.jpg", 4, 4);
    struct TCase {
        const char* Name;
        std::string Bytes;
        bool Loops;
    };
    using namespace std::string_literals;
    const TCase cases[] = {
        {"tune.mid", "MThd\0\0\0\6\0\0\0\1\0\x60"s, true}, {"tune.MIDI", "MThd...."s, true},
        {"song.wav", "RIFF\x24\0\0\0WAVEfmt "s, false},    {"song.ogg", "OggS\0\2\0\0"s, false},
        {"song.mp3", "ID3\x04\0\0\0\0\0\0"s, false},       {"frames.mp3", "\xFF\xFB\x90\x64\0\0"s, false},
        {"song.flac", "fLaC\0\0\0\x22"s, false},
    };
    for (const auto& c : cases) {
        WriteAll(Dir + c.Name, c.Bytes);
        auto run = Pack({"-o", Dir + "album.scr", "--music", Dir + c.Name, Dir + "player", jpeg});
        ASSERT_EQ(run.ExitCode, 0) << c.Name << ": " << run.Err;
        EXPECT_EQ(run.Err.find("only MIDI music loops") == std::string::npos, c.Loops) << c.Name << ": " << run.Err;
        TAlbumContainer album = ReadAlbum(Dir + "album.scr");
        EXPECT_EQ(ReadAll(Dir + "album.scr").substr(album.Header.MusicOffset, album.Header.MusicSize), c.Bytes);
    }
    EXPECT_NE(Pack({"--help"}).Out.find("Only MIDI music loops"), std::string::npos);
}

// The album is written over nothing, or over a regular file that is not
// read-only, and through links to the file they name; a device, a pipe or
// a read-only file is refused at once in one line, for root too, and left
// as it was.
TEST_F(PackTool, WritesOnlyOverAFileThatMayBeWritten)
{
    std::string jpeg = Photo(Dir, "a.jpg", 8, 8), p = Dir + "player";
    ASSERT_EQ(::mkfifo((Dir + "pipe").c_str(), 0644), 0);
    fs::create_symlink("pipe", Dir + "link-to-pipe");
    // A device node of our own (the null device's numbers): only root may
    // make one, and root is who could replace /dev/null.
    bool device = ::mknod((Dir + "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    if (device)
        fs::create_symlink("null", Dir + "link-to-null");
    WriteAll(Dir + "read-only.scr", "old album");
    ::chmod((Dir + "read-only.scr").c_str(), 0444);
    fs::create_directory(Dir + "albums");
    WriteAll(Dir + "albums/real.scr", "old album");
    ::chmod((Dir + "albums/real.scr").c_str(), 0700);
    fs::create_symlink("albums/real.scr", Dir + "link.scr");
    fs::create_symlink("albums/new.scr", Dir + "dangling.scr");

    struct TRefusal {
        const char* Target;
        const char* Why;
    };
    std::vector<TRefusal> refusals = {{"pipe", "a pipe, not a regular file"},
                                      {"link-to-pipe", "a pipe, not a regular file"},
                                      {"read-only.scr", "read-only"}};
    if (device) {
        refusals.push_back({"null", "a character device, not a regular file"});
        refusals.push_back({"link-to-null", "a character device, not a regular file"});
    }
    auto before = Listing();
    for (const auto& r : refusals) {
        auto run = Pack({"-o", Dir + r.Target, p, jpeg});
        EXPECT_EQ(run.ExitCode, 2) << r.Target;
        EXPECT_EQ(run.Err, "lumenfold-pack: Cannot create file " + Dir + r.Target + ": " + r.Why + "\n") << r.Target;
        EXPECT_EQ(Listing(), before) << r.Target;
    }
    struct stat st {};
    ASSERT_EQ(::lstat((Dir + "pipe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    if (device) {
        ASSERT_EQ(::lstat((Dir + "null").c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device node stays a device node";
    } else {
        std::printf("not root: no device node of our own to aim at\n");
    }
    EXPECT_EQ(ReadAll(Dir + "read-only.scr"), "old album");

    // Through a link, the file it names is replaced (keeping its mode) and
    // the link stays; a link to nothing yet makes its file.
    for (const char* link : {"link.scr", "dangling.scr"}) {
        auto run = Pack({"-o", Dir + link, p, jpeg});
        ASSERT_EQ(run.ExitCode, 0) << link << ": " << run.Err;
        EXPECT_TRUE(fs::is_symlink(Dir + link)) << link;
        EXPECT_EQ(ReadAlbum(Dir + link).Photos.size(), 1u) << link;
    }
    EXPECT_EQ(fs::status(Dir + "albums/real.scr").permissions(), fs::perms::owner_all);
    std::set<std::string> albums;
    for (const auto& entry : fs::directory_iterator(Dir + "albums"))
        albums.insert(entry.path().filename().string());
    EXPECT_EQ(albums, (std::set<std::string>{"new.scr", "real.scr"})) << "nothing else left beside them";
}

// A new album's mode is what the umask leaves of 0777, as for any program a
// compiler writes; an album written again keeps the mode it had.
TEST_F(PackTool, ModeFollowsTheUmaskOrTheOldAlbum)
{
    std::string jpeg = Photo(Dir, "a.jpg", 8, 8), p = Dir + "player";
    auto modeOf = [](const std::string& path) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_mode & 07777;
    };
    struct TCase {
        mode_t Umask;
        std::optional<mode_t> Old; // the mode of an album already there
        mode_t Expected;
    };
    const TCase cases[] = {{022, {}, 0755},   {077, {}, 0700},   {027, {}, 0750},
                           {022, 0700, 0700}, {077, 0755, 0755}, {022, 0640, 0640}};
    for (const auto& c : cases) {
        fs::remove(Dir + "album.scr");
        if (c.Old) {
            WriteAll(Dir + "album.scr", "old album");
            ::chmod((Dir + "album.scr").c_str(), *c.Old);
        }
        mode_t saved = ::umask(c.Umask); // the packer inherits it
        pid_t pid = Start({"-o", Dir + "album.scr", p, jpeg});
        ::umask(saved);
        auto run = Finish(pid);
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_EQ(modeOf(Dir + "album.scr"), c.Expected)
            << "umask " << std::oct << c.Umask << ", old mode " << (c.Old ? *c.Old : 0);
    }
}

// Ctrl-C or SIGTERM in the middle of a run leaves nothing behind: not the
// temporary album, not the album it would have replaced; also where a link
// at the target leads.
TEST_F(PackTool, InterruptedRunLeavesNothingBehind)
{
    std::string big = Photo(Dir, "big.jpg", 1600, 1200);
    WriteAll(Dir + "album.scr", "old album");
    fs::create_directory(Dir + "albums");
    WriteAll(Dir + "albums/linked.scr", "old album");
    fs::create_symlink("albums/linked.scr", Dir + "link.scr");
    auto listing = [&] {
        auto names = Listing();
        for (const auto& entry : fs::directory_iterator(Dir + "albums"))
            names.insert("albums/" + entry.path().filename().string());
        return names;
    };
    auto before = listing();
    for (auto [signal, target] : {std::pair{SIGINT, "album.scr"}, {SIGTERM, "album.scr"}, {SIGTERM, "link.scr"}}) {
        // Hundreds of shrinks take many seconds; the signal comes after the
        // first tenth.
        std::vector<std::string> args{"-o", Dir + target, "--max-size", "320x240", Dir + "player"};
        args.insert(args.end(), 400, big);
        pid_t pid = Start(args);
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(WaitFor([&] { return ReadAll(ErrPath()).find(" of 400 photos") != std::string::npos; },
                            std::chrono::seconds(60), std::chrono::milliseconds(1)));
        bool temporary = false;
        for (const auto& name : listing())
            temporary |= name.find(".tmp") != std::string::npos;
        EXPECT_TRUE(temporary) << "the album is written to a temporary file while photos are converted";
        ::kill(pid, signal);
        TRun run = Finish(pid);
        EXPECT_EQ(run.Signal, signal) << run.Err;
        EXPECT_EQ(listing(), before) << target;
        EXPECT_EQ(ReadAll(Dir + target), "old album");
    }
}

} // namespace
