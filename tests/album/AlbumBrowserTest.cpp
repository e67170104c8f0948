// SPDX-License-Identifier: GPL-3.0-or-later
#include "album/AlbumBrowser.h"
#include "album/Backdrop.h"
#include "album/PhotoFit.h"
#include "platform/raster/Canvas.h"
#include "platform/raster/DeviceContext.h"
#include "platform/raster/JpegImage.h"
#include "platform/core/Random.h"
#include "platform/core/Streams.h"
#include "platform/core/SysUtils.h"
#include "tests/support/AlbumFile.h"
#include "tests/support/JpegFixture.h"
#include "tests/support/RandomReplay.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>
#include <thread>

using namespace lf;
using namespace lf::test;
namespace fs = std::filesystem;

namespace {

// Photo i is one flat colour, far from the others'.
uint32_t PhotoColour(int i) { return RGB(uint8_t(30 + 50 * i), uint8_t(220 - 45 * i), uint8_t(i % 2 ? 200 : 40)); }

// Encodes photo i as a JPEG. The default 32 x 24 has the shape of the 16 x 12 view used by many
// tests, so there it fills the view without bars.
std::vector<uint8_t> FlatPhoto(int i, int32_t w = 32, int32_t h = 24)
{
    uint32_t c = PhotoColour(i);
    return EncodeJpeg({.Width = w, .Height = h}, RedOf(c), GreenOf(c), BlueOf(c));
}

// JPEG coding may shift a flat colour slightly, so each channel may be off by 3. The photo colours
// lie further apart than that, and one cannot pass for another.
bool Near(uint32_t a, uint32_t b)
{
    return std::abs(RedOf(a) - RedOf(b)) <= 3 && std::abs(GreenOf(a) - GreenOf(b)) <= 3 &&
           std::abs(BlueOf(a) - BlueOf(b)) <= 3;
}

// Which photo a bitmap shows (by its centre), or -1.
int ShownPhoto(const TBitmap& b)
{
    if (b.Empty())
        return -1;
    uint32_t c = b.Pixel(b.Width() / 2, b.Height() / 2);
    for (int i = 0; i < 7; ++i)
        if (Near(c, PhotoColour(i)))
            return i;
    return -1;
}

class Browser : public testing::Test {
protected:
    void SetUp() override
    {
        // The cursor is static and outlives any browser; without the reset a test would start at
        // the effect where the one before it stopped.
        TAlbumBrowser::ResetEffectCursor();
        fs::create_directory(FDir + "/tmp");
        // Ends in a slash so that file names can be appended; where the directory itself is meant
        // as a link's name, the tests cut the slash off.
        FMusicDir = FDir + "/tmp/lumenfold-" + std::to_string(geteuid()) + "/";
    }

    // A missing file reads as no bytes, so a comparison with the expected content fails instead of
    // throwing.
    static std::vector<uint8_t> ReadAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // A program file: a fake image of 100 bytes, then the album.
    std::string WriteAlbum(const TTestAlbum& plan, const std::string& name = "Garden.scr")
    {
        // The length matters: the first photo starts at offset 100, and tests that write their own
        // entries or work out an offset count from there.
        std::vector<uint8_t> image(100, 0x90);
        const char elf[] =
            "\x7F"
            "ELF fake program image";
        std::copy(elf, elf + sizeof elf, image.begin());
        std::string path = FDir + "/" + name;
        WriteAlbumFile(path, std::move(image), plan);
        return path;
    }

    // Order 1 steps forwards, 2 backwards and 0 at random. A count of 0 gives an album that is
    // valid but has no photos.
    static TTestAlbum Photos(int count, uint8_t order = 1)
    {
        TTestAlbum s;
        for (int i = 0; i < count; ++i)
            s.Photos.push_back(FlatPhoto(i));
        s.PhotoOrder = order;
        return s;
    }

    // Records each notification: the index and the photo then shown.
    void Watch(TAlbumBrowser& b)
    {
        // The photo is read inside the notification, so the pair shows what a listener would get
        // at that moment. A pair such as {1, 0} means that the index moved while photo 0 stayed on
        // show.
        b.OnChange = [this](TAlbumBrowser& sender) {
            TBitmap copy;
            sender.AssignPhotoTo(&copy);
            FSeen.push_back({sender.GetPhotoIndex(), ShownPhoto(copy)});
        };
    }
    std::vector<std::pair<int, int>> Seen() { return std::exchange(FSeen, {}); }

