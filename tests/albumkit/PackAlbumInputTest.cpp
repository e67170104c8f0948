// SPDX-License-Identifier: GPL-3.0-or-later
// Albums as the packer's inputs: their photos copied as stored, their
// music and choices taken unless the command line gives others; and a run
// heard by a listener and cancelled through the library.
#include "album/AlbumExtension.h"
#include "platform/core/Streams.h"
#include "tests/support/AlbumFile.h"
#include "tests/support/JpegFixture.h"
#include "tests/albumkit/PackFixture.h"
#include "albumkit/AlbumInput.h"
#include "albumkit/PackError.h"
#include "albumkit/Packer.h"
#include "effects/EffectNumbers.h"
#include "albumkit/Photo.h"
#include "albumkit/PackListener.h"
#include "album/AlbumWriter.h"

using namespace lf;
using namespace lf::test;

namespace {

std::vector<uint8_t> Jpeg(int width, int height, uint8_t shade)
{
    return EncodeJpeg({.Width = width, .Height = height}, shade, uint8_t(255 - shade), 40);
}

class PackAlbumInput : public PackTool {
protected:
    void SetUp() override
    {
        PackTool::SetUp();
        std::string player = ReadAll(Dir + "player");
        Source.Photos = {Jpeg(16, 8, 10), Jpeg(8, 16, 200)};
        Source.Music = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 'x', 'y'};
        Source.Effects = {4, 9, 17};
        Source.PhotoOrder = 2;
        Source.EffectOrder = 0;
        Source.Presentation = {TBackdrop::Blur, TCaptionKind::Name, {"first", "second"}};
        WriteAlbumFile(Dir + "old.scr", {player.begin(), player.end()}, Source);
        WriteAll(Dir + "new.jpg", AsString(Jpeg(24, 16, 90)));
    }
    std::vector<std::string> Env() const { return {"LUMENFOLD_PLAYER=" + Dir + "player"}; }
    TPresentation PresentationOf(const std::string& path) const
    {
        TFileStream stream(path, TFileMode::OpenRead);
        return ReadAlbumExtension(stream, ReadAlbumContainer(stream));
    }
    TTestAlbum Source;
};

// The album is a program file given first, so this also shows that a
// program carrying an album is not taken as the player.
TEST_F(PackAlbumInput, PhotosAreCopiedAsStoredAndChoicesComeAlong)
{
    auto run = Pack({"-o", Dir + "out.scr", Dir + "old.scr", Dir + "new.jpg"}, Env());
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    std::string player = ReadAll(Dir + "player"), out = ReadAll(Dir + "out.scr");
    EXPECT_EQ(out.substr(0, player.size()), player) << "the stand-in player, not the album, heads the output";
    auto photos = AlbumPhotos(Dir + "out.scr");
    ASSERT_EQ(photos.size(), 3u);
    EXPECT_EQ(photos[0], AsString(Source.Photos[0]));
    EXPECT_EQ(photos[1], AsString(Source.Photos[1]));
    EXPECT_EQ(photos[2], ReadAll(Dir + "new.jpg"));
    TAlbumContainer album = ReadAlbum(Dir + "out.scr");
    const TAlbumHeader& h = album.Header;
    EXPECT_EQ(out.substr(h.MusicOffset, h.MusicSize), AsString(Source.Music));
    EXPECT_EQ(MusicExtText(h), ".mid");
    EXPECT_EQ(h.PhotoOrder, 2);
    EXPECT_EQ(h.EffectOrder, 0);
    EXPECT_EQ(std::vector<uint8_t>(h.EffectList.begin(), h.EffectList.begin() + h.EffectCount), Source.Effects);
    // The album's backdrop and caption kind; its photos keep their captions
    // and the new photo gets one of the same kind.
    TPresentation expected{TBackdrop::Blur, TCaptionKind::Name, {"first", "second", "new"}};
    EXPECT_EQ(PresentationOf(Dir + "out.scr"), expected);
}

