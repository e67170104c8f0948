// SPDX-License-Identifier: GPL-3.0-or-later
// The photo list: every edit undone and redone, drops of files and drags
// inside the grid, photos that cannot be used left out with their reason,
// and thumbnails asked for by the rows the grid paints, never by reading.
#include "maker/document/PhotoList.h"
#include "maker/document/Thumbnailer.h"
#include "maker/ui/PhotoDelegate.h"
#include "tests/maker/MakerFixture.h"
#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QTest>
#include <QUrl>

#include <functional>

using namespace lf;
using namespace lf::maker;
using namespace lf::test;

namespace {

class PhotoList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Neither in name order nor its reverse. c9 and c10 tell a numeric sort from a plain text
        // one, which would put c10 first.
        for (const char* name : {"c10.jpg", "a2.jpg", "b1.jpg", "c9.jpg"})
            ASSERT_TRUE(WriteJpeg(Folder.File(name), 32, 24));
    }
    QString Path(const char* name) const { return QString::fromStdString(Folder.File(name)); }
    std::string Names() const
    {
        std::string names;
        for (const auto& item : List.Items())
            names += (names.empty() ? "" : " ") +
                     QFileInfo(QString::fromStdString(item.Source.Path)).fileName().toStdString();
        return names;
    }

    TTempFolder Folder{"lumenfold-maker-test"};
    TScopedEnv Cache{"XDG_CACHE_HOME", Folder.File("cache")};
    TThumbnailer Thumbnailer;
    QUndoStack Undo;
    TPhotoList List{Thumbnailer, Undo};
};

// Each edit from the same start, then undone and redone.
TEST_F(PhotoList, EveryEditIsUndoneAndRedone)
{
    struct TCase {
        const char* What;
        std::function<void(TPhotoList&)> Edit;
        const char* After;
    };
    // Already in the list when it is added, so the first case also checks that a second copy of a
    // path is kept.
    const QString extra = Path("b1.jpg");
    // A move's target row counts in the list as it was before the move: row 0 moved to 3 lands
    // just before c9.jpg, the old row 3.
    const TCase cases[] = {
        {"add at a row", [&](TPhotoList& l) { l.AddPaths({extra}, false, 1); }, "c10.jpg b1.jpg a2.jpg b1.jpg c9.jpg"},
        {"remove",
         [](TPhotoList& l) {
             // Given from the bottom up: taking c9.jpg and c10.jpg away must leave a2.jpg and
             // b1.jpg, whatever the order of the rows.
             l.Remove({3, 0});
         },
         "a2.jpg b1.jpg"},
        {"move down", [](TPhotoList& l) { l.Move({0}, 3); }, "a2.jpg b1.jpg c10.jpg c9.jpg"},
        {"move two up",
         [](TPhotoList& l) {
             l.Move({2, 3}, 0);
         },
         "b1.jpg c9.jpg c10.jpg a2.jpg"},
        {"sort by name", [](TPhotoList& l) { l.Sort(TPhotoList::TSort::Name); }, "a2.jpg b1.jpg c9.jpg c10.jpg"},
    };
    for (const TCase& c : cases) {
        List.Reset({});
        List.AddPaths({Path("c10.jpg"), Path("a2.jpg"), Path("b1.jpg"), Path("c9.jpg")}, false);
        const std::string start = "c10.jpg a2.jpg b1.jpg c9.jpg";
        ASSERT_EQ(Names(), start);
        c.Edit(List);
        EXPECT_EQ(Names(), c.After) << c.What;
        List.Undo().undo();
        EXPECT_EQ(Names(), start) << c.What;
        List.Undo().redo();
        EXPECT_EQ(Names(), c.After) << c.What;
        // The first undo takes the edit back and the second the AddPaths, so the list is empty
        // only if each edit is exactly one step.
        List.Undo().undo();
        List.Undo().undo();
        EXPECT_EQ(Names(), "") << c.What << ": the add is undone too";
    }
}