    // The order of these members matters: FDir is read from the folder and FTmpDir's value from
    // FDir. Destruction runs the other way, so the environment objects go before the folder does.
    TTempFolder FFolder{"lf-browser"};
    std::string FDir = FFolder.Path(), FMusicDir;
    // The music goes to a temporary directory of this test's own.
    TScopedEnv FTmpDir{"TMPDIR", FDir + "/tmp"};
    // Cleared because a private runtime directory is preferred to the temporary one; a value from
    // the user's session would send the music there.
    TScopedEnv FRuntimeDir{"XDG_RUNTIME_DIR", std::nullopt};
    std::vector<std::pair<int, int>> FSeen;
};

TEST_F(Browser, OpensTheAlbumWithPhotoZeroFitted)
{
    auto plan = Photos(3);
    // All sixteen bits are set, so a sign-extending read would give -1.
    plan.HeaderValue = 65535;
    TScreenBrowser b(WriteAlbum(plan), 16, 16);
    EXPECT_TRUE(b.Valid());
    EXPECT_EQ(b.GetPhotoCount(), 3);
    EXPECT_EQ(b.GetPhotoIndex(), 0);
    EXPECT_EQ(b.GetHeaderValue(), 65535) << "widened without sign";
    TBitmap shown;
    b.AssignPhotoTo(&shown);
    ASSERT_EQ(shown.Width(), 16);
    ASSERT_EQ(shown.Height(), 16);
    EXPECT_EQ(shown.PixelFormat(), TPixelFormat::pf24bit);
    // 32 x 24 in 16 x 16: 16 x 12 at top 2, black above and below.
    EXPECT_EQ(ShownPhoto(shown), 0);
    EXPECT_EQ(shown.Pixel(8, 1), 0u);
    EXPECT_EQ(shown.Pixel(8, 14), 0u);
    // The photo's first and last pixels: twelve rows from row 2 end at row 13, so an error of one
    // in its place or height shows here.
    EXPECT_TRUE(Near(shown.Pixel(0, 2), PhotoColour(0)));
    EXPECT_TRUE(Near(shown.Pixel(15, 13), PhotoColour(0)));
}

// The presentation comes with the album; an album written without one
// presents as the default.
TEST_F(Browser, ReadsThePresentationWithTheAlbum)
{
    auto plan = Photos(2);
    plan.Presentation = {.Backdrop = TBackdrop::Blur, .Caption = TCaptionKind::Name, .Captions = {"Garden", "Pond"}};
    TScreenBrowser dressed(WriteAlbum(plan), 16, 16);
    EXPECT_EQ(dressed.Presentation(), plan.Presentation);
    EXPECT_EQ(dressed.GetPhotoCount(), 2);

    TScreenBrowser plain(WriteAlbum(Photos(2), "Plain.scr"), 16, 16);
    EXPECT_EQ(plain.Presentation(), TPresentation{});
}

TEST_F(Browser, ConstructionFailsWithTheFileOrPhotoError)
{
    // The inner handler checks the message and throws the error on, so that the macro around it
    // still sees the type.
    EXPECT_THROW(
        {
            try {
                TScreenBrowser b(FDir + "/missing.scr", 8, 8);
            } catch (const EFOpenError& e) {
                EXPECT_EQ(std::string(e.what()), "Cannot open file " + FDir + "/missing.scr");
                throw;
            }
        },
        EFOpenError);
    auto plan = Photos(2);
    // Photo 0 is decoded during construction, so cutting its data in half makes the constructor
    // itself fail.
    plan.Photos[0].resize(plan.Photos[0].size() / 2);
    EXPECT_THROW(TScreenBrowser(WriteAlbum(plan), 8, 8), EJpegError);
    // A block running past the end of the file.
    plan = Photos(1);
    // An entry is an offset and a size: 1073741824 bytes from offset 100. The error expected is
    // that of the read, not the decoder's.
    plan.Entries = {{100, 1u << 30}};
    EXPECT_THROW(TScreenBrowser(WriteAlbum(plan), 8, 8), EReadError);
}

// What goes wrong is said with the file, the block and the system's
// reason; the platform's own text comes first, as the box has always shown.
TEST_F(Browser, ReadErrorsNameTheFileTheBlockAndTheReason)
{
    try {
        TScreenBrowser b(FDir + "/missing.scr", 8, 8);
        ADD_FAILURE() << "opened";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(ErrorText(e), "Cannot open file " + FDir + "/missing.scr: No such file or directory");
    }

    // The generator name claims more bytes than the file holds.
    std::string damaged = WriteAlbum(Photos(1), "Damaged.scr");
    std::vector<uint8_t> bytes = ReadAll(damaged);
    uint32_t header = uint32_t(bytes[bytes.size() - 8]) | uint32_t(bytes[bytes.size() - 7]) << 8 |
                      uint32_t(bytes[bytes.size() - 6]) << 16 | uint32_t(bytes[bytes.size() - 5]) << 24;
    bytes[header + AlbumHeaderSize + 1] = 0x40; // a length of 16384 and more
    WriteFileBytes(damaged, bytes);
    try {
        TScreenBrowser b(damaged, 8, 8);
        ADD_FAILURE() << "read";
    } catch (const EReadError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Stream read error: " + damaged +
                                                  ": the album's generator name (at offset " +
                                                  std::to_string(header + AlbumHeaderSize) + ") claims ",
                                              0),
                  0u)
            << e.what();
    }

    // Music that lies past the end of the file: its size claims 1 GiB.
    auto plan = Photos(1);
    plan.Music = {1, 2, 3};
    std::vector<uint8_t> cutBytes = ReadAll(WriteAlbum(plan, "Cut.scr"));
    uint32_t cutHeader = uint32_t(cutBytes[cutBytes.size() - 8]) | uint32_t(cutBytes[cutBytes.size() - 7]) << 8 |
                         uint32_t(cutBytes[cutBytes.size() - 6]) << 16 | uint32_t(cutBytes[cutBytes.size() - 5]) << 24;
    const uint32_t musicOffset = uint32_t(cutBytes[cutHeader + 4]) | uint32_t(cutBytes[cutHeader + 5]) << 8 |
                                 uint32_t(cutBytes[cutHeader + 6]) << 16 | uint32_t(cutBytes[cutHeader + 7]) << 24;
    cutBytes[cutHeader + 11] = 0x40;
    WriteFileBytes(FDir + "/Cut.scr", cutBytes);
    TScreenBrowser cut(FDir + "/Cut.scr", 8, 8);
    try {
        cut.ExtractMusic("/opt/Cut.scr");
        ADD_FAILURE() << "extracted";
    } catch (const EReadError& e) {
        EXPECT_EQ(std::string(e.what()), "Stream read error: " + FDir + "/Cut.scr: the album's music (at offset " +
                                             std::to_string(musicOffset) + ", " + std::to_string((0x40u << 24) + 3) +
                                             " bytes) lies past the end of the file");
    }
}

TEST_F(Browser, InvalidAlbumDoesNothing)
{
    std::string path = FDir + "/plain.scr";
    std::ofstream(path) << "just a program, no album";
    // Capturing starts before construction because the constructor writes the message.
    testing::internal::CaptureStderr();
    TScreenBrowser b(path, 8, 8);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "lumenfold: " + path + " carries no album\n");
    Watch(b);
    EXPECT_FALSE(b.Valid());
    EXPECT_EQ(b.GetPhotoCount(), 0);
    for (int order : {0, 1, 2}) {
        b.SetPhotoOrder(uint8_t(order));
        b.Advance();
    }
    b.First();
    b.Last();
    b.Next();
    b.Prior();
    b.GoTo(0);
    EXPECT_TRUE(Seen().empty());
    EXPECT_EQ(b.GetPhotoIndex(), 0);
    EXPECT_EQ(b.NextEffect(), 0);

    // The grey fill is a marker: if one of the copying calls resized or painted its target, the
    // size or the pixel at (1, 1) would differ below.
    TBitmap target(4, 4);
    target.Canvas().FillRect({0, 0, 4, 4}, RGB(9, 9, 9));
    b.AssignPhotoTo(&target);
    b.DrawOn(target.Canvas());
    TMemoryDC dc(4, 4);
    dc.Bitmap().Canvas().FillRect({0, 0, 4, 4}, RGB(9, 9, 9));
    b.CopyToDC(&dc);
    EXPECT_EQ(target.Width(), 4);
    EXPECT_EQ(target.Pixel(1, 1), RGB(9, 9, 9));
    EXPECT_EQ(dc.Bitmap().Pixel(1, 1), RGB(9, 9, 9));
    EXPECT_EQ(b.ExtractMusic("/usr/bin/Garden.scr"), "");
}

TEST_F(Browser, AdvanceFollowsThePhotoOrder)
{
    TScreenBrowser b(WriteAlbum(Photos(4)), 16, 12);
    Watch(b);
    // Five steps over four photos, so that the step from photo 3 back to photo 0 is among them.
    for (int i = 0; i < 5; ++i)
        b.Advance();
    EXPECT_EQ(Seen(), (std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {3, 3}, {0, 0}, {1, 1}}));

    b.GoTo(0);
    // Throws away the notification that GoTo has just caused.
    Seen();
    // The setter returns the order it replaces: first the album's 1, then the 2 set just before.
    EXPECT_EQ(b.SetPhotoOrder(2), 1);
    EXPECT_EQ(b.SetPhotoOrder(2), 2);
    for (int i = 0; i < 5; ++i)
        b.Advance();
    EXPECT_EQ(Seen(), (std::vector<std::pair<int, int>>{{3, 3}, {2, 2}, {1, 1}, {0, 0}, {3, 3}}));

    b.SetPhotoOrder(7); // unknown order: nothing
    b.Advance();
    EXPECT_TRUE(Seen().empty());

    // Random: each step draws Random(count) and reloads, also the same photo.
    b.SetPhotoOrder(0);
    TFixedSeed seed(12345);
    // The replay runs the same random sequence from the same seed beside the browser and so
    // predicts its photos. Equal seeds at the end show that both drew equally often; one extra
    // draw in the browser would part them.
    TRandomReplay replay{12345};
    std::vector<std::pair<int, int>> want;
    for (int index : replay.Draws(4, 8))
        want.push_back({index, index});
    for (int i = 0; i < 8; ++i)
        b.Advance();
    EXPECT_EQ(Seen(), want);
    EXPECT_EQ(RandSeed(), replay.Seed) << "one draw a step";
}