TEST_F(PackAlbumInput, TheCommandLineOverridesTheAlbumsChoices)
{
    WriteAll(Dir + "other.mid", "MThd\0\0\0\6 another tune");
    auto run = Pack({"-o", Dir + "out.scr", "--effects", "", "--photo-order", "forward", "--effect-order", "backward",
                     "--music", Dir + "other.mid", "--caption", "date", Dir + "new.jpg", Dir + "old.scr"},
                    Env());
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    auto photos = AlbumPhotos(Dir + "out.scr");
    ASSERT_EQ(photos.size(), 3u);
    EXPECT_EQ(photos[0], ReadAll(Dir + "new.jpg"));
    EXPECT_EQ(photos[2], AsString(Source.Photos[1]));
    TAlbumContainer album = ReadAlbum(Dir + "out.scr");
    std::string out = ReadAll(Dir + "out.scr");
    EXPECT_EQ(album.Header.PhotoOrder, 1);
    EXPECT_EQ(album.Header.EffectOrder, 2);
    EXPECT_EQ(album.Header.EffectCount, 0);
    EXPECT_EQ(out.substr(album.Header.MusicOffset, album.Header.MusicSize), ReadAll(Dir + "other.mid"));
    // Another caption kind: the stored photos' name captions are not dates.
    TPresentation expected{TBackdrop::Black, TCaptionKind::Date, {"", "", ""}};
    EXPECT_EQ(PresentationOf(Dir + "out.scr"), expected);
}

// An album whose captions came from a caption file, packed again without
// one (as the maker saves an opened album): the stored photos keep their
// texts, the new photo has none.
TEST_F(PackAlbumInput, StoredTextCaptionsStayWithoutACaptionFile)
{
    std::string player = ReadAll(Dir + "player");
    TTestAlbum texts = Source;
    texts.Presentation = {TBackdrop::Black, TCaptionKind::Text, {"Pond", "Grand-mère"}};
    WriteAlbumFile(Dir + "texts.scr", {player.begin(), player.end()}, texts);
    auto run = Pack({"-o", Dir + "out.scr", Dir + "texts.scr", Dir + "new.jpg"}, Env());
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    TPresentation expected{TBackdrop::Black, TCaptionKind::Text, {"Pond", "Grand-mère", ""}};
    EXPECT_EQ(PresentationOf(Dir + "out.scr"), expected);
}

// A block past the end, a text that claims more than the file holds: the
// album is refused, the message naming the file and the block.
TEST_F(PackAlbumInput, ADamagedAlbumIsRefusedWithoutOutput)
{
    std::string player = ReadAll(Dir + "player");
    TTestAlbum damaged = Source;
    damaged.Entries = {{uint32_t(player.size()), 1u << 30}};
    WriteAlbumFile(Dir + "damaged.scr", {player.begin(), player.end()}, damaged);
    auto run = Pack({"-o", Dir + "out.scr", Dir + "damaged.scr"}, Env());
    EXPECT_EQ(run.ExitCode, pack::ExitRefused);
    EXPECT_NE(run.Err.find("damaged"), std::string::npos) << run.Err;
    EXPECT_FALSE(fs::exists(Dir + "out.scr"));

    TTestAlbum named = Source;
    named.GeneratorName = "a name";
    TAlbumContainer written = WriteAlbumFile(Dir + "text.scr", {player.begin(), player.end()}, named);
    std::string bytes = ReadAll(Dir + "text.scr");
    const size_t lengthAt = written.Trailer.HeaderOffset + AlbumHeaderSize;
    bytes[lengthAt + 2] = 0x10; // the name claims a megabyte
    WriteAll(Dir + "text.scr", bytes);
    run = Pack({"-o", Dir + "out.scr", Dir + "text.scr"}, Env());
    EXPECT_EQ(run.ExitCode, pack::ExitRefused);
    EXPECT_EQ(run.Err, "lumenfold-pack: the album in " + Dir + "text.scr is damaged: Stream read error: the album's " +
                           "generator name (at offset " + std::to_string(lengthAt) + ") claims " +
                           std::to_string((0x10 << 16) + 6) + " bytes, past the end of the file\n");
    EXPECT_FALSE(fs::exists(Dir + "out.scr"));
}