// Sort by name reads the names as a person does: capitals or not, numbers
// by their value, whatever folder they are in.
TEST_F(PhotoList, SortByNameIgnoresCaseAndCountsNumbers)
{
    ASSERT_TRUE(QDir().mkpath(Path("A")));
    for (const char* name : {"IMG_10.JPG", "img_9.jpg", "A/Img_2.jpg", "beach.jpg", "Zoo.jpg"})
        ASSERT_TRUE(WriteJpeg(Folder.File(name), 16, 16));
    List.AddPaths({Path("Zoo.jpg"), Path("IMG_10.JPG"), Path("beach.jpg"), Path("img_9.jpg"), Path("A/Img_2.jpg")},
                  false);
    List.Sort(TPhotoList::TSort::Name);
    EXPECT_EQ(Names(), "beach.jpg Img_2.jpg img_9.jpg IMG_10.JPG Zoo.jpg");
}

// Rotating turns the chosen photos a quarter more each time, as one undo
// step; the grid's thumbnail turns with them.
TEST_F(PhotoList, RotatingTurnsThePhotosAndTheirThumbnails)
{
    List.AddPaths({Path("c10.jpg"), Path("a2.jpg")}, false);
    List.RequestAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return List.Thumbnailed(0) && List.Thumbnailed(1); }, 20000));
    const QSize upright = List.data(List.index(0), Qt::DecorationRole).value<QImage>().size();
    ASSERT_GT(upright.width(), upright.height());
    const QColor left =
        List.data(List.index(0), Qt::DecorationRole).value<QImage>().pixelColor(2, upright.height() / 2);
    List.Turn({0}, 1);
    EXPECT_EQ(List.Items()[0].Source.QuarterTurns, 1);
    EXPECT_EQ(List.Items()[1].Source.QuarterTurns, 0);
    QImage turned = List.data(List.index(0), Qt::DecorationRole).value<QImage>();
    EXPECT_EQ(turned.size(), upright.transposed());
    EXPECT_EQ(turned.pixelColor(turned.width() / 2, 2), left) << "the left edge is now on top";
    List.Turn({0, 1}, -1);
    EXPECT_EQ(List.Items()[0].Source.QuarterTurns, 0);
    EXPECT_EQ(List.Items()[1].Source.QuarterTurns, 3);
    EXPECT_EQ(List.Usable()[1].QuarterTurns, 3) << "what the album is saved with";
    EXPECT_EQ(List.Undo().undoText(), "Rotate 2 photos left");
    List.Undo().undo();
    List.Undo().undo();
    EXPECT_EQ(List.Items()[0].Source.QuarterTurns, 0);
    EXPECT_EQ(List.data(List.index(0), Qt::DecorationRole).value<QImage>().size(), upright);
}

