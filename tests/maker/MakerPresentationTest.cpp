// SPDX-License-Identifier: GPL-3.0-or-later
// What the maker shows of the presentation it will save: the place under
// each photo that has one (and the user may clear it), the frame joining
// a portrait pair; and the saved album stores exactly that.
#include "maker/document/AlbumDocument.h"
#include "maker/ui/PhotoDelegate.h"
#include "tests/maker/MakerFixture.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/ScopedEnv.h"
#include "albumkit/Photo.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QPainter>
#include <QSignalSpy>

using namespace lf;
using namespace lf::maker;
using namespace lf::test;

namespace {

// Drives a whole document rather than a bare list: a test writes small JPEGs into a temporary
// folder, tags some of them, adds them to the document's list, then switches captions and pairs on
// through the options. Places and pairs are worked out afterwards, so a test pumps or settles the
// event loop before it reads a role, paints a cell or saves.
class MakerPresentation : public ::testing::Test {
protected:
    static void SetUpTestSuite() { pack::StartImageLibrary("maker_tests"); }
    // exiftool writes the position and the date, as a phone does.
    bool Tag(const char* name, const QStringList& tags)
    {
        QProcess tool;
        // + binds tighter than <<, so the arguments run options, tags, then the file.
        // -overwrite_original keeps exiftool from leaving a backup copy beside the photo.
        tool.start("exiftool", QStringList{"-q", "-overwrite_original"} + tags << Path(name));
        return tool.waitForFinished(30000) && tool.exitCode() == 0;
    }
    QString Path(const char* name) const { return QString::fromStdString(Folder.File(name)); }
    // One value per row in row order, so a single comparison checks the role on the whole list.
    std::vector<QVariant> Column(int role)
    {
        std::vector<QVariant> values;
        for (int row = 0; row < List().rowCount(); ++row)
            values.push_back(List().data(List().index(row), role));
        return values;
    }
    TPhotoList& List() { return Document.Photos(); }
    // Until the facts of every photo are in and posted to the list.
    void Settle()
    {
        // The order matters: the wait lets the results be posted, and processing events then
        // delivers them. The other way round they would still sit in the queue when the test reads
        // the list.
        List().WaitForFacts();
        QCoreApplication::processEvents();
    }