// An album input's music is copied only under an extension the player
// plays; else the new album has none, and a note says why, escaped.
TEST_F(PackAlbumInput, AlbumMusicUnderAnExtensionThePlayerDoesNotPlayIsLeftOut)
{
    std::string player = ReadAll(Dir + "player");
    for (const std::string ext : {"\x1b[31m\x07.mid", "/x.mid", ".sf2", ".mid/"}) {
        TTestAlbum odd = Source;
        odd.MusicExt = ext;
        WriteAlbumFile(Dir + "odd.scr", {player.begin(), player.end()}, odd);
        auto run = Pack({"-o", Dir + "out.scr", Dir + "odd.scr"}, Env());
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_EQ(ReadAlbum(Dir + "out.scr").Header.MusicSize, 0u) << ext;
        EXPECT_NE(run.Err.find("note: the music of " + Dir + "odd.scr is left out: its extension"), std::string::npos)
            << run.Err;
        EXPECT_EQ(run.Err.find_first_of("\x1b\x07"), std::string::npos) << "raw control characters: " << run.Err;
        EXPECT_EQ(AlbumPhotos(Dir + "out.scr").size(), 2u) << "the photos come along";
    }
}

// The SOF segment's payload of a JPEG: precision, height, width.
uint8_t* Frame(std::vector<uint8_t>& jpeg)
{
    for (size_t i = 2; i + 4 < jpeg.size(); i += 2 + size_t(jpeg[i + 2] << 8 | jpeg[i + 3]))
        if (jpeg[i + 1] == 0xC0)
            return jpeg.data() + i + 4;
    return nullptr;
}

// A stored photo is decoded whole, as the show will, before it is stored:
// one the show could not decode is left out with a note saying which and
// why, its caption with it; the run goes on.
TEST_F(PackAlbumInput, StoredPhotosTheShowCannotDecodeAreLeftOut)
{
    const std::vector<uint8_t> good = Jpeg(16, 8, 10), other = Jpeg(8, 8, 120);
    auto framed = [&](uint8_t precision, int height, int width) {
        std::vector<uint8_t> jpeg = good;
        uint8_t* frame = Frame(jpeg);
        frame[0] = precision;
        frame[1] = uint8_t(height >> 8), frame[2] = uint8_t(height);
        frame[3] = uint8_t(width >> 8), frame[4] = uint8_t(width);
        return jpeg;
    };
    struct TBad {
        const char* Caption;
        std::vector<uint8_t> Block;
        const char* Reason; // as the decoder says it
    };
    const TBad bad[] = {
        {"12 bits", framed(12, 8, 16), "Unsupported JPEG data precision 12"},
        {"16 bits", framed(16, 8, 16), "Unsupported JPEG data precision 16"},
        {"no pixels", framed(8, 0, 0), "Empty JPEG image"},
        {"too many pixels", framed(8, 65500, 65500), "over the limit"},
        {"cut short", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2)),
         "Premature end of JPEG file"},
        {"a PNG", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'}, "Not a JPEG file"},
    };
    TTestAlbum source;
    source.Photos.push_back(good);
    source.Presentation = {TBackdrop::Black, TCaptionKind::Text, {"good"}};
    for (const auto& b : bad) {
        source.Photos.push_back(b.Block);
        source.Presentation.Captions.push_back(b.Caption);
    }
    source.Photos.push_back(other);
    source.Presentation.Captions.push_back("other");
    std::string player = ReadAll(Dir + "player");
    TAlbumContainer written = WriteAlbumFile(Dir + "mixed.scr", {player.begin(), player.end()}, source);

    auto run = Pack({"-o", Dir + "re.scr", Dir + "mixed.scr"}, Env());
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    size_t at = 0;
    for (size_t i = 0; i < std::size(bad); ++i) {
        const TPhotoEntry& entry = written.Photos[i + 1];
        std::string note = "lumenfold-pack: left out the photo (at offset " + std::to_string(entry.Offset) + ", " +
                           std::to_string(entry.Size) + " bytes) of " + Dir +
                           "mixed.scr: the show could not decode it: ";
        size_t found = run.Err.find(note, at);
        ASSERT_NE(found, std::string::npos) << bad[i].Caption << ", in order:\n" << run.Err;
        size_t end = run.Err.find('\n', found);
        EXPECT_NE(run.Err.substr(found, end - found).find(bad[i].Reason), std::string::npos)
            << bad[i].Caption << ": " << run.Err.substr(found, end - found);
        at = end;
    }
    EXPECT_NE(run.Out.find("2 photos"), std::string::npos) << run.Out;
    auto photos = AlbumPhotos(Dir + "re.scr");
    ASSERT_EQ(photos.size(), 2u);
    EXPECT_EQ(photos[0], AsString(good));
    EXPECT_EQ(photos[1], AsString(other));
    EXPECT_EQ(PresentationOf(Dir + "re.scr"), (TPresentation{TBackdrop::Black, TCaptionKind::Text, {"good", "other"}}));
}