TEST_F(PhotoList, SortByDateTakenFollowsTheFilesDates)
{
    // No EXIF dates: the modification times decide.
    const char* names[] = {"c10.jpg", "a2.jpg", "b1.jpg", "c9.jpg"};
    // Each file is 1000 seconds older than the one before: c10.jpg has 1600000000 and c9.jpg
    // 1599997000, so oldest first is the exact reverse of the order added.
    for (int i = 0; i < 4; ++i) {
        QFile file(Path(names[i]));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime::fromSecsSinceEpoch(1'600'000'000 - i * 1000), QFileDevice::FileModificationTime);
    }
    List.AddPaths({Path("c10.jpg"), Path("a2.jpg"), Path("b1.jpg"), Path("c9.jpg")}, false);
    // Taken before the sort, so that the wait below can tell when the sort's own step arrives.
    const int steps = List.Undo().count();
    List.Sort(TPhotoList::TSort::Date);
    // The dates are read off the GUI thread: the order comes later.
    EXPECT_EQ(Names(), "c10.jpg a2.jpg b1.jpg c9.jpg");
    EXPECT_TRUE(QTest::qWaitFor([&] { return List.Undo().count() > steps; }, 10000));
    EXPECT_EQ(Names(), "c9.jpg b1.jpg a2.jpg c10.jpg");
    EXPECT_EQ(List.Undo().count(), steps + 1) << "one undo step";
    List.Undo().undo();
    EXPECT_EQ(Names(), "c10.jpg a2.jpg b1.jpg c9.jpg");

    // A photo added while the dates are read is sorted in with the rest.
    QFile older(Path("z0.jpg"));
    ASSERT_TRUE(QFile::copy(Path("a2.jpg"), Path("z0.jpg")));
    ASSERT_TRUE(older.open(QIODevice::ReadWrite));
    older.setFileTime(QDateTime::fromSecsSinceEpoch(1'500'000'000), QFileDevice::FileModificationTime);
    List.Sort(TPhotoList::TSort::Date);
    // Added right after Sort with no wait in between. Its date is older than the others, so it
    // must end up first although it is added last.
    List.AddPaths({Path("z0.jpg")}, false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Names() == "z0.jpg c9.jpg b1.jpg a2.jpg c10.jpg"; }, 10000)) << Names();
}

TEST_F(PhotoList, FilesDropInAndRowsDragAround)
{
    ASSERT_TRUE(QDir().mkpath(Path("sub")));
    ASSERT_TRUE(WriteJpeg(Folder.File("sub/z.jpg"), 16, 16));
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(Path("a2.jpg")), QUrl::fromLocalFile(Path("sub"))});
    // Row -1 with no parent is how Qt reports a drop on the view itself and not between two rows.
    ASSERT_TRUE(List.canDropMimeData(&files, Qt::CopyAction, -1, 0, {}));
    EXPECT_TRUE(List.dropMimeData(&files, Qt::CopyAction, -1, 0, {}));
    EXPECT_EQ(Names(), "a2.jpg z.jpg");

    // The caller owns what mimeData returns. Row 1 is z.jpg, dropped below before row 0.
    std::unique_ptr<QMimeData> rows(List.mimeData({List.index(1)}));
    // A Qt view removes the dragged rows itself once a move drop reports success. The list has
    // already moved them, so a true here would lose photos.
    EXPECT_FALSE(List.dropMimeData(rows.get(), Qt::MoveAction, 0, 0, {})) << "the view must not remove the rows";
    EXPECT_EQ(Names(), "z.jpg a2.jpg");
    // One step for the dropped files and one for the drag.
    EXPECT_EQ(List.Undo().count(), 2);
}

TEST_F(PhotoList, UnusablePhotosAreMarkedAndLeftOut)
{
    WriteBytes(Folder.File("broken.jpg"), {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 2, 3, 4});
    WriteBytes(Folder.File("notes.txt"), {'n', 'o', 't', ' ', 'a', ' ', 'p', 'h', 'o', 't', 'o', '!'});
    WriteBytes(Folder.File("empty.jpg"), {});
    // A copy cut short: most of it decodes, as its thumbnail would show.
    std::vector<uint8_t> cut =
        EncodeJpeg({.Width = 320, .Height = 240}, [](int32_t y, uint8_t* rgb) { PhotoLikeRow(320, 240, y, rgb); });
    cut.resize(cut.size() * 9 / 10);
    WriteBytes(Folder.File("cut.jpg"), cut);
    List.AddPaths({Path("a2.jpg"), Path("broken.jpg"), Path("notes.txt"), Path("cut.jpg"), Path("empty.jpg")}, false);
    ASSERT_EQ(List.rowCount(), 5);
    EXPECT_NE(List.data(List.index(2), TPhotoList::ProblemRole).toString().indexOf("not a photo"), -1);
    EXPECT_EQ(List.data(List.index(4), TPhotoList::ProblemRole).toString(), "empty");
    // The broken and the cut JPEGs are found out when their thumbnails are made.
    List.RequestAll();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !List.data(List.index(1), TPhotoList::ProblemRole).toString().isEmpty() &&
                   !List.data(List.index(3), TPhotoList::ProblemRole).toString().isEmpty();
        },
        20000));
    EXPECT_NE(List.data(List.index(3), TPhotoList::ProblemRole).toString().indexOf("Premature end"), -1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !List.data(List.index(0), Qt::DecorationRole).isNull(); }, 20000));
    EXPECT_NE(List.data(List.index(1), Qt::ToolTipRole).toString().indexOf("Left out"), -1);
    ASSERT_EQ(List.Usable().size(), 1u);
    EXPECT_EQ(List.Usable()[0].Path, Folder.File("a2.jpg"));
    EXPECT_EQ(List.UsableBytes(), QFileInfo(Path("a2.jpg")).size());
}