TEST_F(Browser, OnePhotoInEachOrder)
{
    // In an album of one photo a step forwards or backwards leads to the photo already shown and
    // does nothing, while a random step loads whatever it draws.
    for (uint8_t order : {1, 2, 0}) {
        TScreenBrowser b(WriteAlbum(Photos(1, order)), 16, 12);
        Watch(b);
        b.Advance();
        b.Advance();
        if (order == 0)
            EXPECT_EQ(Seen(), (std::vector<std::pair<int, int>>{{0, 0}, {0, 0}})) << "random reloads photo 0";
        else
            EXPECT_TRUE(Seen().empty()) << "order " << int(order) << " neither reloads nor notifies";
    }
}

// Pairs are one slide on a landscape view: the photo order steps over
// slides (a random draw is of a slide), and the slide names both photos.
// On a portrait view, and by the photo-wise navigation, each photo stands
// alone.
TEST_F(Browser, APairIsOneSlideOnALandscapeView)
{
    auto plan = Photos(6);
    plan.Presentation.PairedWithNext = {1, 0, 0, 1}; // slides {0 1} {2} {3 4} {5}
    using TSlides = std::vector<TSlide>;
    auto steps = [](TAlbumBrowser& b, int n) {
        TSlides slides;
        for (int i = 0; i < n; ++i) {
            b.Advance();
            slides.push_back(b.CurrentSlide());
        }
        return slides;
    };
    TScreenBrowser b(WriteAlbum(plan), 16, 12);
    Watch(b);
    EXPECT_TRUE(b.PairsShown());
    EXPECT_EQ(b.SlideCount(), 4);
    EXPECT_EQ(b.CurrentSlide(), (TSlide{0, 1}));
    EXPECT_EQ(steps(b, 5), (TSlides{{2, -1}, {3, 4}, {5, -1}, {0, 1}, {2, -1}}));
    EXPECT_EQ(Seen(), (std::vector<std::pair<int, int>>{{2, 2}, {3, 4}, {5, 5}, {0, 1}, {2, 2}}))
        << "the browser loads the whole slide: a pair's right photo starts at the middle";
    b.SetPhotoOrder(2);
    EXPECT_EQ(steps(b, 4), (TSlides{{0, 1}, {5, -1}, {3, 4}, {2, -1}}));

    b.SetPhotoOrder(0);
    TFixedSeed seed(777);
    TRandomReplay replay{777};
    const TSlide slides[] = {{0, 1}, {2, -1}, {3, 4}, {5, -1}};
    TSlides want;
    for (int slide : replay.Draws(4, 6))
        want.push_back(slides[slide]);
    EXPECT_EQ(steps(b, 6), want);
    EXPECT_EQ(RandSeed(), replay.Seed) << "one draw a step";

    b.GoTo(4);
    EXPECT_EQ(b.CurrentSlide(), (TSlide{4, -1})) << "the second of a pair, gone to, alone";
    b.GoTo(3);
    Seen();
    b.SetPhotoOrder(1);
    b.Refit(12, 16);
    EXPECT_TRUE(Seen().empty()) << "a refit is no slide change";
    EXPECT_FALSE(b.PairsShown());
    EXPECT_EQ(b.SlideCount(), 6);
    EXPECT_EQ(b.CurrentSlide(), (TSlide{3, -1}));
    EXPECT_EQ(steps(b, 3), (TSlides{{4, -1}, {5, -1}, {0, -1}}));

    TScreenBrowser plain(WriteAlbum(Photos(3), "Plain.scr"), 16, 12);
    EXPECT_FALSE(plain.PairsShown());
    EXPECT_EQ(plain.SlideCount(), 3);
    EXPECT_EQ(plain.CurrentSlide(), (TSlide{0, -1}));
    TScreenBrowser empty(WriteAlbum(Photos(0), "Empty.scr"), 16, 12);
    EXPECT_EQ(empty.CurrentSlide(), TSlide{});
    EXPECT_EQ(empty.SlideCount(), 0);
}

// The fair shuffle: over three rounds of an album of 7 every round shows
// each photo once and no photo comes twice in a row at a round's end; the
// order is the program's generator replayed as the header says (the first
// round the one photo 0 opens, then Fisher-Yates rounds, a round that would
// repeat the last photo swapping its ends).
TEST_F(Browser, ShuffleShowsEveryPhotoOnceARound)
{
    for (uint32_t s : {1u, 2024u, 99999u, 3141592653u}) {
        SCOPED_TRACE(s);
        auto plan = Photos(7, 0);
        plan.Presentation.Shuffle = true;
        TFixedSeed seed(s);
        TScreenBrowser b(WriteAlbum(plan), 16, 12);
        Watch(b);
        for (int i = 0; i < 20; ++i)
            b.Advance();
        std::vector<int> shown{0};
        for (auto [index, photo] : Seen()) {
            EXPECT_EQ(index, photo);
            shown.push_back(index);
        }
        ASSERT_EQ(shown.size(), 21u);
        for (size_t round = 0; round < 3; ++round) {
            std::vector<int> sorted(shown.begin() + long(round * 7), shown.begin() + long(round * 7 + 7));
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5, 6})) << "round " << round;
            if (round > 0) {
                EXPECT_NE(shown[round * 7 - 1], shown[round * 7]) << "at the start of round " << round;
            }
        }

        TRandomReplay replay{s};
        std::vector<int> want{0}, first{1, 2, 3, 4, 5, 6};
        replay.Shuffle(first);
        want.insert(want.end(), first.begin(), first.end());
        for (int round = 0; round < 2; ++round) {
            std::vector<int> all{0, 1, 2, 3, 4, 5, 6};
            replay.Shuffle(all);
            if (all.front() == want.back())
                std::swap(all.front(), all.back());
            want.insert(want.end(), all.begin(), all.end());
        }
        EXPECT_EQ(shown, want);
        EXPECT_EQ(RandSeed(), replay.Seed);
    }

    // Shuffle changes the random order alone; pairs shuffle as slides.
    auto plan = Photos(5, 1);
    plan.Presentation = {.PairedWithNext = {1, 0, 1}, .Shuffle = true}; // {0 1} {2 3} {4}
    TScreenBrowser b(WriteAlbum(plan), 16, 12);
    Watch(b);
    b.Advance();
    EXPECT_EQ(Seen(), (std::vector<std::pair<int, int>>{{2, 3}})) << "forward stays forward";
    b.SetPhotoOrder(0);
    std::vector<int> starts;
    for (int i = 0; i < 6; ++i) {
        b.Advance();
        starts.push_back(b.CurrentSlide().First);
    }
    // The round the slide {2 3} opened, then a whole one.
    std::vector<int> opened(starts.begin(), starts.begin() + 2), whole(starts.begin() + 2, starts.begin() + 5);
    std::sort(opened.begin(), opened.end());
    std::sort(whole.begin(), whole.end());
    EXPECT_EQ(opened, (std::vector<int>{0, 4}));
    EXPECT_EQ(whole, (std::vector<int>{0, 2, 4}));
    EXPECT_NE(starts[1], starts[2]);
}