// 65535 entries of one large block: the album's size is known from the
// directory before any photo is read, and it is refused then, not after
// gigabytes of photos were written aside (here, past a file size limit, the
// spool would fail instead).
TEST_F(PackAlbumInput, AnAlbumTooLargeByItsStoredPhotosIsRefusedBeforeAnyWrite)
{
    std::vector<uint8_t> block = Jpeg(16, 8, 10);
    block.resize(40 << 10, 0); // 40 KiB, zeros after the picture's end
    TTestAlbum huge;
    huge.Photos = {block};
    huge.Entries.assign(65535, TPhotoEntry{uint32_t(fs::file_size(Dir + "player")), uint32_t(block.size())});
    std::string player = ReadAll(Dir + "player");
    WriteAlbumFile(Dir + "huge.scr", {player.begin(), player.end()}, huge);
    auto before = Listing();
    auto run = PackWithFileSizeLimit({"-o", Dir + "out.scr", Dir + "player", Dir + "huge.scr"}, 8 << 20);
    EXPECT_EQ(run.ExitCode, pack::ExitRefused);
    EXPECT_EQ(run.Err, std::string("lumenfold-pack: ") + pack::AlbumTooLarge + "\n");
    EXPECT_EQ(Listing(), before);
}

TEST(PackAlbumInputRule, OnlyAFileThatIsNotAnImageAndCarriesAnAlbumIsOne)
{
    TTempFolder folder;
    std::vector<uint8_t> jpeg = Jpeg(8, 8, 1);
    WriteFileBytes(folder.File("plain.jpg"), jpeg);
    // A photo whose bytes happen to end like an album is still a photo.
    WriteAlbumFile(folder.File("tail.jpg"), jpeg, {.Photos = {jpeg}});
    WriteAlbumFile(folder.File("album.bin"), {'n', 'o', 't', ' ', 'e', 'l', 'f'}, {.Photos = {jpeg}});
    std::vector<std::string> skipped;
    auto photos =
        pack::CollectPhotos({folder.File("plain.jpg"), folder.File("tail.jpg"), folder.File("album.bin")}, {}, skipped);
    ASSERT_EQ(photos.size(), 3u);
    EXPECT_FALSE(photos[0].Stored);
    EXPECT_FALSE(photos[1].Stored);
    EXPECT_TRUE(photos[2].Stored);
    EXPECT_EQ(photos[2].Block, (TPhotoEntry{7, uint32_t(jpeg.size())}));
    EXPECT_TRUE(pack::CarriesAlbum(folder.File("album.bin")));
    EXPECT_FALSE(pack::CarriesAlbum(folder.File("plain.jpg")));
}