// Memory follows the list: a removed photo's thumbnail is let go, and an
// undo that brings the photo back asks for it again.
TEST_F(PhotoList, ARemovedPhotosThumbnailIsLetGo)
{
    List.AddPaths({Path("c10.jpg"), Path("a2.jpg"), Path("b1.jpg")}, false);
    const auto all = [&] {
        for (int row = 0; row < List.rowCount(); ++row)
            if (!List.Thumbnailed(row))
                return false;
        return true;
    };
    ASSERT_TRUE(QTest::qWaitFor(all, 20000));
    List.Remove({0, 1, 2});
    List.Undo().undo();
    ASSERT_EQ(List.rowCount(), 3);
    for (int row = 0; row < 3; ++row)
        EXPECT_FALSE(List.Thumbnailed(row)) << row << ": kept while removed";
    EXPECT_TRUE(QTest::qWaitFor(all, 20000)) << "asked for again";
}

// Reading the model asks for nothing; painting a row without its thumbnail
// asks for that row's, and paints it once it is in.
TEST_F(PhotoList, ThePaintedRowsAskForTheirThumbnails)
{
    List.AddPaths({Path("c10.jpg"), Path("a2.jpg"), Path("b1.jpg")}, false);
    // The list asks for the rest of its thumbnails on its next turn of the
    // event loop; only the thumbnailer's own posts are let through here.
    auto settle = [&] {
        Thumbnailer.WaitForDone();
        QCoreApplication::sendPostedEvents(&Thumbnailer, QEvent::MetaCall);
    };
    for (int row = 0; row < List.rowCount(); ++row)
        for (int role : {int(Qt::DisplayRole), int(Qt::DecorationRole), int(Qt::ToolTipRole),
                         int(Qt::AccessibleTextRole), int(TPhotoList::ProblemRole)})
            List.data(List.index(row), role);
    settle();
    for (int row = 0; row < List.rowCount(); ++row)
        EXPECT_FALSE(List.Thumbnailed(row)) << row;

    TPhotoDelegate delegate(List);
    QStyleOptionViewItem option;
    option.palette = QApplication::palette();
    option.rect = QRect(QPoint(0, 0), delegate.sizeHint(option, {}));
    QImage cell(option.rect.size(), QImage::Format_RGB32);
    // Left in the box, where the photo's red half lands once it is drawn.
    const QPoint inPhoto(4 + ShownThumbnailSize / 4, 4 + ShownThumbnailSize / 2);
    auto paint = [&](int row) {
        cell.fill(Qt::white);
        QPainter painter(&cell);
        delegate.paint(&painter, option, List.index(row));
        return QColor(cell.pixel(inPhoto));
    };
    EXPECT_EQ(paint(1).rgb(), option.palette.mid().color().rgb()) << "a grey box until it comes";
    settle();
    EXPECT_FALSE(List.Thumbnailed(0));
    EXPECT_TRUE(List.Thumbnailed(1));
    EXPECT_FALSE(List.Thumbnailed(2));
    const QColor drawn = paint(1);
    EXPECT_GT(drawn.red(), 150) << drawn.name().toStdString();
    EXPECT_LT(drawn.blue(), 100) << drawn.name().toStdString();
}

} // namespace