TEST_F(Browser, NavigationEdges)
{
    TScreenBrowser b(WriteAlbum(Photos(3)), 16, 12);
    Watch(b);
    // Already at photo 0, First and Prior have nowhere to go, and -1 and 3 lie outside the indices
    // 0 to 2; none of the four calls may notify.
    b.First();
    b.Prior();
    b.GoTo(-1);
    b.GoTo(3);
    EXPECT_TRUE(Seen().empty());
    b.GoTo(0);
    EXPECT_EQ(Seen(), (std::vector<std::pair<int, int>>{{0, 0}})) << "GoTo the current photo reloads";
    // Three calls, one notification: the first Last moves to photo 2, and the second Last and Next
    // find themselves at the end. Next does not wrap round as Advance does.
    b.Last();
    b.Last();
    b.Next();
    EXPECT_EQ(Seen(), (std::vector<std::pair<int, int>>{{2, 2}}));
    b.Prior();
    b.First();
    EXPECT_EQ(Seen(), (std::vector<std::pair<int, int>>{{1, 1}, {0, 0}}));

    // Unlike a file without an album this one is valid; it just has nothing to load, so stepping
    // must stay silent in every order.
    TScreenBrowser empty(WriteAlbum(Photos(0), "Empty.scr"), 16, 12);
    Watch(empty);
    EXPECT_TRUE(empty.Valid());
    for (uint8_t order : {0, 1, 2}) {
        empty.SetPhotoOrder(order);
        empty.Advance();
    }
    empty.Last();
    empty.First();
    empty.Next();
    empty.GoTo(0);
    EXPECT_TRUE(Seen().empty());
    TBitmap shown;
    empty.AssignPhotoTo(&shown);
    EXPECT_TRUE(shown.Empty()) << "nothing loaded yet";
}

TEST_F(Browser, ChangesAreAnnouncedOnlyAfterASuccessfulLoad)
{
    auto plan = Photos(4);
    // Begins with the JPEG start marker and then breaks off, so the failure comes from decoding
    // the data.
    plan.Photos[1] = {0xFF, 0xD8, 0xFF, 0x00, 1, 2, 3}; // broken
    plan.Photos[2].resize(plan.Photos[2].size() - 40);  // cut short
    TScreenBrowser b(WriteAlbum(plan), 16, 12);
    Watch(b);
    testing::internal::CaptureStderr();
    EXPECT_THROW(b.Next(), EJpegError);
    // Beside the box's "JPEG error #n": which photo, where, and why.
    uint32_t offset = 100 + uint32_t(plan.Photos[0].size());
    // Photos lie one after another behind the 100-byte image, so photo 1 starts at 100 plus the
    // length of photo 0.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "lumenfold: photo 1 of 4 (offset " + std::to_string(offset) +
                                                          ", 7 bytes) cannot be shown: Premature end of JPEG file\n");
    EXPECT_EQ(b.GetPhotoIndex(), 1) << "the index has moved already";
    // This step goes on from index 1, although photo 1 never loaded. A broken photo is thus passed
    // by instead of being tried again for ever.
    EXPECT_THROW(b.Next(), EJpegError);
    EXPECT_EQ(b.GetPhotoIndex(), 2);
    EXPECT_TRUE(Seen().empty());
    TBitmap shown;
    b.AssignPhotoTo(&shown);
    EXPECT_EQ(ShownPhoto(shown), 0) << "the last good photo stays";
    b.Next();
    EXPECT_EQ(Seen(), (std::vector<std::pair<int, int>>{{3, 3}}));
}

TEST_F(Browser, AnEntryOfSizeZeroKeepsThePhoto)
{
    auto plan = Photos(2);
    TScreenBrowser probe(WriteAlbum(plan, "Probe.scr"), 16, 12);
    // Both entries are given by hand: photo 0 at its real place and size, and photo 1 at the same
    // offset with no bytes at all.
    plan.Entries = {{100, uint32_t(plan.Photos[0].size())}, {100, 0}};
    TScreenBrowser b(WriteAlbum(plan), 16, 12);
    Watch(b);
    // A view of another size makes a reload visible: had the photo been fitted again, its width
    // below would be 20.
    b.SetViewSize(20, 20);
    b.Next();
    EXPECT_EQ(Seen(), (std::vector<std::pair<int, int>>{{1, 0}})) << "notified, photo 0 still shown";
    TBitmap shown;
    b.AssignPhotoTo(&shown);
    EXPECT_EQ(shown.Width(), 16) << "not even resized";
}

TEST_F(Browser, ViewSizeAppliesFromTheNextLoad)
{
    TScreenBrowser b(WriteAlbum(Photos(2)), 16, 12);
    // The photo on show keeps its 16 x 12 fit after this call; only the load in Next takes up the
    // new size.
    b.SetViewSize(40, 30);
    TBitmap shown;
    b.AssignPhotoTo(&shown);
    EXPECT_EQ(shown.Width(), 16);
    b.Next();
    b.AssignPhotoTo(&shown);
    EXPECT_EQ(shown.Width(), 40);
    EXPECT_EQ(shown.Height(), 30);
    // Smaller than the view: own size, centred.
    EXPECT_EQ(shown.Pixel(3, 15), 0u);
    // Margins of (40 - 32) / 2 = 4 and (30 - 24) / 2 = 3 put the photo in columns 4 to 35 and rows
    // 3 to 26. The pixels checked are its two opposite corners and the columns just outside.
    EXPECT_TRUE(Near(shown.Pixel(4, 3), PhotoColour(1)));
    EXPECT_TRUE(Near(shown.Pixel(35, 26), PhotoColour(1)));
    EXPECT_EQ(shown.Pixel(36, 15), 0u);
}

// Photos taller than wide with a texture, so that any change shows.
TTestAlbum PortraitPhotos(int count)
{
    // Each photo is 4 pixels wider than the one before, so the bars beside it change along with
    // the picture.
    TTestAlbum s;
    for (int i = 0; i < count; ++i)
        s.Photos.push_back(EncodeJpeg({.Width = 60 + 4 * i, .Height = 90},
                                      [&](int32_t y, uint8_t* rgb) { PhotoLikeRow(60 + 4 * i, 90, y, rgb); }));
    return s;
}

// The fitted photo of Jpeg as the fitter alone makes it.
void FitAlone(const std::vector<uint8_t>& jpeg, TBitmap& target, int32_t w, int32_t h)
{
    TJpegImage photo(jpeg.data(), jpeg.size());
    // FitPhoto gets no size of its own: the bitmap's size is the view, so it must be set first.
    target.SetSize(w, h);
    FitPhoto(photo, target);
}

// The right and bottom edges of r are not included. The comparison stops at the first difference,
// so a wrong image gives one failure and not one for each pixel.
bool SamePixels(const TBitmap& a, const TBitmap& b, const TRect& r)
{
    for (int32_t y = r.Top; y < r.Bottom; ++y)
        for (int32_t x = r.Left; x < r.Right; ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y)) {
                ADD_FAILURE() << "first difference at " << x << "," << y;
                return false;
            }
    return true;
}

// The default presentation is today's: the fitted photo on black, byte for
// byte; the blurred backdrop changes the bars and nothing else.
TEST_F(Browser, TheBackdropFillsOnlyTheBars)
{
    auto plan = PortraitPhotos(2);
    // At 54 pixels high a 60 x 90 photo is 36 wide, which leaves a bar of 30 columns on either
    // side.
    const int32_t w = 96, h = 54;
    TBitmap alone, shown;
    FitAlone(plan.Photos[0], alone, w, h);
    const TRect r = FitRect(60, 90, w, h);
    TScreenBrowser b(WriteAlbum(plan), w, h);
    b.AssignPhotoTo(&shown);
    EXPECT_TRUE(SamePixels(shown, alone, {0, 0, w, h}));
    b.SetPresentation({.Backdrop = TBackdrop::Black, .Captions = {}});
    b.Next();
    b.AssignPhotoTo(&shown);
    FitAlone(plan.Photos[1], alone, w, h);
    EXPECT_TRUE(SamePixels(shown, alone, {0, 0, w, h}));

    // A presentation takes effect with the next load. The browser is at photo 1 here, so First
    // does load photo 0 again, now with the blurred backdrop.
    b.SetPresentation({.Backdrop = TBackdrop::Blur, .Captions = {}});
    b.First();
    b.AssignPhotoTo(&shown);
    FitAlone(plan.Photos[0], alone, w, h);
    // Only the photo's rectangle is compared from here on, since the reference still has black
    // bars.
    EXPECT_TRUE(SamePixels(shown, alone, r));
    // Checks the outer and inner column of both bars on every row, for photo 0 columns 0, 29, 66
    // and 95, so that neither a gap beside the photo nor one at the edge goes unseen.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x : {0, r.Left - 1, r.Right, w - 1})
            ASSERT_NE(shown.Pixel(x, y), 0u) << "black bar pixel at " << x << "," << y;
}

