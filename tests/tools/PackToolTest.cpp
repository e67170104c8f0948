// lumenfold-pack run as a user runs it: real files in a scratch folder, the
// result read back through the container reader.
#include "album/AlbumContainer.h"
#include "platform/core/Streams.h"
#include "platform/core/SysUtils.h"
#include "tools/JpegFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <set>
#include <fstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace lf;
namespace fs = std::filesystem;

// POSIX leaves it to the program to declare environ. It stands outside the unnamed namespace,
// since inside it the name would mean another variable. Pack hands it to the child so that the
// tool sees the test's own environment.
extern char** environ;

namespace {

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison in the caller.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before a test starts the packer.
    std::ofstream(path, std::ios::binary) << bytes;
}

// ExitCode stays -1 if the tool could not be started or was ended by a signal, which no test can
// mistake for the tool's own 0, 1 or 2.
struct TRun {
    int ExitCode = -1;
    std::string Out, Err;
};

class PackTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the six X's, so it needs a buffer it may change; the
        // new folder keeps tests that run side by side apart.
        std::string pattern = GetTempDir() + "lumenfold-pack-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        Dir = pattern + "/";
        // A stand-in player: what the packer copies needs no meaning.
        std::string player(1237, '\0');
        // Cut to a byte, i * 7 runs 0, 7, 14 up to 252, then 3, and repeats only after 256 bytes,
        // so a copy that is shifted or cut short differs from the source.
        for (size_t i = 0; i < player.size(); ++i)
            player[i] = char(i * 7);
        WriteAll(Dir + "player", player);
    }
    // gtest calls this after a failed test as well, so the scratch files go either way.
    void TearDown() override { fs::remove_all(Dir); }

    // Runs the packer with Args in Dir; its output goes to files outside Dir so
    // that Dir lists only what the packer leaves.
    TRun Pack(const std::vector<std::string>& args)
    {
        // posix_spawn takes pointers to non-const char but does not change the strings. The
        // pointers reach into args, which outlives the call, and the list must end with a null
        // pointer.
        std::vector<char*> argv{const_cast<char*>(LUMENFOLD_PACK)};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // Without its final slash the folder's name gives the names beside it: "/tmp/x/" becomes
        // "/tmp/x.out" and "/tmp/x.err".
        std::string out = Dir.substr(0, Dir.size() - 1) + ".out", err = Dir.substr(0, Dir.size() - 1) + ".err";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's working folder becomes Dir, so a relative argument such as "a.jpg" is found
        // there.
        posix_spawn_file_actions_addchdir_np(&actions, Dir.c_str());
        // Files rather than pipes take the output: waitpid runs before anything is read, and a
        // child that filled a pipe would then wait forever.
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid;
        TRun run;
        // posix_spawn returns an error number, not -1, so only 0 means that there is a child to
        // wait for.
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        run.Out = ReadAll(out);
        run.Err = ReadAll(err);
        fs::remove(out);
        fs::remove(err);
        return run;
    }

    // A real JPEG of the given size; each photo has its own colour.
    std::string Photo(const std::string& name, int width, int height, bool progressive = false)
    {
        std::string path = Dir + name;
        TJpegOptions options;
        options.Progressive = progressive;
        // The callback gets one row of width * 3 bytes, and x counts bytes, not pixels. The width
        // shifts the values: row 0 begins with 16 in a photo 16 wide and with 8 in one 8 wide.
        WriteJpegFile(path, width, height, [&](int y, uint8_t* rgb) {
            for (int x = 0; x < width * 3; ++x)
                rgb[x] = uint8_t(x * 5 + y * 3 + width);
        }, options);
        return path;
    }

    // Holds names only, in an order that does not depend on the file system. Names that begin with
    // a dot are listed too, so a temporary file left by the packer would show.
    std::set<std::string> Listing()
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(Dir))
            names.insert(entry.path().filename().string());
        return names;
    }

    // Ends with a slash, so a file name can be appended as it is; Pack cuts the slash off again.
    std::string Dir;
};

TAlbumContainer ReadAlbum(const std::string& path)
{
    TFileStream stream(path, TFileMode::OpenRead);
    return ReadAlbumContainer(stream);
}