    // Declaration order counts: Cache takes its path from Folder, and Document comes last so that
    // it is built with both variables set and destroyed before they and the folder go.
    TTempFolder Folder{"lumenfold-maker-test"};
    TScopedEnv Cache{"XDG_CACHE_HOME", Folder.File("cache")};
    TScopedEnv Player{"LUMENFOLD_PLAYER", std::string(BUILT_PLAYER)};
    TAlbumDocument Document;
};

TEST_F(MakerPresentation, TheGridShowsThePlacesAndPairsTheAlbumWillStore)
{
    ASSERT_TRUE(WriteJpeg(Folder.File("lisbon.jpg"), 32, 48));
    ASSERT_TRUE(Tag("lisbon.jpg", {"-GPSLatitude=38.7167", "-GPSLatitudeRef=N", "-GPSLongitude=9.1333",
                                   "-GPSLongitudeRef=W", "-DateTimeOriginal=2024:05:06 10:00:00"}));
    ASSERT_TRUE(WriteJpeg(Folder.File("porto.jpg"), 32, 48));
    ASSERT_TRUE(Tag("porto.jpg", {"-GPSLatitude=41.1496", "-GPSLatitudeRef=N", "-GPSLongitude=8.611",
                                  "-GPSLongitudeRef=W", "-DateTimeOriginal=2024:05:06 18:00:00"}));
    ASSERT_TRUE(WriteJpeg(Folder.File("wide.jpg"), 48, 32));
    // Stored 48x32, but EXIF orientation 6 is a quarter turn, so it shows as 32x48. Pairing has to
    // go by the upright shape.
    ASSERT_TRUE(WriteJpeg(Folder.File("turned.jpg"), 48, 32, 6)); // a portrait once upright
    ASSERT_TRUE(WriteJpeg(Folder.File("lone.jpg"), 32, 48));
    List().AddPaths({Path("lisbon.jpg"), Path("porto.jpg"), Path("wide.jpg"), Path("turned.jpg"), Path("lone.jpg")},
                    false);
    Settle();
    const std::vector<QVariant> none(5, QString()), alone(5, int(TPhotoList::Alone));
    EXPECT_EQ(Column(TPhotoList::PlaceRole), none) << "no place caption, no places";
    EXPECT_EQ(Column(TPhotoList::PairRole), alone) << "no pairs asked for";

    TMakerOptions o = Document.Options();
    o.Caption = TCaptionKind::DatePlace;
    o.Pairs = true;
    Document.SetOptions(o);
    // Row 1 is a row that will get a place; rows 2 to 4 carry no position, so waiting on one of
    // those would run into the timeout.
    ASSERT_TRUE(PumpUntil([&] { return !List().data(List().index(1), TPhotoList::PlaceRole).toString().isEmpty(); },
                          std::chrono::seconds(30)));
    Settle();
    EXPECT_EQ(Column(TPhotoList::PlaceRole),
              (std::vector<QVariant>{"Lisbon, Portugal", "Porto, Portugal", QString(), QString(), QString()}));
    // Rows 0 and 1 are neighbouring portraits, row 2 is landscape and stays alone, and rows 3 and
    // 4 pair after it.
    EXPECT_EQ(Column(TPhotoList::PairRole),
              (std::vector<QVariant>{int(TPhotoList::PairFirst), int(TPhotoList::PairSecond), int(TPhotoList::Alone),
                                     int(TPhotoList::PairFirst), int(TPhotoList::PairSecond)}));

    // Clearing a place is an edit like any other.
    List().ClearPlace({1, 2});
    EXPECT_EQ(List().data(List().index(1), TPhotoList::PlaceRole).toString(), "");
    // The count is of the rows handed in: row 2 had no place to clear, yet it is counted.
    EXPECT_EQ(Document.Undo().undoText(), "Clear 2 places");
    Document.Undo().undo();
    EXPECT_EQ(List().data(List().index(1), TPhotoList::PlaceRole).toString(), "Porto, Portugal");
    // Redone so that the album saved below holds the cleared place.
    Document.Undo().redo();

    // A photo left out pairs with no other: the pairs close up over it.
    List().Remove({2});
    Settle();
    EXPECT_EQ(Column(TPhotoList::PairRole),
              (std::vector<QVariant>{int(TPhotoList::PairFirst), int(TPhotoList::PairSecond),
                                     int(TPhotoList::PairFirst), int(TPhotoList::PairSecond)}));

    // The spy is attached before the save starts, so that no finish can slip by unrecorded.
    QSignalSpy finished(&Document, &TAlbumDocument::SaveFinished);
    ASSERT_TRUE(Document.SaveTo(Path("album.scr")));
    ASSERT_TRUE(finished.wait(60000));
    ASSERT_EQ(finished.front().at(2).toString(), "");
    const QJsonObject album = InspectAlbum(Path("album.scr"));
    EXPECT_EQ(album["Caption"].toString(), "date+place");
    // A photo without a place keeps an empty entry, so the positions in the array still match the
    // photos.
    EXPECT_EQ(album["Places"].toArray(), (QJsonArray{"Lisbon, Portugal", "", "", ""})) << "the cleared place left out";
    // Each number is the row of a pair's first photo: 0 stands for rows 0 and 1, 2 for rows 2 and
    // 3.
    EXPECT_EQ(album["Pairs"].toArray(), (QJsonArray{0, 2}));

    // Opened again, the album's choices and places come back.
    ASSERT_TRUE(Document.Open(Path("album.scr")));
    EXPECT_TRUE(Document.Options().Pairs);
    Settle();
    EXPECT_EQ(List().data(List().index(0), TPhotoList::PlaceRole).toString(), "Lisbon, Portugal");
    EXPECT_EQ(List().data(List().index(2), TPhotoList::PairRole).toInt(), int(TPhotoList::PairFirst))
        << "stored photos pair by their stored sizes";
}

// The delegate draws the place under the name, and the pair's frame on the
// side of the partner, reaching the cell's edge.
TEST_F(MakerPresentation, TheCellsShowThePlaceAndThePair)
{
    ASSERT_TRUE(WriteJpeg(Folder.File("a.jpg"), 32, 48));
    ASSERT_TRUE(
        Tag("a.jpg", {"-GPSLatitude=38.7167", "-GPSLatitudeRef=N", "-GPSLongitude=9.1333", "-GPSLongitudeRef=W"}));
    ASSERT_TRUE(WriteJpeg(Folder.File("b.jpg"), 32, 48));
    List().AddPaths({Path("a.jpg"), Path("b.jpg")}, false);
    TPhotoDelegate delegate(List());
    QStyleOptionViewItem option;
    option.palette = QApplication::palette();
    option.fontMetrics = QFontMetrics(QApplication::font());
    // Measured before place captions are switched on, as the baseline for the taller cell below.
    const QSize plain = delegate.sizeHint(option, {});
    TMakerOptions o = Document.Options();
    o.Caption = TCaptionKind::Place;
    o.Pairs = true;
    Document.SetOptions(o);
    ASSERT_TRUE(PumpUntil([&] { return List().data(List().index(1), TPhotoList::PairRole).toInt() != 0; },
                          std::chrono::seconds(30)));
    Settle();
    option.rect = QRect(QPoint(0, 0), delegate.sizeHint(option, {}));
    EXPECT_EQ(option.rect.height(), plain.height() + option.fontMetrics.height()) << "a line for the place";

    QImage cell(option.rect.size(), QImage::Format_RGB32);
    auto paint = [&](int row) {
        // Wipes the row painted before, so that one row's frame cannot pass for the other's.
        cell.fill(Qt::white);
        QPainter painter(&cell);
        delegate.paint(&painter, option, List().index(row));
    };
    auto blue = [&](int x, int y) {
        const QColor c(cell.pixel(x, y));
        // The bound on red rules out the white background, whose blue is high as well.
        return c.blue() > 180 && c.red() < 90;
    };
    const int top = 5; // the box's top edge, where the frame's line runs
    paint(0);
    EXPECT_TRUE(blue(cell.width() - 1, top)) << "the first's frame runs to its right edge";
    EXPECT_FALSE(blue(0, top));
    // Halfway down the second text line: with a font height of 16 this is 6 + 16 + 8 = 30 pixels
    // below the thumbnail's size.
    const int placeLine = ShownThumbnailSize + 6 + option.fontMetrics.height() + option.fontMetrics.height() / 2;
    bool written = false;
    // Scans the full width for one dark pixel, since where the letters fall depends on the font.
    for (int x = 0; x < cell.width(); ++x)
        written |= QColor(cell.pixel(x, placeLine)).lightness() < 200;
    EXPECT_TRUE(written) << "the place under the name";
    paint(1);
    EXPECT_TRUE(blue(0, top)) << "the second's frame runs to its left edge";
    EXPECT_FALSE(blue(cell.width() - 1, top));
}

} // namespace