// Whether Part (of Whole's size or smaller) is Whole's pixels from column X0 on.
bool SameFrom(const TBitmap& whole, const TBitmap& part, int32_t x0)
{
    for (int32_t y = 0; y < part.Height(); ++y)
        for (int32_t x = 0; x < part.Width(); ++x)
            if (whole.Pixel(x0 + x, y) != part.Pixel(x, y)) {
                ADD_FAILURE() << "first difference at " << x0 + x << "," << y;
                return false;
            }
    return true;
}

// A pair on a landscape view is one slide: each photo fitted into its half
// exactly as it would be fitted alone into a view of the half's size, its
// backdrop too, the first on the left; the odd column goes to the right.
TEST_F(Browser, APairShowsEachPhotoInItsHalfAsItWouldShowAlone)
{
    auto plan = PortraitPhotos(3);
    plan.Presentation.PairedWithNext = {1};
    const int32_t w = 97, h = 54, half = w / 2;
    for (TBackdrop backdrop : {TBackdrop::Black, TBackdrop::Blur}) {
        plan.Presentation.Backdrop = backdrop;
        TScreenBrowser b(WriteAlbum(plan), w, h);
        EXPECT_TRUE(b.PairsShown());
        EXPECT_EQ(b.CurrentSlide(), (TSlide{0, 1}));
        TBitmap shown, alone[2];
        b.AssignPhotoTo(&shown);
        ASSERT_EQ(shown.Width(), w);
        for (int i = 0; i < 2; ++i) {
            const int32_t vw = i == 0 ? half : w - half;
            FitAlone(plan.Photos[size_t(i)], alone[i], vw, h);
            if (backdrop == TBackdrop::Blur)
                TBackdropPainter().Paint(alone[i], FitRect(60 + 4 * i, 90, vw, h));
        }
        EXPECT_TRUE(SameFrom(shown, alone[0], 0)) << "left, backdrop " << int(backdrop);
        EXPECT_TRUE(SameFrom(shown, alone[1], half)) << "right, backdrop " << int(backdrop);
        if (backdrop == TBackdrop::Blur) {
            EXPECT_NE(shown.Pixel(0, h / 2), 0u) << "the bars are the backdrop's";
        }
    }
}

// Over slides in every order on a landscape view; by photos on a portrait
// one, where a pair's photos show one at a time; the second photo of a pair
// gone to on its own shows alone.
TEST_F(Browser, TheOrderStepsOverSlidesWherePairsAreShown)
{
    auto plan = Photos(5);
    plan.Presentation.PairedWithNext = {1, 0, 0, 1}; // 0+1, 2, 3+4
    const std::string album = WriteAlbum(plan);
    auto slides = [](TAlbumBrowser& b, int steps) {
        std::vector<TSlide> seen;
        for (int i = 0; i < steps; ++i) {
            b.Advance();
            seen.push_back(b.CurrentSlide());
        }
        return seen;
    };
    TScreenBrowser wide(album, 40, 20);
    EXPECT_EQ(slides(wide, 4), (std::vector<TSlide>{{2, -1}, {3, 4}, {0, 1}, {2, -1}}));
    wide.SetPhotoOrder(2);
    EXPECT_EQ(slides(wide, 3), (std::vector<TSlide>{{0, 1}, {3, 4}, {2, -1}}));
    wide.GoTo(4);
    EXPECT_EQ(wide.CurrentSlide(), (TSlide{4, -1}));
    TBitmap shown;
    wide.AssignPhotoTo(&shown);
    EXPECT_EQ(ShownPhoto(shown), 4);
    const TRect whole = FitRect(32, 24, 40, 20);
    EXPECT_TRUE(Near(shown.Pixel(whole.Left, 10), PhotoColour(4))) << "over the whole view";
    EXPECT_TRUE(Near(shown.Pixel(whole.Right - 1, 10), PhotoColour(4))) << "over the whole view";

    wide.SetPhotoOrder(0);
    TFixedSeed seed(777);
    TRandomReplay replay{777};
    std::vector<TSlide> want;
    const TSlide byDraw[] = {{0, 1}, {2, -1}, {3, 4}};
    for (int draw : replay.Draws(3, 6))
        want.push_back(byDraw[draw]);
    EXPECT_EQ(slides(wide, 6), want);

    TScreenBrowser tall(album, 20, 40);
    EXPECT_FALSE(tall.PairsShown());
    EXPECT_EQ(slides(tall, 3), (std::vector<TSlide>{{1, -1}, {2, -1}, {3, -1}}));
    TScreenBrowser unpaired(WriteAlbum(Photos(3), "Unpaired.scr"), 40, 20);
    EXPECT_FALSE(unpaired.PairsShown());
    EXPECT_EQ(slides(unpaired, 3), (std::vector<TSlide>{{1, -1}, {2, -1}, {0, -1}}));
}

// Each half's caption at that photo's rectangle; a photo of a pair that
// cannot be decoded is named, and nothing is shown of the pair.
TEST_F(Browser, APairsCaptionsAndErrorsAreEachPhotosOwn)
{
    std::vector<std::pair<TRect, std::string>> calls;
    auto draw = [&](TBitmap&, const TRect& photoRect, TCaptionKind, const std::string& caption, const std::string&) {
        calls.push_back({photoRect, caption});
    };
    auto plan = Photos(4);
    plan.Photos[3] = {0xFF, 0xD8, 0xFF, 0x00, 1, 2, 3}; // broken
    plan.Presentation = {.Caption = TCaptionKind::Text, .Captions = {"a", "b", "c", "d"}, .PairedWithNext = {1, 0, 1}};
    TScreenBrowser b(WriteAlbum(plan), 80, 30, draw);
    const TRect right = FitRect(32, 24, 40, 30);
    const std::vector<std::pair<TRect, std::string>> want{
        {FitRect(32, 24, 40, 30), "a"}, {{right.Left + 40, right.Top, right.Right + 40, right.Bottom}, "b"}};
    EXPECT_EQ(calls, want);
    Watch(b);
    testing::internal::CaptureStderr();
    EXPECT_THROW(b.Advance(), EJpegError);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("photo 3 of 4"), std::string::npos);
    EXPECT_TRUE(Seen().empty());
}