TEST_F(PackTool, RoundTripLaysBlocksBackToBackAfterThePlayer)
{
    // Three different sizes, one of them progressive, so that swapped or misplaced blocks cannot
    // match by chance.
    std::vector<std::string> photos = {Photo("a.jpg", 16, 8), Photo("b.jpg", 8, 24), Photo("c.jpg", 33, 17, true)};
    std::string music = Dir + "tune.mid";
    WriteAll(music, "MThd\0\0\0\6 and the rest of a tune");
    std::string name = "Name \"with\" \xE4 byte", maker = "Maker\ttab";
    std::string out = Dir + "album.scr";
    // The effect list mixes single numbers and a range out of order, to show that the order given
    // is kept rather than sorted.
    auto run = Pack({"-o", out, "--music", music, "--photo-order", "backward", "--effect-order", "random",
                     "--effects", "3,1-2,35,200", "--header-value", "4000", "--generator-name", name,
                     "--generator-maker", maker, Dir + "player", photos[0], photos[1], photos[2]});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;

    std::string player = ReadAll(Dir + "player"), file = ReadAll(out);
    TAlbumContainer album = ReadAlbum(out);
    ASSERT_TRUE(album.Valid);
    EXPECT_EQ(file.substr(0, player.size()), player);
    ASSERT_EQ(album.Photos.size(), 3u);
    // Runs along as the place where the next block must begin: 1237 for the first photo, then that
    // plus each JPEG's size. A gap or an overlap fails at the first block it touches.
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
    // The parts must add up to the whole file, with one directory entry for each of the three
    // photos, so nothing may lie between them or after the trailer.
    EXPECT_EQ(file.size(), at + AlbumHeaderSize + 8 + name.size() + maker.size() + 3 * PhotoEntrySize + AlbumTrailerSize);

    EXPECT_EQ(MusicExtText(h), ".mid");
    EXPECT_EQ(h.PhotoOrder, 2);
    EXPECT_EQ(h.EffectOrder, 0);
    EXPECT_EQ(h.HeaderValue, 4000);
    EXPECT_EQ(h.PhotoCount, 3);
    ASSERT_EQ(h.EffectCount, 5);
    // "3,1-2,35,200" expands to five numbers. The sixth place is compared as well, to show that
    // the list is zero behind its end.
    EXPECT_EQ(std::vector<uint8_t>(h.EffectList.begin(), h.EffectList.begin() + 6),
              (std::vector<uint8_t>{3, 1, 2, 35, 200, 0}));
    EXPECT_EQ(album.GeneratorName, name);
    EXPECT_EQ(album.GeneratorMaker, maker);

    // The mode must be exact whatever umask the test runs under, as the result is a program to be
    // started.
    EXPECT_EQ(fs::status(out).permissions(), fs::perms(0755));
    // Besides the inputs only the album may remain, so the temporary file must have been renamed,
    // not copied.
    EXPECT_EQ(Listing(), (std::set<std::string>{"player", "a.jpg", "b.jpg", "c.jpg", "tune.mid", "album.scr"}));
}