// A plan settles the run and writes nothing: what the options leave open
// comes from the first album input, else forward, forward and every
// transition; the captions are made and the sizes known so far are in it.
TEST_F(PackAlbumInput, APlanSettlesTheRunAndWritesNothing)
{
    auto before = Listing();
    pack::TPackListener silent;
    pack::TPackOptions o;
    o.Output = Dir + "out.scr";
    o.Inputs = {Dir + "player", Dir + "new.jpg"};
    const pack::TPackPlan plain = pack::PlanPack(o, silent);
    EXPECT_EQ(plain.Player, Dir + "player");
    EXPECT_EQ(plain.PlayerSize, int64_t(fs::file_size(Dir + "player")));
    EXPECT_EQ(plain.Photos, std::vector<pack::TPhotoSource>{{.Path = Dir + "new.jpg"}});
    EXPECT_EQ(plain.PhotoOrder, OrderCode(TOrder::Forward));
    EXPECT_EQ(plain.EffectOrder, OrderCode(TOrder::Forward));
    std::vector<uint8_t> every;
    for (int e = 1; e <= EffectCount; ++e)
        every.push_back(uint8_t(e));
    EXPECT_EQ(plain.Effects, every);
    EXPECT_EQ(plain.Presentation, TPresentation{});
    EXPECT_EQ(plain.Music.Size, 0);

    o.Inputs = {Dir + "player", Dir + "old.scr", Dir + "new.jpg"};
    const pack::TPackPlan taken = pack::PlanPack(o, silent);
    ASSERT_EQ(taken.Photos.size(), 3u);
    EXPECT_TRUE(taken.Photos[0].Stored && taken.Photos[1].Stored && !taken.Photos[2].Stored);
    EXPECT_EQ(taken.PhotoOrder, Source.PhotoOrder);
    EXPECT_EQ(taken.EffectOrder, Source.EffectOrder);
    EXPECT_EQ(taken.Effects, Source.Effects);
    EXPECT_EQ(taken.Presentation, (TPresentation{TBackdrop::Blur, TCaptionKind::Name, {"first", "second", "new"}}));
    const TAlbumHeader stored = ReadAlbum(Dir + "old.scr").Header;
    EXPECT_EQ(taken.Music.Path, Dir + "old.scr");
    EXPECT_EQ(taken.Music.Offset, int64_t(stored.MusicOffset));
    EXPECT_EQ(taken.Music.Size, int64_t(Source.Music.size()));
    EXPECT_FALSE(taken.Music.Kind) << "an album's music is copied, not checked again";
    EXPECT_EQ(Listing(), before);
}

// Records what it hears; cancels once it has heard CancelAt updates (the
// first comes as the run starts; how many more come depends on the speed).
class TRecorder : public pack::TPackListener {
public:
    void Update(size_t done, size_t total, const std::string&) override
    {
        Done.push_back(done);
        Total = total;
        if (Done.size() == CancelAt)
            Cancel = true;
    }
    void Finish() override { Finished = true; }
    std::vector<size_t> Done;
    size_t Total = 0, CancelAt = 0;
    bool Finished = false;
    std::atomic<bool> Cancel{false};
};

// Photos to convert have no size until they are converted: the run stops
// as soon as those done make the album too large, not after all of them.
TEST_F(PackAlbumInput, PreparationStopsOnceTheAlbumIsTooLarge)
{
    pack::StartImageLibrary("albumkit_tests");
    TRecorder recorder;
    pack::TPackPlan plan;
    plan.Output = Dir + "out.scr";
    for (int i = 0; i < 200; ++i) {
        std::string name = Dir + "p" + std::to_string(i) + ".jpg";
        WriteAll(name, AsString(Jpeg(64, 48, uint8_t(i))));
        plan.Photos.push_back({name});
    }
    // Room for about ten of them.
    plan.PlayerSize = MaxAlbumFileSize - 10 * int64_t(fs::file_size(Dir + "p0.jpg"));
    pack::TSpool spool(plan.Output);
    try {
        pack::PreparePhotos(plan, spool, recorder, nullptr);
        ADD_FAILURE() << "prepared all";
    } catch (const pack::EPackError& e) {
        EXPECT_STREQ(e.what(), pack::AlbumTooLarge);
    }
    EXPECT_LT(recorder.Done.back(), 100u) << "stopped once it was known";
}

