// SPDX-License-Identifier: GPL-3.0-or-later
// The thumbnail cache as the freedesktop standard keeps it, and thumbnails
// turned upright.
#include "maker/document/Thumbnailer.h"
#include "tests/maker/MakerFixture.h"
#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>
#include <utime.h>

using namespace lf;
using namespace lf::maker;
using namespace lf::test;

namespace {

mode_t ModeOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

class Thumbnails : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(WriteJpeg(Photo.toStdString(), 600, 400)); }
    QImage Make(const QString& path)
    {
        QString problem;
        QImage image = MakeThumbnail({path.toStdString()}, problem);
        EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        return image;
    }
    // A cached thumbnail that MakeThumbnail could not have made: all magenta.
    void Plant(const QString& uri, qint64 mtime)
    {
        QImage fake(10, 10, QImage::Format_RGB32);
        fake.fill(Qt::magenta);
        fake.setText("Thumb::URI", uri);
        fake.setText("Thumb::MTime", QString::number(mtime));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(CachedThumbnailPath(Photo)).path()));
        ASSERT_TRUE(fake.save(CachedThumbnailPath(Photo), "PNG"));
    }
    static bool IsPlanted(const QImage& image) { return image.size() == QSize(10, 10); }

    TTempFolder Folder{"lumenfold-maker-test"};
    TScopedEnv Cache{"XDG_CACHE_HOME", Folder.File("cache")};
    QString Photo = QString::fromStdString(Folder.File("photo one.jpg"));
    qint64 MTime() const { return QFileInfo(Photo).lastModified().toSecsSinceEpoch(); }
};

// On a screen of twice the density the grid's 160 points are 320 pixels:
// the thumbnail comes as large as asked, up to the cached 256, not at 160
// to be blown up.
TEST_F(Thumbnails, ComeAtTheSizeTheScreenAsks)
{
    TThumbnailer thumbnailer;
    QList<QImage> ready;
    QObject::connect(&thumbnailer, &TThumbnailer::Ready,
                     [&](const QString&, const QImage& image, const QString&) { ready.append(image); });
    const pack::TPhotoSource source{Photo.toStdString()};
    thumbnailer.Request("1", source, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.size() == 1; }, 20000));
    EXPECT_EQ(ready[0].width(), ShownThumbnailSize);
    thumbnailer.SetShownSize(2 * ShownThumbnailSize);
    thumbnailer.Request("2", source, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.size() == 2; }, 20000));
    EXPECT_EQ(ready[1].width(), ThumbnailSize);
    EXPECT_EQ(ready[1].height(), qRound(ThumbnailSize * 400 / 600.0));
}

TEST_F(Thumbnails, AreCachedPrivatelyUnderTheUrisMd5AndReadBack)
{
    QImage made = Make(Photo);
    ASSERT_FALSE(made.isNull());
    EXPECT_EQ(made.width(), 256) << "256 px on the long side";
    EXPECT_NEAR(made.height(), 171, 1);

    const QString uri = "file://" + QString::fromStdString(Folder.Path()) + "/photo%20one.jpg";
    EXPECT_EQ(FileUri(Photo), uri);
    const QString cached = CachedThumbnailPath(Photo);
    EXPECT_EQ(QFileInfo(cached).fileName(),
              QString::fromLatin1(QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex()) + ".png");
    EXPECT_EQ(QFileInfo(cached).path(), QString::fromStdString(Folder.File("cache")) + "/thumbnails/large");
    QImage stored(cached, "PNG");
    EXPECT_EQ(stored.text("Thumb::URI"), uri);
    EXPECT_EQ(stored.text("Thumb::MTime"), QString::number(MTime()));
    EXPECT_EQ(ModeOf(cached), 0600u);
    EXPECT_EQ(ModeOf(QFileInfo(cached).path()), 0700u);
    EXPECT_EQ(ModeOf(QString::fromStdString(Folder.File("cache")) + "/thumbnails"), 0700u);
    EXPECT_EQ(QDir(QFileInfo(cached).path()).entryList(QDir::Files).size(), 1) << "no temporary file left";

    // A current entry is used as it is, whoever wrote it.
    Plant(uri, MTime());
    EXPECT_TRUE(IsPlanted(Make(Photo)));
}