TEST_F(PackTool, AlbumWithoutMusicPutsTheHeaderAfterTheLastPhoto)
{
    std::string photo = Photo("only.jpg", 4, 4);
    std::string out = Dir + "album.scr";
    auto run = Pack({"--output", out, Dir + "player", photo});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    TAlbumContainer album = ReadAlbum(out);
    ASSERT_TRUE(album.Valid);
    EXPECT_EQ(album.Header.MusicSize, 0u);
    // Without music the offset is 0, not the place where music would have gone.
    EXPECT_EQ(album.Header.MusicOffset, 0u);
    EXPECT_EQ(MusicExtText(album.Header), "");
    EXPECT_EQ(album.Trailer.HeaderOffset, fs::file_size(Dir + "player") + fs::file_size(photo));
    // The defaults: forward orders over all 35 effects.
    EXPECT_EQ(album.Header.PhotoOrder, 1);
    EXPECT_EQ(album.Header.EffectOrder, 1);
    // Stops the test on a wrong count before the list is indexed; 35 effects fill places 0 to 34
    // with 1 to 35.
    ASSERT_EQ(album.Header.EffectCount, 35);
    EXPECT_EQ(album.Header.EffectList[0], 1);
    EXPECT_EQ(album.Header.EffectList[34], 35);

    // No photos at all still makes a valid album.
    run = Pack({"-o", out, "--effects", "", Dir + "player"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    album = ReadAlbum(out);
    EXPECT_TRUE(album.Valid);
    // The second run writes to the same target, so a 0 here also shows that it replaced the album
    // with one photo.
    EXPECT_EQ(album.Header.PhotoCount, 0);
    EXPECT_EQ(album.Header.EffectCount, 0);
    EXPECT_EQ(album.Trailer.HeaderOffset, fs::file_size(Dir + "player"));
}

TEST_F(PackTool, InspectJsonReportsWhatTheReaderFinds)
{
    std::string photos[] = {Photo("a.jpg", 5, 5), Photo("b.jpg", 6, 3)};
    std::string music = Dir + "song.ogg";
    WriteAll(music, "OggS....");
    // Takes JsonString through each of its branches: plain characters, a quote and a backslash,
    // control bytes, and bytes above 0x7E.
    std::string name = "Ctl\x01\n\\ \"q\" \xA9\xFF";
    std::string out = Dir + "album.scr";
    // The file is named .ogg but the option says "xm": the option must win, and the packer must
    // add the missing dot. 65535 is the highest header value taken.
    ASSERT_EQ(Pack({"-o", out, "--music", music, "--music-ext", "xm", "--effects", "7,9", "--header-value", "65535",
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
    // The value is above 2^31, so it must be printed unsigned and read back as a 64-bit integer;
    // an int could not hold it.
    EXPECT_EQ(json["Signature"].toInteger(), 0xFFEEFFEE);
    EXPECT_EQ(json["PhotoOrder"].toInteger(), h.PhotoOrder);
    EXPECT_EQ(json["HeaderValue"].toInteger(), 65535);
    EXPECT_EQ(json["MusicOffset"].toInteger(), h.MusicOffset);
    EXPECT_EQ(json["MusicSize"].toInteger(), 8);
    EXPECT_EQ(json["MusicExt"].toString(), ".xm");
    EXPECT_EQ(json["EffectCount"].toInteger(), 2);
    EXPECT_EQ(json["EffectList"].toArray(), (QJsonArray{7, 9}));
    EXPECT_EQ(json["EffectOrder"].toInteger(), h.EffectOrder);
    EXPECT_EQ(json["PhotoCount"].toInteger(), 2);
    // 8-bit texts come back byte for byte as Latin-1.
    EXPECT_EQ(json["GeneratorName"].toString().toLatin1().toStdString(), name);
    // No maker was passed, so the default from TPackOptions must appear.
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
    // The search text includes the column spacing, so a change to the padding in PrintText has to
    // be made here too.
    EXPECT_NE(run.Out.find("HeaderValue    65535"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("EffectList     7 9"), std::string::npos) << run.Out;
    run = Pack({"--inspect", Dir + "player"});
    // 1 means that the file was read and holds no album; a refused or failed run gives 2.
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Out.find("carries no album"), std::string::npos) << run.Out;
    run = Pack({"--inspect", Dir + "player", "--json"});
    EXPECT_EQ(run.ExitCode, 1);
    // The default of true makes a missing or non-boolean "Valid" fail the test. Even without an
    // album the tool must print a JSON object.
    EXPECT_FALSE(QJsonDocument::fromJson(QByteArray::fromStdString(run.Out))["Valid"].toBool(true));
}

TEST_F(PackTool, RefusesWithoutLeavingAnyFile)
{
    std::string jpeg = Photo("a.jpg", 4, 4);
    WriteAll(Dir + "text.jpg", "not a picture");
    WriteAll(Dir + "empty.jpg", "");
    WriteAll(Dir + "tune.mid", "MThd");
    // With its dot the extension has 12 characters, over the limit of 10. The case that passes
    // ".abcdefghij" has 11, just one too many.
    WriteAll(Dir + "tune.abcdefghijk", "MThd");
    fs::create_directory(Dir + "folder.jpg");
    // A player so large that the album's offsets would pass 2^31; sparse, so
    // it costs no disk, and the packer must refuse before copying it.
    {
        std::ofstream big(Dir + "big-player", std::ios::binary);
    }
    // The player itself ends 300 bytes below 2^31, so it is the photo and the tail behind it that
    // carry the layout past the limit.
    fs::resize_file(Dir + "big-player", (uint64_t(1) << 31) - 300);
    // One more than the 65535 photos allowed. The name is relative and works because Pack runs the
    // tool inside Dir.
    std::vector<std::string> tooMany(65536, "a.jpg"); // short, to fit the argument space

    // Each case has one fault, and Message is a part of the error text that names it, so a refusal
    // for some other reason does not pass.
    struct TCase {
        const char* Name;
        std::vector<std::string> Args; // after -o OUT
        std::string Message;
    };
    std::string p = Dir + "player";
    std::vector<TCase> cases = {
        {"missing photo", {p, jpeg, Dir + "nope.jpg"}, "Cannot open file " + Dir + "nope.jpg"},
        {"missing player", {Dir + "nope", jpeg}, "Cannot open file " + Dir + "nope"},
        {"missing music", {"--music", Dir + "nope.mid", p, jpeg}, "Cannot open file " + Dir + "nope.mid"},
        {"photo is a folder", {p, Dir + "folder.jpg"}, "folder.jpg is not a regular file"},
        {"photo not a JPEG", {p, jpeg, Dir + "text.jpg"}, "text.jpg is not a JPEG file"},
        {"empty photo", {p, Dir + "empty.jpg"}, "empty.jpg is not a JPEG file"},
        {"too many photos", [&] { auto a = tooMany; a.insert(a.begin(), p); return a; }(), "too many photos: 65536"},
        {"too many effects", {"--effects", "0-255", p, jpeg}, "more than 255 effects"},
        {"effect above 255", {"--effects", "1,256", p, jpeg}, "an effect number must be a number from 0 to 255"},
        {"long extension given", {"--music", Dir + "tune.mid", "--music-ext", ".abcdefghij", p, jpeg},
         "\".abcdefghij\" is longer than 10 characters"},
        {"long extension of the file", {"--music", Dir + "tune.abcdefghijk", p, jpeg}, "is longer than 10 characters"},
        {"offsets past 2^31", {Dir + "big-player", jpeg}, "offsets must stay below 2^31"},
        {"header value above 65535", {"--header-value", "65536", p, jpeg}, "the header value must be"},
    };
    // Taken once the inputs exist and before the first run, so album.scr is not in it and neither
    // an output nor a temporary file may appear.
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
    // A target that cannot be replaced fails only at the rename: the
    // written temporary file must go too.
    auto failed = Pack({"-o", Dir + "folder.jpg", p, jpeg});
    // The inputs are good and the whole album gets written, but rename cannot put a file in place
    // of a folder.
    EXPECT_EQ(failed.ExitCode, 2);
    EXPECT_NE(failed.Err.find("Cannot create file " + Dir + "folder.jpg"), std::string::npos) << failed.Err;
    // The "old album" written above is there now, so it belongs to the expected names.
    before.insert("album.scr");
    EXPECT_EQ(Listing(), before);
    // A target folder that does not exist is refused too.
    auto run = Pack({"-o", Dir + "no-such-folder/album.scr", p, jpeg});
    // Here the temporary file cannot be made at all, since it would go into the missing folder.
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_NE(run.Err.find("Cannot create file"), std::string::npos) << run.Err;
}

TEST_F(PackTool, ReportsProgressWhenPackingManyPhotos)
{
    std::string jpeg = Photo("a.jpg", 2, 2);
    std::vector<std::string> args{"-o", Dir + "album.scr", Dir + "player"};
    // The same photo may be given many times; each mention gets its own block and directory entry.
    args.insert(args.end(), 150, jpeg);
    auto run = Pack(args);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // With 150 photos the reports come after 1, 16, 31 and so on up to 136. The next would be due
    // at 151, so the last line comes from the check for the final photo.
    EXPECT_NE(run.Err.find("150 of 150 photos"), std::string::npos) << run.Err;
    EXPECT_EQ(ReadAlbum(Dir + "album.scr").Photos.size(), 150u);
    // One photo is below ProgressFrom, so a run that succeeds must leave the error output empty.
    EXPECT_EQ(Pack({"-o", Dir + "album.scr", Dir + "player", jpeg}).Err, "");
}

} // namespace