// What the show asks of the browser to hold one photo: the photo lent out
// and back without a copy, and a load that lets the current photo go first.
TEST_F(Browser, ThePhotoCanBeLentAndLetGoBeforeALoad)
{
    auto plan = Photos(4);
    plan.Photos[1] = {0xFF, 0xD8, 0xFF, 0x00, 1, 2, 3}; // broken: no header
    plan.Photos[2] = PortraitPhotos(1).Photos[0];
    plan.Photos[2].resize(plan.Photos[2].size() / 2); // cut short
    TScreenBrowser b(WriteAlbum(plan), 16, 12);
    TBitmap lent, shown;
    b.ExchangePhoto(lent);
    EXPECT_EQ(ShownPhoto(lent), 0);
    b.AssignPhotoTo(&shown);
    EXPECT_TRUE(shown.Empty()) << "nothing while it is out";
    b.ExchangePhoto(lent);
    EXPECT_TRUE(lent.Empty());
    b.AssignPhotoTo(&shown);
    EXPECT_EQ(ShownPhoto(shown), 0);

    b.SetPhotoHold(TPhotoHold::NotWhileLoading);
    testing::internal::CaptureStderr();
    EXPECT_THROW(b.Next(), EJpegError);
    b.AssignPhotoTo(&shown);
    EXPECT_EQ(ShownPhoto(shown), 0) << "kept: the header was refused before any decoding";
    EXPECT_THROW(b.Next(), EJpegError);
    testing::internal::GetCapturedStderr();
    b.AssignPhotoTo(&shown);
    EXPECT_TRUE(shown.Empty()) << "let go before the decoding that failed";
    b.Next();
    b.AssignPhotoTo(&shown);
    EXPECT_EQ(ShownPhoto(shown), 3);
}

// The caption hook sees each photo's own caption, of the album's kind, with
// the photo's place, and draws before the photo is shown; photos without a
// caption, and albums without captions, never call it.
TEST_F(Browser, CaptionsAreDrawnIntoThePhotoBeforeItIsShown)
{
    struct TCall {
        TRect PhotoRect;
        TCaptionKind Kind;
        std::string Caption, Place;
    };
    std::vector<TCall> calls;
    auto draw = [&](TBitmap& bitmap, const TRect& photoRect, TCaptionKind kind, const std::string& caption,
                    const std::string& place) {
        calls.push_back({photoRect, kind, caption, place});
        bitmap.ScanLine(photoRect.Top)[photoRect.Left] = RGB(1, 2, 3); // a mark to find
    };
    auto plan = Photos(4);
    TScreenBrowser b(WriteAlbum(plan), 40, 30, draw);
    EXPECT_TRUE(calls.empty()) << "no captions asked for";

    b.SetPresentation({.Caption = TCaptionKind::Date,
                       .Captions = {"2019-06-01 12:00:00", "", "2020-01-02 03:04:05"},
                       .Places = {"Porto, Portugal"}});
    std::vector<uint32_t> marks;
    b.OnChange = [&](TAlbumBrowser& sender) {
        TBitmap copy;
        sender.AssignPhotoTo(&copy);
        marks.push_back(copy.Pixel(4, 3));
    };
    for (int i = 0; i < 4; ++i)
        b.Advance();
    // Photos 1, 2, 3, 0: photo 1's caption is empty, photo 3 has none.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].Caption, "2020-01-02 03:04:05");
    EXPECT_EQ(calls[1].Caption, "2019-06-01 12:00:00");
    for (const auto& c : calls) {
        EXPECT_EQ(c.Kind, TCaptionKind::Date);
        EXPECT_EQ(c.Place, "") << "a date caption shows no place";
        EXPECT_EQ(c.PhotoRect, FitRect(32, 24, 40, 30));
    }
    ASSERT_EQ(marks.size(), 4u);
    EXPECT_NE(marks[0], RGB(1, 2, 3));
    EXPECT_EQ(marks[1], RGB(1, 2, 3));
    EXPECT_NE(marks[2], RGB(1, 2, 3));
    EXPECT_EQ(marks[3], RGB(1, 2, 3));

    // The place captions: Place the places alone, DatePlace both; a photo
    // with neither text has none.
    struct TPlaced {
        TCaptionKind Kind;
        std::vector<std::pair<std::string, std::string>> Want; // photos 0 to 3
    };
    const TPlaced placed[] = {
        {TCaptionKind::Place, {{"", "Porto, Portugal"}}},
        {TCaptionKind::DatePlace, {{"2019-06-01 12:00:00", ""}, {"", "Porto, Portugal"}}},
    };
    for (const auto& c : placed) {
        calls.clear();
        b.SetPresentation({.Caption = c.Kind, .Captions = {"2019-06-01 12:00:00"}, .Places = {"", "Porto, Portugal"}});
        for (int i = 0; i < 4; ++i)
            b.GoTo(i);
        std::vector<std::pair<std::string, std::string>> got;
        for (const auto& call : calls) {
            EXPECT_EQ(call.Kind, c.Kind);
            got.push_back({call.Caption, call.Place});
        }
        EXPECT_EQ(got, c.Want) << int(c.Kind);
    }

    // A photo loaded as it is, outside the slide order, has no caption.
    calls.clear();
    TBitmap target;
    b.LoadPhoto(target, {100, uint32_t(plan.Photos[0].size())}, true);
    b.SetPresentation({.Caption = TCaptionKind::None, .Captions = {"a", "b", "c", "d"}});
    b.Next();
    EXPECT_TRUE(calls.empty());
}

// The album's own options hold from the photo loaded with the album on.
TEST_F(Browser, TheAlbumsPresentationAppliesFromTheFirstPhoto)
{
    auto plan = PortraitPhotos(1);
    plan.Presentation = {.Backdrop = TBackdrop::Blur, .Caption = TCaptionKind::Name, .Captions = {"IMG_0042"}};
    std::vector<std::string> captions;
    auto draw = [&](TBitmap&, const TRect&, TCaptionKind kind, const std::string& caption, const std::string&) {
        EXPECT_EQ(kind, TCaptionKind::Name);
        captions.push_back(caption);
    };
    TScreenBrowser b(WriteAlbum(plan), 96, 54, draw);
    EXPECT_EQ(b.Presentation(), plan.Presentation);
    EXPECT_EQ(captions, std::vector<std::string>{"IMG_0042"});
    TBitmap shown;
    b.AssignPhotoTo(&shown);
    EXPECT_NE(shown.Pixel(0, 0), 0u) << "the bars are still black";
}

TEST_F(Browser, LoadPhotoAsIsGivesThePhotoAtItsOwnSize)
{
    auto plan = Photos(2);
    // Wider than the 16 x 12 view and of another shape, so a fitted result could not be mistaken
    // for the photo's own size. The target starts at 3 x 3 and has to be resized by the load.
    plan.Photos[1] = FlatPhoto(1, 50, 20);
    TScreenBrowser b(WriteAlbum(plan), 16, 12);
    TBitmap target(3, 3);
    b.LoadPhoto(target, {uint32_t(100 + plan.Photos[0].size()), uint32_t(plan.Photos[1].size())}, true);
    EXPECT_EQ(target.Width(), 50);
    EXPECT_EQ(target.Height(), 20);
    EXPECT_EQ(ShownPhoto(target), 1);
}

TEST_F(Browser, StatusNotifiesOnlyOnAChange)
{
    TScreenBrowser b(WriteAlbum(Photos(1)), 8, 8);
    int calls = 0;
    TAlbumBrowser* sender = nullptr;
    b.OnChange = [&](TAlbumBrowser& s) {
        ++calls;
        sender = &s;
    };
    // A new browser is already in this state, so setting it again is no change.
    b.SetStatus(TBrowserStatus::Created);
    EXPECT_EQ(calls, 0);
    b.SetStatus(TBrowserStatus::InShow);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sender, &b);
    b.SetStatus(TBrowserStatus::InShow);
    EXPECT_EQ(calls, 1);
}