TEST_F(PackAlbumInput, AListenerHearsEveryPhotoAndACancelLeavesNothing)
{
    pack::StartImageLibrary("albumkit_tests");
    std::vector<std::string> inputs{Dir + "player"};
    for (int i = 0; i < 12; ++i) {
        std::string name = Dir + "p" + std::to_string(i) + ".jpg";
        WriteAll(name, AsString(Jpeg(32, 16, uint8_t(i * 20))));
        inputs.push_back(name);
    }
    auto before = Listing();
    // Not cancelled, cancelled before the start, cancelled at the start.
    for (size_t cancelAt : {0u, 1u, 2u}) {
        TRecorder recorder;
        recorder.CancelAt = cancelAt == 2 ? 1 : 0;
        recorder.Cancel = cancelAt == 1;
        pack::TPackOptions o;
        o.Output = Dir + "out.scr";
        o.Inputs = inputs;
        o.Listener = &recorder;
        o.Cancel = &recorder.Cancel;
        if (cancelAt == 0) {
            ASSERT_NO_THROW(pack::Pack(o));
            EXPECT_EQ(recorder.Total, 12u);
            EXPECT_EQ(recorder.Done.back(), 12u);
            EXPECT_TRUE(std::is_sorted(recorder.Done.begin(), recorder.Done.end()));
            EXPECT_EQ(AlbumPhotos(Dir + "out.scr").size(), 12u);
            fs::remove(Dir + "out.scr");
        } else {
            EXPECT_THROW(pack::Pack(o), pack::EPackCancelled) << "cancelled at update " << cancelAt;
        }
        EXPECT_TRUE(recorder.Finished);
        EXPECT_EQ(Listing(), before) << "cancelled at update " << cancelAt;
    }
}

// Hears everything but the progress, in order; the notes that come once
// the album is in place check that it is.
class TNoteRecorder : public pack::TPackListener {
public:
    explicit TNoteRecorder(std::string output) : Output(std::move(output)) {}
    void Finish() override { Heard.push_back("finish"); }
    void LeftOut(const std::vector<std::string>& files) override { Heard.push_back("left out"), Files = files; }
    void CaptionCut(size_t line) override { Heard.push_back("cut " + std::to_string(line)); }
    void MusicPlaysOnce(const std::string& music) override
    {
        Heard.push_back("once " + music + (fs::exists(Output) ? "" : " before the album"));
    }
    void Packed(const pack::TPackSummary& summary) override
    {
        Heard.push_back(fs::exists(Output) ? "packed" : "packed before the album");
        Summary = summary;
    }
    std::string Output;
    std::vector<std::string> Heard, Files;
    pack::TPackSummary Summary;
};

// The kit prints nothing (the maker runs it under a window): the notes and
// the closing figures reach the listener alone.
TEST_F(PackAlbumInput, NotesAndTheSummaryGoToTheListenerAlone)
{
    using namespace std::string_literals;
    pack::StartImageLibrary("albumkit_tests");
    fs::create_directory(Dir + "trip");
    WriteAll(Dir + "trip/a.jpg", AsString(Jpeg(16, 16, 40)));
    WriteAll(Dir + "trip/notes.txt", "not a photo");
    WriteAll(Dir + "song.wav", "RIFF\x24\0\0\0WAVEfmt "s);
    WriteAll(Dir + "captions.txt", "short\n" + std::string(MaxCaptionBytes + 1, 'x') + "\n");
    TNoteRecorder recorder(Dir + "out.scr");
    pack::TPackOptions o;
    o.Output = Dir + "out.scr";
    o.Inputs = {Dir + "player", Dir + "new.jpg", Dir + "trip"};
    o.Music = Dir + "song.wav";
    o.Presentation = TPresentation{.Caption = TCaptionKind::Text, .Captions = {}};
    o.CaptionsFile = Dir + "captions.txt";
    o.Listener = &recorder;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(pack::Pack(o));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    EXPECT_EQ(recorder.Heard,
              (std::vector<std::string>{"left out", "cut 2", "finish", "once " + Dir + "song.wav", "packed"}));
    EXPECT_EQ(recorder.Files, std::vector<std::string>{Dir + "trip/notes.txt"});
    const pack::TPackSummary& s = recorder.Summary;
    EXPECT_EQ(s.Output, Dir + "out.scr");
    EXPECT_EQ(s.Photos, 2u);
    EXPECT_EQ(s.InputBytes, int64_t(fs::file_size(Dir + "new.jpg") + fs::file_size(Dir + "trip/a.jpg")));
    int64_t stored = 0;
    for (const auto& photo : AlbumPhotos(Dir + "out.scr"))
        stored += int64_t(photo.size());
    EXPECT_EQ(s.StoredBytes, stored);
}

} // namespace