// An entry for another version of the file, or for another file, is made anew.
TEST_F(Thumbnails, AStaleOrForeignEntryIsMadeAnew)
{
    struct TCase {
        const char* What;
        QString Uri;
        qint64 MTime;
    };
    for (const TCase& c : {TCase{"older file", FileUri(Photo), MTime() - 100},
                           TCase{"other file", FileUri(Photo) + "x", MTime()}, TCase{"no tags", QString(), 0}}) {
        Plant(c.Uri, c.MTime);
        QImage image = Make(Photo);
        EXPECT_FALSE(IsPlanted(image)) << c.What;
        EXPECT_EQ(image.width(), 256) << c.What;
        EXPECT_EQ(QImage(CachedThumbnailPath(Photo), "PNG").text("Thumb::MTime"), QString::number(MTime())) << c.What;
    }
    // The file changes after it was cached.
    Make(Photo);
    struct utimbuf times {
        time_t(MTime() + 50), time_t(MTime() + 50)
    };
    ::utime(QFile::encodeName(Photo).constData(), &times);
    Plant(FileUri(Photo), MTime() - 50);
    EXPECT_FALSE(IsPlanted(Make(Photo)));
}

TEST_F(Thumbnails, ComeUprightByTheirExifOrientation)
{
    for (int orientation : {1, 3, 6, 8}) {
        QString path = QString::fromStdString(Folder.File("o" + std::to_string(orientation) + ".jpg"));
        ASSERT_TRUE(WriteJpeg(path.toStdString(), 400, 200, orientation)) << "exiftool";
        QImage image = Make(path);
        bool sideways = orientation >= 5;
        EXPECT_EQ(image.size(), sideways ? QSize(128, 256) : QSize(256, 128)) << orientation;
        // The stored left half is red: where it shows tells the turn.
        QPoint red = orientation == 1   ? QPoint(10, 64)
                     : orientation == 3 ? QPoint(246, 64)
                     : orientation == 6 ? QPoint(64, 10)
                                        : QPoint(64, 246);
        EXPECT_GT(qRed(image.pixel(red)), 150) << orientation;
        EXPECT_LT(qBlue(image.pixel(red)), 100) << orientation;
    }
}

TEST_F(Thumbnails, ABrokenFileGivesItsReasonAndIsRememberedAsFailed)
{
    QString broken = QString::fromStdString(Folder.File("broken.jpg"));
    WriteBytes(broken.toStdString(), {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 2, 3});
    QString problem;
    EXPECT_TRUE(MakeThumbnail({broken.toStdString()}, problem).isNull());
    EXPECT_FALSE(problem.isEmpty());
    QDir fail(QString::fromStdString(Folder.File("cache")) + "/thumbnails/fail/lumenfold-maker");
    ASSERT_EQ(fail.entryList(QDir::Files).size(), 1);
    QImage mark(fail.filePath(fail.entryList(QDir::Files).front()), "PNG");
    EXPECT_EQ(mark.text("Thumb::URI"), FileUri(broken));
    QString again;
    EXPECT_TRUE(MakeThumbnail({broken.toStdString()}, again).isNull());
    EXPECT_EQ(again, problem);

    QString text = QString::fromStdString(Folder.File("notes.jpg"));
    WriteBytes(text.toStdString(), {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'});
    EXPECT_TRUE(MakeThumbnail({text.toStdString()}, problem).isNull());
    EXPECT_NE(problem.indexOf("not a photo"), -1) << problem.toStdString();
}

// Rows on screen first: an urgent photo goes to the front, and one waiting
// already moves there when its row comes on screen.
TEST(ThumbnailQueue, UrgentPhotosAndPromotedOnesAreTakenFirst)
{
    struct TCase {
        const char* Steps; // n: put normal, u: put urgent, p: promote; each with its key's letter
        const char* Order; // the keys as taken
    };
    for (const TCase& c : {TCase{"na nb nc", "abc"}, TCase{"na nb uc", "cab"}, TCase{"na nb nc pc", "cab"},
                           TCase{"na nb nc pb uz", "zbac"}, TCase{"na pz", "a"}}) {
        TThumbnailQueue queue;
        for (const QString& step : QString::fromLatin1(c.Steps).split(' ')) {
            const QString key = step.mid(1);
            if (step[0] == 'p')
                EXPECT_EQ(queue.Promote(key), key != "z") << c.Steps;
            else
                queue.Put({key, {key.toStdString()}}, step[0] == 'u');
        }
        QString order;
        while (auto job = queue.Take()) {
            EXPECT_EQ(job->Source.Path, job->Key.toStdString());
            order += job->Key;
        }
        EXPECT_EQ(order.toStdString(), c.Order) << c.Steps;
    }
}

} // namespace
