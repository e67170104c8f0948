// SPDX-License-Identifier: GPL-3.0-or-later
// The show's host, driven through a surface that only records: the input
// rules applied to the facts a surface reports, the one cut of each present
// to the frame, and the start that puts the first picture on the surface at
// once.
#include "platform/raster/Canvas.h"
#include "show/ShowHost.h"
#include "surfaces/qt/WindowInput.h"
#include "tests/support/AlbumFile.h"
#include "tests/support/JpegFixture.h"
#include "tests/support/TempFolder.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace lf {
namespace {

// A surface of 40 x 30 pixels that records what reaches it.
class TRecordingSurface : public TShowHost {
public:
    explicit TRecordingSurface(TFatalEnd fatalEnd = TFatalEnd::Program) : TShowHost(fatalEnd) {}
    using TShowHost::MakeShow;
    using TShowHost::StartShow;

    int32_t SurfaceWidth() const override { return 40; }
    int32_t SurfaceHeight() const override { return 30; }

    std::vector<TRect> Presented;
    int Ended = 0;

protected:
    void PresentArea(TBitmap&, const TRegion& area) override { Presented.push_back(area.Extents()); }
    void ShowEnded() override { ++Ended; }
};

// A key as Qt reports it, and whether it ends the show.
struct TKeyCase {
    const char* Name;
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    bool Ends;
};
void PrintTo(const TKeyCase& c, std::ostream* out) { *out << c.Name; }

class ShowHostKeys : public ::testing::TestWithParam<TKeyCase> {};

TEST_P(ShowHostKeys, EndTheShowUnlessTheyAreAlt)
{
    const TKeyCase& c = GetParam();
    TRecordingSurface surface;
    QKeyEvent event(QEvent::KeyPress, c.Key, c.Modifiers);
    surface.KeyPressed(KeyPressOf(event));
    EXPECT_EQ(surface.Ended, c.Ends ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Table, ShowHostKeys,
                         ::testing::Values(TKeyCase{"AltAlone", Qt::Key_Alt, Qt::NoModifier, false},
                                           TKeyCase{"AltPressedWithItsModifier", Qt::Key_Alt, Qt::AltModifier, false},
                                           TKeyCase{"AltGr", Qt::Key_AltGr, Qt::NoModifier, false},
                                           TKeyCase{"AltHeldWithF4", Qt::Key_F4, Qt::AltModifier, false},
                                           TKeyCase{"AltHeldWithTab", Qt::Key_Tab, Qt::AltModifier, false},
                                           TKeyCase{"A", Qt::Key_A, Qt::NoModifier, true},
                                           TKeyCase{"ShiftHeldWithA", Qt::Key_A, Qt::ShiftModifier, true},
                                           TKeyCase{"ControlHeldWithC", Qt::Key_C, Qt::ControlModifier, true},
                                           TKeyCase{"Escape", Qt::Key_Escape, Qt::NoModifier, true},
                                           TKeyCase{"ShiftAlone", Qt::Key_Shift, Qt::ShiftModifier, true}),
                         [](const auto& row) { return std::string(row.param.Name); });

// A move from where the pointer was first seen, and whether it ends the show.
struct TMoveCase {
    int32_t Dx, Dy;
    bool Ends;
};
void PrintTo(const TMoveCase& c, std::ostream* out) { *out << c.Dx << "," << c.Dy; }

class ShowHostPointer : public ::testing::TestWithParam<TMoveCase> {};

TEST_P(ShowHostPointer, EndsTheShowBeyondFivePixels)
{
    const TMoveCase& c = GetParam();
    TRecordingSurface surface;
    surface.PointerAt(300, 200);
    ASSERT_EQ(surface.Ended, 0) << "the first position is where the pointer is, not a move";
    surface.PointerAt(300 + c.Dx, 200 + c.Dy);
    EXPECT_EQ(surface.Ended, c.Ends ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Table, ShowHostPointer,
                         ::testing::Values(TMoveCase{1, 0, false}, TMoveCase{5, 0, false}, TMoveCase{6, 0, true},
                                           TMoveCase{10, 0, true}, TMoveCase{0, 1, false}, TMoveCase{0, 5, false},
                                           TMoveCase{0, 6, true}, TMoveCase{0, 10, true}, TMoveCase{-5, -5, false},
                                           TMoveCase{-6, 0, true}, TMoveCase{0, -6, true}),
                         [](const auto& row) {
                             auto name = [](int32_t d) { return (d < 0 ? "Minus" : "") + std::to_string(std::abs(d)); };
                             return "X" + name(row.param.Dx) + "Y" + name(row.param.Dy);
                         });

TEST(ShowHostPointerRule, MeasuresFromWhereThePointerWasFirstSeen)
{
    // Steps of 3 pixels: none is a move of more than 5 from the last one,
    // the third is from the first position.
    TRecordingSurface surface;
    surface.PointerAt(50, 50);
    surface.PointerAt(53, 50);
    surface.PointerAt(55, 50);
    EXPECT_EQ(surface.Ended, 0);
    surface.PointerAt(56, 50);
    EXPECT_EQ(surface.Ended, 1);
}

// Where the surface knew the pointer's place at the start, the first
// position reported is already a move: a jump there ends the show, a small
// one does not.
TEST(ShowHostPointerRule, MeasuresTheFirstPositionFromTheStartingPlace)
{
    for (auto [x, y, ends] : {std::tuple{505, 50, true}, std::tuple{5, 55, false}, std::tuple{0, 56, true}}) {
        TRecordingSurface surface;
        surface.PointerStartsAt(5, 50);
        surface.PointerAt(x, y);
        EXPECT_EQ(surface.Ended, ends ? 1 : 0) << x << "," << y;
    }
}

// A present asked for, and what must reach the 40 x 30 surface (nothing
// when Reaches is false).
struct TPresentCase {
    const char* Name;
    TRect Asked;
    bool Reaches;
    TRect Expected;
};
void PrintTo(const TPresentCase& c, std::ostream* out) { *out << c.Name; }

class ShowHostPresent : public ::testing::TestWithParam<TPresentCase> {};

TEST_P(ShowHostPresent, ReachesTheSurfaceCutToTheFrame)
{
    const TPresentCase& c = GetParam();
    TRecordingSurface surface;
    TBitmap frame(40, 30, TPixelFormat::pf32bit);
    surface.Present(frame, c.Asked);
    if (!c.Reaches) {
        EXPECT_TRUE(surface.Presented.empty());
        return;
    }
    ASSERT_EQ(surface.Presented.size(), 1u);
    EXPECT_EQ(surface.Presented[0], c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ShowHostPresent,
                         ::testing::Values(TPresentCase{"Inside", {5, 6, 20, 25}, true, {5, 6, 20, 25}},
                                           TPresentCase{"WholeFrame", {0, 0, 40, 30}, true, {0, 0, 40, 30}},
                                           TPresentCase{"BeyondEveryEdge", {-5, -7, 52, 31}, true, {0, 0, 40, 30}},
                                           TPresentCase{"OverTheRightEdge", {30, 10, 60, 20}, true, {30, 10, 40, 20}},
                                           TPresentCase{"OverTheTopEdge", {10, -4, 20, 3}, true, {10, 0, 20, 3}},
                                           TPresentCase{"Empty", {10, 10, 10, 20}, false, {}},
                                           TPresentCase{"Inverted", {20, 10, 10, 20}, false, {}},
                                           TPresentCase{"RightOfTheFrame", {40, 0, 50, 30}, false, {}},
                                           TPresentCase{"BelowTheFrame", {0, 35, 40, 50}, false, {}}),
                         [](const auto& row) { return std::string(row.param.Name); });

// The start: the first picture painted into the frame and on the surface
// before the event loop runs again, all of it; the fatal end as asked.
class ShowHostStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::TTestAlbum album;
        album.Photos = {test::EncodeJpeg({.Width = 40, .Height = 30}, 200, 40, 90),
                        test::EncodeJpeg({.Width = 40, .Height = 30}, 10, 220, 30)};
        album.Effects = {1};
        test::WriteAlbumFile(FAlbum, {'E', 'L', 'F'}, album);
        FSettings.PhotoDelay = 1000; // no slide change while the test runs
        FSettings.PlaySound = false;
    }
    test::TTempFolder FFolder{"lumenfold-host"};
    std::string FAlbum = FFolder.File("album");
    TShowSettings FSettings;
};

TEST_F(ShowHostStart, PutsTheFirstPictureOnTheSurfaceAtOnceUntilTheEnd)
{
    TRecordingSurface surface;
    ASSERT_TRUE(surface.MakeShow(FAlbum, FSettings, TShowMusic::Silent));
    EXPECT_TRUE(surface.Show()->OnCannotGoOn) << "a show that is the program ends it when memory runs out";
    surface.StartShow();
    TRect shown;
    for (const TRect& r : surface.Presented)
        shown = Bounds(shown, r);
    EXPECT_EQ(shown, (TRect{0, 0, 40, 30}));
    {
        TBitmap photo;
        surface.Show()->Browser().AssignPhotoTo(&photo);
        TBitmap& frame = surface.Show()->Frame();
        TCanvasLock lock(frame.Canvas());
        ASSERT_EQ(photo.Width(), 40);
        ASSERT_EQ(photo.Height(), 30);
        for (int32_t y = 0; y < 30; y += 3)
            for (int32_t x = 0; x < 40; x += 3)
                ASSERT_EQ(frame.Pixel(x, y), photo.Pixel(x, y)) << x << "," << y;
    }

    EXPECT_FALSE(surface.Closing());
    surface.EndShow();
    EXPECT_TRUE(surface.Show()->Ending());
    EXPECT_TRUE(surface.Closing());
    EXPECT_EQ(surface.Ended, 1);
}

TEST_F(ShowHostStart, AShowInsideAnotherProgramLeavesMemoryThatRunsOutToItsPacing)
{
    TRecordingSurface surface(TFatalEnd::Pacing);
    ASSERT_TRUE(surface.MakeShow(FAlbum, FSettings, TShowMusic::Silent));
    EXPECT_FALSE(surface.Show()->OnCannotGoOn);
}

} // namespace
} // namespace lf