TEST_F(Browser, EffectsFollowTheEffectOrderWithOneCursorForAll)
{
    auto plan = Photos(1);
    plan.Effects = {6, 7, 13};
    std::string path = WriteAlbum(plan);
    {
        TScreenBrowser b(path, 8, 8);
        // Before the first step the cursor stands at -1, so a step forwards lands on entry 0. The
        // fourth step passes the end of the three entries and begins again with 6.
        EXPECT_EQ(TAlbumBrowser::EffectCursor(), -1);
        std::vector<int> got;
        for (int i = 0; i < 4; ++i)
            got.push_back(b.NextEffect());
        EXPECT_EQ(got, (std::vector<int>{6, 7, 13, 6}));
    }
    TAlbumBrowser::ResetEffectCursor();
    {
        TScreenBrowser b(path, 8, 8);
        b.SetEffectOrder(2);
        std::vector<int> got;
        for (int i = 0; i < 4; ++i)
            got.push_back(b.NextEffect());
        // A step backwards from -1 goes to the last entry, and from entry 0 it goes to the last
        // one again.
        EXPECT_EQ(got, (std::vector<int>{13, 7, 6, 13}));
    }
    TAlbumBrowser::ResetEffectCursor();
    {
        // Both browsers move the same static cursor: the two steps of the first leave it at entry
        // 1, so the second browser gets entry 2 and the first then starts over.
        TScreenBrowser first(path, 8, 8), second(path, 8, 8);
        EXPECT_EQ(first.NextEffect(), 6);
        EXPECT_EQ(first.NextEffect(), 7);
        EXPECT_EQ(second.NextEffect(), 13) << "the second browser continues the cursor";
        EXPECT_EQ(first.NextEffect(), 6);
        // Random: the drawn entry, the cursor set to it.
        first.SetEffectOrder(0);
        TFixedSeed seed(99);
        // Predicts each draw from the three entries, so both the effect returned and the cursor
        // left behind can be checked.
        TRandomReplay replay{99};
        for (int i = 0; i < 6; ++i) {
            int drawn = replay.Next(3);
            EXPECT_EQ(first.NextEffect(), plan.Effects[size_t(drawn)]);
            EXPECT_EQ(TAlbumBrowser::EffectCursor(), drawn);
        }
        EXPECT_EQ(RandSeed(), replay.Seed) << "one draw a step";
        // An unknown order keeps the cursor and repeats its entry.
        first.SetEffectOrder(9);
        // The cursor still holds the last random draw, whatever that was, so the expected effect
        // is looked up from it.
        int32_t cursor = TAlbumBrowser::EffectCursor();
        EXPECT_EQ(first.NextEffect(), plan.Effects[size_t(cursor)]);
        EXPECT_EQ(TAlbumBrowser::EffectCursor(), cursor);
    }
    TAlbumBrowser::ResetEffectCursor();
    {
        TScreenBrowser b(path, 8, 8);
        // The cursor is still -1 after the reset and an unknown order does not move it, so there
        // is no entry to return.
        b.SetEffectOrder(9);
        EXPECT_EQ(b.NextEffect(), 0) << "unknown order before any step: no transition";
    }
    // A longer list leaves the cursor beyond a shorter one.
    auto longer = Photos(1);
    longer.Effects = {1, 2, 3, 4, 5, 8};
    TScreenBrowser wide(WriteAlbum(longer, "Long.scr"), 8, 8);
    TScreenBrowser narrow(path, 8, 8);
    TAlbumBrowser::ResetEffectCursor();
    // Six steps leave the cursor at 5, beyond the three entries of the narrow list. A step
    // backwards must then give that list's last entry, 13, and the next one 7, instead of reading
    // past the end.
    for (int i = 0; i < 6; ++i)
        wide.NextEffect();
    narrow.SetEffectOrder(2);
    EXPECT_EQ(narrow.NextEffect(), 13);
    EXPECT_EQ(narrow.NextEffect(), 7);
}

TEST_F(Browser, NoEffectsGiveNoTransitionInEveryOrder)
{
    TScreenBrowser b(WriteAlbum(Photos(1)), 8, 8);
    TFixedSeed seed(5);
    for (uint8_t order : {0, 1, 2, 3}) {
        b.SetEffectOrder(order);
        // Photos and effects draw from the same seed, so a draw made for an empty effect list
        // would shift every random photo after it.
        uint32_t before = RandSeed();
        EXPECT_EQ(b.NextEffect(), 0);
        EXPECT_EQ(TAlbumBrowser::EffectCursor(), -1);
        EXPECT_EQ(RandSeed(), before) << "no draw";
    }
}

TEST_F(Browser, DrawsOnCanvasesAndDeviceContexts)
{
    TScreenBrowser b(WriteAlbum(Photos(2)), 16, 12);
    // Larger than the 16 x 12 photo, which is drawn unscaled at (0, 0); column 16 and row 12 are
    // the first beyond it and must keep the grey.
    TBitmap screen(20, 20);
    screen.Canvas().FillRect({0, 0, 20, 20}, RGB(9, 9, 9));
    b.DrawOn(screen.Canvas());
    EXPECT_TRUE(Near(screen.Pixel(0, 0), PhotoColour(0)));
    EXPECT_TRUE(Near(screen.Pixel(15, 11), PhotoColour(0)));
    EXPECT_EQ(screen.Pixel(16, 0), RGB(9, 9, 9));
    EXPECT_EQ(screen.Pixel(0, 12), RGB(9, 9, 9));

    b.Next();
    // Smaller than the photo, so the copy is cut off at the edges of the device context. The call
    // with a null context must do nothing, which leaves the copy count at 1.
    TMemoryDC dc(10, 10);
    b.CopyToDC(&dc);
    b.CopyToDC(nullptr);
    EXPECT_EQ(dc.CopyCount(), 1);
    EXPECT_TRUE(Near(dc.Bitmap().Pixel(9, 9), PhotoColour(1)));
}

// The pacing thread loads while the main thread paints: every paint shows one
// whole photo, never parts of two.
TEST_F(Browser, APaintNeverSeesAHalfLoadedPhoto)
{
    auto plan = Photos(2);
    plan.Photos = {FlatPhoto(0, 320, 240), FlatPhoto(1, 320, 240)};
    TScreenBrowser b(WriteAlbum(plan), 320, 240);
    std::atomic<bool> stop{false};
    // Sixty steps switch between the two photos while the main thread keeps painting; the flag
    // ends the painting once the last load is done.
    std::thread pacing([&] {
        for (int i = 0; i < 60; ++i)
            b.Advance();
        stop = true;
    });
    TBitmap screen(320, 240);
    int paints = 0, mixed = 0;
    while (!stop) {
        b.DrawOn(screen.Canvas());
        ++paints;
        // The centre names the photo, and then every seventh row of column 0 must have its colour.
        // The photos fill the view, so a pixel that differs can only come from another picture.
        int first = ShownPhoto(screen);
        for (int32_t y = 0; y < 240; y += 7) {
            uint32_t p = screen.Pixel(0, y);
            if (!Near(p, PhotoColour(first)))
                ++mixed;
        }
    }
    // Joined before the checks and before the browser goes out of scope; destroying a thread that
    // is still joinable would end the program.
    pacing.join();
    EXPECT_GT(paints, 0);
    EXPECT_EQ(mixed, 0);
}

