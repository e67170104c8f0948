// SPDX-License-Identifier: GPL-3.0-or-later
#include "show/Caption.h"
#include "platform/raster/Bitmap.h"
#include "album/PhotoFit.h"
#include "tests/support/TestPicture.h"

#include <gtest/gtest.h>

#include <thread>

using namespace lf;

namespace {

struct TTextCase {
    TCaptionKind Kind;
    std::string Stored;
    QLocale Locale;
    QString Want;
    // Last and defaulted, so that rows without a place can leave it out.
    std::string Place = {};
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TTextCase; without it a failing row would be printed as raw bytes.
void PrintTo(const TTextCase& c, std::ostream* os)
{
    *os << int(c.Kind) << " \"" << c.Stored << "\" \"" << c.Place << "\" in " << c.Locale.name().toStdString();
}

// Empty because the row is all the state a case needs; TEST_P takes its suite name and parameter
// type from this class.
class CaptionTexts : public testing::TestWithParam<TTextCase> {};

TEST_P(CaptionTexts, FollowTheKindAndTheLocale)
{
    const auto& c = GetParam();
    // Both sides become UTF-8 strings so that a mismatch prints as readable text.
    EXPECT_EQ(CaptionText(c.Kind, c.Stored, c.Place, c.Locale).toStdString(), c.Want.toStdString());
}

// These write one day in three ways, and the sample date has day 1 and month 6, so a swapped order
// shows up as a wrong text.
const QLocale Us(QLocale::English, QLocale::UnitedStates), German(QLocale::German, QLocale::Germany),
    British(QLocale::English, QLocale::UnitedKingdom);

// A stored date that cannot be read, such as one with month 13, yields an empty text, not the raw
// string. DatePlace puts the dot between its parts when both exist; with one missing, the other
// stands alone without a separator.
INSTANTIATE_TEST_SUITE_P(
    Table, CaptionTexts,
    testing::Values(TTextCase{TCaptionKind::Date, "2019-06-01 12:34:56", Us, "6/1/19"},
                    TTextCase{TCaptionKind::Date, "2019-06-01 12:34:56", German, "01.06.19"},
                    TTextCase{TCaptionKind::Date, "2019-06-01 12:34:56", British, "01/06/2019"},
                    TTextCase{TCaptionKind::Date, "2019-06-01", Us, "6/1/19"},          // no time
                    TTextCase{TCaptionKind::Date, "2019:06:01 12:34:56", Us, "6/1/19"}, // EXIF's own way
                    TTextCase{TCaptionKind::Date, "0000-00-00 00:00:00", Us, ""},       // a clock never set
                    TTextCase{TCaptionKind::Date, "2019-13-01 00:00:00", Us, ""},
                    TTextCase{TCaptionKind::Date, "June 2019", Us, ""}, TTextCase{TCaptionKind::Date, "", Us, ""},
                    TTextCase{TCaptionKind::Name, "IMG_0042", Us, "IMG_0042"},
                    TTextCase{TCaptionKind::Text, "Grand-mère à Noël", German, QString::fromUtf8("Grand-mère à Noël")},
                    TTextCase{TCaptionKind::Text, "2019-06-01", German, "2019-06-01"}, // a text is never a date
                    TTextCase{TCaptionKind::None, "2019-06-01", Us, ""},
                    TTextCase{TCaptionKind::Date, "2019-06-01", Us, "6/1/19", "Porto, Portugal"}, // no place asked
                    TTextCase{TCaptionKind::Place, "", Us, "Lisbon, Portugal", "Lisbon, Portugal"},
                    TTextCase{TCaptionKind::Place, "", Us, "", ""},
                    TTextCase{TCaptionKind::DatePlace, "2019-06-01 12:34:56", German,
                              QString::fromUtf8("01.06.19 · Zürich, Switzerland"), "Zürich, Switzerland"},
                    TTextCase{TCaptionKind::DatePlace, "", Us, "Porto, Portugal", "Porto, Portugal"}, // no date
                    TTextCase{TCaptionKind::DatePlace, "0000-00-00 00:00:00", Us, "Porto, Portugal", "Porto, Portugal"},
                    TTextCase{TCaptionKind::DatePlace, "2019-06-01 12:34:56", Us, "6/1/19", ""})); // no place

TEST(CaptionSize, FollowsTheViewHeightWithALegibleFloor)
{
    // The larger views expect a fortieth of their height: 1080 / 40 = 27. For 112 that would be
    // 2.8, so the floor of 10 applies, as it does for a height of 0.
    EXPECT_EQ(CaptionPixelSize(1080), 27);
    EXPECT_EQ(CaptionPixelSize(2160), 54);
    EXPECT_EQ(CaptionPixelSize(720), 18);
    EXPECT_EQ(CaptionPixelSize(112), 10);
    EXPECT_EQ(CaptionPixelSize(0), 10);
}

// The photo's own size comes first, then the size of the view it is fitted into; the caption's
// place follows from both.
struct TDrawCase {
    int32_t PhotoWidth, PhotoHeight, ViewWidth, ViewHeight;
    QString Text;
    bool Drawn; // whether the photo is large enough to carry it
};

void PrintTo(const TDrawCase& c, std::ostream* os)
{
    *os << c.PhotoWidth << "x" << c.PhotoHeight << " in " << c.ViewWidth << "x" << c.ViewHeight << " \""
        << c.Text.toStdString() << "\"";
}

class CaptionDrawing : public testing::TestWithParam<TDrawCase> {};

// Light text with a dark outline, only in the bottom-right corner of the
// photo: never left of its middle, never above its lowest third (beside a
// narrow photo it may run on into the bars).
TEST_P(CaptionDrawing, StaysInTheCornerOfThePhoto)
{
    const auto& c = GetParam();
    TBitmap photo(c.PhotoWidth, c.PhotoHeight), before(c.ViewWidth, c.ViewHeight), after(c.ViewWidth, c.ViewHeight);
    test::Paint(photo, 5);
    // Both views get the same fitted photo and one of them gets the caption, so every pixel that
    // differs later was changed by DrawCaption.
    FitPhoto(photo, before);
    FitPhoto(photo, after);
    // The photo's place within the view, which both DrawCaption and the limits below work from.
    const TRect r = FitRect(c.PhotoWidth, c.PhotoHeight, c.ViewWidth, c.ViewHeight);
    DrawCaption(after, r, c.Text);

    int32_t changed = 0, light = 0, dark = 0;
    for (int32_t y = 0; y < c.ViewHeight; ++y)
        for (int32_t x = 0; x < c.ViewWidth; ++x) {
            uint32_t p = after.Pixel(x, y);
            // Skipping equal pixels keeps bright or dark parts of the photo itself out of the ink
            // counts.
            if (p == before.Pixel(x, y))
                continue;
            ++changed;
            // For a rectangle from 80 to 560 across and 0 to 360 down, a changed pixel needs x of
            // at least 320 and y from 240 to 359. The right side has no limit here because the
            // text may run past a narrow photo.
            ASSERT_GE(x, r.Left + r.Width() / 2) << "caption pixel left of the middle at " << x << "," << y;
            ASSERT_GE(y, r.Bottom - r.Height() / 3) << "caption pixel above the lowest third at " << x << "," << y;
            ASSERT_LT(y, r.Bottom) << x << "," << y;
            // Each comparison adds 1 or 0. Light needs all three channels above 200 and dark a
            // channel sum below 150; blended pixels between the two count as changed only.
            light += RedOf(p) > 200 && GreenOf(p) > 200 && BlueOf(p) > 200;
            dark += RedOf(p) + GreenOf(p) + BlueOf(p) < 150;
        }
    // A photo too small for its caption must stay untouched, not get a clipped text, and the ink
    // minimums below do not apply to it.
    if (!c.Drawn) {
        EXPECT_EQ(changed, 0);
        return;
    }
    // Enough ink for a few letters at the size the view asks for.
    const int32_t size = CaptionPixelSize(c.ViewHeight);
    // The minimum grows with the letters: a view 1080 high has size 27 and needs more than 54
    // light and 54 dark pixels, the 112 high preview more than 20 of each.
    EXPECT_GT(light, size * 2);
    EXPECT_GT(dark, size * 2);
}

// The 300x400 and 30x40 photos have the same proportions and the same view, yet only the larger is
// expected to carry a text. In the last row the smallest letter size, 10, already exceeds the
// view's height of 6.
INSTANTIATE_TEST_SUITE_P(
    Table, CaptionDrawing,
    testing::Values(TDrawCase{900, 1600, 1920, 1080, "6/1/19", true},
                    TDrawCase{1600, 900, 1920, 1080, "IMG_0042", true},
                    TDrawCase{640, 480, 640, 360, "A very long caption that would run across the whole photo", true},
                    TDrawCase{400, 300, 152, 112, "01.06.19", true},   // the preview
                    TDrawCase{300, 400, 152, 112, "1 Jun 2019", true}, // narrow: on into the bar
                    TDrawCase{30, 40, 152, 112, "01.06.19", false},    // a photo too small to carry it
                    TDrawCase{400, 300, 8, 6, "6/1/19", false}));

TEST(CaptionDrawingEdges, AnEmptyTextOrBitmapDrawsNothing)
{
    // The same second argument to Paint must give the same picture in both bitmaps, since the copy
    // serves as the untouched reference.
    TBitmap b(200, 150), copy(200, 150);
    test::Paint(b, 3);
    test::Paint(copy, 3);
    DrawCaption(b, {0, 0, 200, 150}, QString());
    for (int32_t y = 0; y < 150; ++y)
        for (int32_t x = 0; x < 200; ++x)
            ASSERT_EQ(b.Pixel(x, y), copy.Pixel(x, y));
    // The rectangle is deliberately larger than this bitmap, which has no pixels: the call must
    // return without drawing or giving it a size.
    TBitmap empty;
    DrawCaption(empty, {0, 0, 200, 150}, "6/1/19");
    EXPECT_TRUE(empty.Empty());
}

// Photos load on the show's pacing thread: the text drawn there is the
// text drawn on the main thread.
TEST(CaptionDrawingEdges, AWorkerThreadDrawsTheSame)
{
    TBitmap here(640, 360), there(640, 360);
    // The edges are left, top, right and bottom, so the photo is 320 wide with a bar of 160 on
    // either side.
    const TRect r{160, 0, 480, 360};
    DrawCaption(here, r, "6/1/19");
    // The join must come before the comparison: the thread writes to "there" through a reference,
    // and destroying a thread that is still joinable ends the program.
    std::thread([&] { DrawCaption(there, r, "6/1/19"); }).join();
    int32_t inked = 0;
    for (int32_t y = 0; y < 360; ++y)
        for (int32_t x = 0; x < 640; ++x) {
            ASSERT_EQ(there.Pixel(x, y), here.Pixel(x, y)) << x << "," << y;
            inked += here.Pixel(x, y) != 0;
        }
    // Two blank bitmaps would also be equal, so the comparison alone could pass with no text
    // drawn.
    EXPECT_GT(inked, 0);
}

} // namespace