TEST_F(Browser, ExtractMusicWritesOnceIntoAPrivateDirectory)
{
    auto plan = Photos(1);
    plan.Music = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 1, 2, 3};
    TScreenBrowser b(WriteAlbum(plan), 8, 8);
    std::string want = FMusicDir + "Garden.mid";
    // Only the program's name counts: Garden.scr gives Garden.mid, and the path passed in need not
    // exist.
    EXPECT_EQ(b.ExtractMusic("/opt/shows/Garden.scr"), want);
    EXPECT_EQ(ReadAll(want), plan.Music);
    EXPECT_EQ(fs::status(FMusicDir).permissions(), fs::perms::owner_all) << "nobody else may enter";

    // The same bytes again: the file is kept, not written anew.
    struct stat before, after;
    ASSERT_EQ(stat(want.c_str(), &before), 0);
    EXPECT_EQ(b.ExtractMusic("/opt/shows/Garden.scr"), want);
    ASSERT_EQ(stat(want.c_str(), &after), 0);
    // A new file put in place of the old one would have another inode number, which a comparison
    // of the bytes alone would not reveal.
    EXPECT_EQ(before.st_ino, after.st_ino);

    auto silent = Photos(1);
    TScreenBrowser quiet(WriteAlbum(silent, "Quiet.scr"), 8, 8);
    EXPECT_EQ(quiet.ExtractMusic("/opt/shows/Quiet.scr"), "");
    EXPECT_FALSE(PathExists(FMusicDir + "Quiet.mid"));
}

// Whatever is found under the music's name is replaced unless it holds
// exactly this album's music: a planted file or link, another album's tune
// (the album was repacked with new music), a write that was cut short.
TEST_F(Browser, ExtractMusicReplacesAnythingButTheAlbumsOwnBytes)
{
    auto plan = Photos(1);
    plan.Music = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 1, 2, 3, 4, 5};
    TScreenBrowser b(WriteAlbum(plan), 8, 8);
    std::string path = FMusicDir + "Garden.mid";
    std::string victim = FDir + "/victim";
    std::ofstream(victim) << "keep";
    auto oldTune = plan.Music;
    // Same length, only the last byte differs: a check of the size, or of the beginning, would
    // take the old tune for the new one.
    oldTune.back() = 99;
    auto truncated = std::vector<uint8_t>(plan.Music.begin(), plan.Music.begin() + 6);
    struct TCase {
        const char* What;
        std::function<void()> Plant;
    };
    // Runs only when a case's Plant is called, after the loop has cleared the path.
    auto write = [&](const std::vector<uint8_t>& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    const TCase cases[] = {
        {"a link to another file", [&] { fs::create_symlink(victim, path); }},
        {"a dangling link", [&] { fs::create_symlink(FDir + "/nowhere", path); }},
        {"other bytes",
         [&] {
             write({'e', 'v', 'i', 'l'});
         }},
        {"the tune before a repack", [&] { write(oldTune); }},
        {"a write cut short", [&] { write(truncated); }},
        {"the right bytes and more",
         [&] {
             auto longer = plan.Music;
             longer.push_back(0);
             write(longer);
         }},
    };
    // The directory must exist before the first extraction so that something can be planted in it,
    // and it must be closed to others to be accepted.
    fs::create_directories(FMusicDir);
    fs::permissions(FMusicDir, fs::perms::owner_all);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Removes a link itself and not the file it leads to. On the first round there is nothing
        // to remove, which is no error.
        fs::remove(path);
        c.Plant();
        EXPECT_EQ(b.ExtractMusic("/opt/Garden.scr"), path);
        EXPECT_FALSE(fs::is_symlink(path));
        EXPECT_EQ(ReadAll(path), plan.Music);
        EXPECT_EQ(ReadAll(victim), (std::vector<uint8_t>{'k', 'e', 'e', 'p'})) << "nothing written through a link";
    }
    // Nothing left behind but the music.
    EXPECT_EQ(std::distance(fs::directory_iterator(FMusicDir), fs::directory_iterator()), 1);
}

// Which directories are trusted is the private-directory unit's own test;
// here, that the music goes only where it allows.
TEST_F(Browser, ExtractMusicWritesOnlyWhereThePrivateDirectoryAllows)
{
    auto plan = Photos(1);
    plan.Music = {1, 2, 3};
    TScreenBrowser b(WriteAlbum(plan), 8, 8);

    // A link in the directory's place: refused, nothing written through it.
    fs::create_directory(FDir + "/elsewhere");
    // The trailing slash is cut off because the link has to be made under the directory's own
    // name.
    fs::create_directory_symlink(FDir + "/elsewhere", FMusicDir.substr(0, FMusicDir.size() - 1));
    EXPECT_THROW(b.ExtractMusic("/opt/Garden.scr"), EFCreateError);
    EXPECT_TRUE(fs::is_empty(FDir + "/elsewhere"));
    // Taken away again so that the real directory can be made in this place when the runtime
    // directory is refused below.
    fs::remove(FMusicDir.substr(0, FMusicDir.size() - 1));

    // $XDG_RUNTIME_DIR when it is private and ours; else the temporary one.
    std::string runtime = FDir + "/run";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    FRuntimeDir.Set(runtime);
    EXPECT_EQ(b.ExtractMusic("/opt/Garden.scr"), runtime + "/lumenfold/Garden.mid");
    EXPECT_EQ(ReadAll(runtime + "/lumenfold/Garden.mid"), plan.Music);
    // Open to everyone now, the runtime directory no longer counts as private, and the same call
    // falls back to the temporary directory.
    fs::permissions(runtime, fs::perms::all);
    EXPECT_EQ(b.ExtractMusic("/opt/Garden.scr"), FMusicDir + "Garden.mid");
    EXPECT_EQ(ReadAll(FMusicDir + "Garden.mid"), plan.Music);
}

// A music extension is "." and 1 to 8 letters or digits; any other writes
// no file (a separator would put it elsewhere, a control character would
// reach the terminal), and the message quotes it escaped.
TEST_F(Browser, ExtractMusicRefusesNamesOutsideTheTemporaryDirectory)
{
    struct TCase {
        std::string Ext, Exe;
        bool Said; // the extension is what is wrong, and the message says so
    };
    const TCase cases[] = {
        {"/../x", "/opt/Garden.scr", true},
        {"/x", "/opt/Garden.scr", true},
        {"/x.mid", "/opt/Garden.scr", true},
        {"..", "/opt/.scr", true},
        {".", "/opt/..scr", true},
        {"", "/opt/.scr", true},
        {"\x1b[31m\x07.mid", "/opt/Garden.scr", true},
        {".mid\x1b", "/opt/Garden.scr", true},
        {".m-d", "/opt/Garden.scr", true},
        {".abcdefghi", "/opt/Garden.scr", true},
        {".mid", "/opt/ab", false},
    };
    for (const auto& c : cases) {
        auto plan = Photos(1);
        plan.Music = {1, 2, 3};
        plan.MusicExt = c.Ext;
        TScreenBrowser b(WriteAlbum(plan), 8, 8);
        testing::internal::CaptureStderr();
        EXPECT_EQ(b.ExtractMusic(c.Exe), "") << c.Ext << " " << c.Exe;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find_first_of("\x1b\x07"), std::string::npos) << "raw control characters: " << err;
        if (c.Said) {
            EXPECT_NE(err.find("lumenfold: the album's music is left out: its extension"), std::string::npos) << err;
        }
    }
    EXPECT_TRUE(fs::is_empty(FDir + "/tmp"));
    EXPECT_FALSE(PathExists(FDir + "/x"));
    EXPECT_FALSE(PathExists(FDir + "/tmp/x"));
    // Letters and digits of any case, up to eight, are written out.
    for (const std::string ext : {".mid", ".MP3", ".abcdefgh", ".0"}) {
        auto plan = Photos(1);
        plan.Music = {1, 2, 3};
        plan.MusicExt = ext;
        TScreenBrowser b(WriteAlbum(plan), 8, 8);
        EXPECT_EQ(b.ExtractMusic("/opt/Garden.scr"),
                  FDir + "/tmp/lumenfold-" + std::to_string(::geteuid()) + "/Garden" + ext)
            << ext;
    }
}

} // namespace
