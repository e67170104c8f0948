// SPDX-License-Identifier: GPL-3.0-or-later
// The thumbnail cache as the freedesktop standard keeps it, and as a
// hostile one is met; thumbnails turned upright; photos cut short refused.
#include "maker/document/Thumbnailer.h"
#include "tests/maker/MakerFixture.h"
#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace lf;
using namespace lf::maker;
using namespace lf::test;

namespace {

// Runs MakeThumbnail on real files and checks both the image it returns and what it leaves on
// disk. The fixture puts a JPEG in a temporary folder and points XDG_CACHE_HOME inside it, so the
// cache starts empty. To tell a cache hit from a fresh thumbnail, a test plants a 10x10 entry at
// the photo's cache path: that size coming back means the entry was used, 256 px means the photo
// was read again. Undecodable files are checked by their reason and the mark kept for them. The
// queue test needs no files: it plays short scripts of puts and promotions and compares the order
// taken.
mode_t ModeOf(const QString& path)
{
    // Zeroed because the result of stat is not checked: a missing file then gives mode 0, which
    // fails every comparison here.
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

class Thumbnails : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(WriteJpeg(Photo.toStdString(), 600, 400)); }
    QImage Make(const QString& path, bool trustForeign = true)
    {
        TThumbnail made = MakeThumbnail({path.toStdString()}, trustForeign);
        EXPECT_TRUE(made.Problem.isEmpty()) << made.Problem.toStdString();
        return made.Image;
    }
    // A cached thumbnail that MakeThumbnail could not have made: all
    // magenta, Side pixels square; Ours: with the mark of an entry we wrote.
    void Plant(const QString& uri, qint64 mtime, bool ours = false, int side = 10)
    {
        QImage fake(side, side, QImage::Format_RGB32);
        fake.fill(Qt::magenta);
        fake.setText("Thumb::URI", uri);
        fake.setText("Thumb::MTime", QString::number(mtime));
        if (ours)
            fake.setText("X-Lumenfold-Checked", "1");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(CachedThumbnailPath(Photo)).path()));
        ASSERT_TRUE(fake.save(CachedThumbnailPath(Photo), "PNG"));
    }
    static bool IsPlanted(const QImage& image) { return image.pixel(0, 0) == QColor(Qt::magenta).rgb(); }

    // Must stay declared first: Cache and Photo are built from it, and it is destroyed after them.
    TTempFolder Folder{"lumenfold-maker-test"};
    TScopedEnv Cache{"XDG_CACHE_HOME", Folder.File("cache")};
    QString Photo = QString::fromStdString(Folder.File("photo one.jpg"));
    // Read from disk at each call, so it follows a change of the file's time.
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

    // A current entry of ours is used as it is; another program's is shown
    // but not taken as a check of the photo: made again, it becomes ours.
    Plant(uri, MTime(), true);
    TThumbnail ours = MakeThumbnail({Photo.toStdString()});
    EXPECT_TRUE(IsPlanted(ours.Image));
    EXPECT_TRUE(ours.Checked);
    Plant(uri, MTime(), false);
    TThumbnail foreign = MakeThumbnail({Photo.toStdString()});
    EXPECT_TRUE(IsPlanted(foreign.Image));
    EXPECT_FALSE(foreign.Checked);
    EXPECT_FALSE(IsPlanted(Make(Photo, false)));
    EXPECT_EQ(QImage(cached, "PNG").text("X-Lumenfold-Checked"), "1");
    EXPECT_EQ(MakeThumbnail({Photo.toStdString()}).PhotoSize, QSize(600, 400)) << "kept in the entry";
}

// The cache is not trusted: an entry larger than its size class (or a file
// larger than an entry can be, or not a file) is passed over and made again.
TEST_F(Thumbnails, ACraftedEntryIsMadeAgain)
{
    struct TCase {
        const char* What;
        std::function<void()> Plant;
    };
    const QString entry = CachedThumbnailPath(Photo);
    const TCase cases[] = {
        {"5600 x 5600 pixels", [&] { Plant(FileUri(Photo), MTime(), true, 5600); }},
        {"257 pixels high", [&] { Plant(FileUri(Photo), MTime(), true, 257); }},
        {"a file of 2 MB",
         [&] {
             Plant(FileUri(Photo), MTime(), true);
             QFile file(entry);
             ASSERT_TRUE(file.open(QIODevice::Append));
             file.write(QByteArray(2 << 20, 'x')); // after the PNG's end: a reader would not mind
         }},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(entry).constData(), 0600), 0); }},
        {"a link to a current entry elsewhere",
         [&] {
             Plant(FileUri(Photo), MTime(), true);
             ASSERT_TRUE(QFile::rename(entry, QString::fromStdString(Folder.File("elsewhere.png"))));
             ASSERT_TRUE(QFile::link(QString::fromStdString(Folder.File("elsewhere.png")), entry));
         }},
    };
    for (const TCase& c : cases) {
        QFile::remove(entry);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(entry).path()));
        c.Plant();
        QImage made = Make(Photo);
        EXPECT_FALSE(IsPlanted(made)) << c.What;
        EXPECT_EQ(made.width(), 256) << c.What;
        EXPECT_TRUE(QFileInfo(entry).isFile() && !QFileInfo(entry).isSymLink())
            << c.What << ": an entry of ours in its place";
        EXPECT_FALSE(IsPlanted(QImage(entry, "PNG"))) << c.What;
    }
}

// A link among the cache's folders leads out of it: nothing is written
// through it and nothing it leads to is chmod-ed; the thumbnail is still made.
TEST_F(Thumbnails, LinksOutOfTheCacheAreNotFollowed)
{
    const QString root = QString::fromStdString(Folder.File("cache")) + "/thumbnails";
    const QString outside = QString::fromStdString(Folder.File("outside"));
    QString broken = QString::fromStdString(Folder.File("broken.jpg"));
    WriteBytes(broken.toStdString(), {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 2, 3});
    for (const char* linked : {"large", "fail", "fail/lumenfold-maker"}) {
        QDir(root).removeRecursively();
        QDir(outside).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(outside));
        ASSERT_EQ(::chmod(QFile::encodeName(outside).constData(), 0755), 0);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(root + "/" + linked).path()));
        ASSERT_TRUE(QFile::link(outside, root + "/" + linked));
        EXPECT_FALSE(Make(Photo).isNull()) << linked;
        EXPECT_FALSE(MakeThumbnail({broken.toStdString()}).Problem.isEmpty()) << linked;
        EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList())
            << linked;
        EXPECT_EQ(ModeOf(outside), 0755u) << linked;
    }
}

// Without HOME the cache is in the home the password database gives, as
// the settings file's folder is; never /.cache.
TEST_F(Thumbnails, WithoutHomeTheCacheIsInThePasswordDatabasesHome)
{
    TScopedEnv noCache("XDG_CACHE_HOME", std::nullopt), noHome("HOME", std::nullopt);
    const passwd* user = ::getpwuid(::geteuid());
    ASSERT_TRUE(user && user->pw_dir);
    EXPECT_EQ(ThumbnailRoot(), QString::fromLocal8Bit(user->pw_dir) + "/.cache/thumbnails");
    noHome.Set("/home/someone");
    EXPECT_EQ(ThumbnailRoot(), "/home/someone/.cache/thumbnails");
    noCache.Set("relative/cache");
    EXPECT_EQ(ThumbnailRoot(), "/home/someone/.cache/thumbnails") << "a relative XDG_CACHE_HOME is not one";
}

// A JPEG cut short decodes partly, and the show refuses it: so does the
// thumbnail, even when a file manager cached one of it.
TEST_F(Thumbnails, APhotoCutShortHasNone)
{
    QFile photo(Photo);
    ASSERT_TRUE(photo.open(QIODevice::ReadWrite));
    ASSERT_TRUE(photo.resize(photo.size() * 2 / 3));
    photo.close();
    Plant(FileUri(Photo), MTime(), false);
    TThumbnail shown = MakeThumbnail({Photo.toStdString()});
    EXPECT_TRUE(IsPlanted(shown.Image));
    EXPECT_FALSE(shown.Checked);
    TThumbnail checked = MakeThumbnail({Photo.toStdString()}, false);
    EXPECT_TRUE(checked.Image.isNull());
    EXPECT_TRUE(checked.Problem.contains("Premature end")) << checked.Problem.toStdString();
    EXPECT_EQ(MakeThumbnail({Photo.toStdString()}).Problem, checked.Problem) << "remembered as failed";
}

// An entry for another version of the file, or for another file, is made anew.
TEST_F(Thumbnails, AStaleOrForeignEntryIsMadeAnew)
{
    struct TCase {
        const char* What;
        QString Uri;
        qint64 MTime;
    };
    // The first two cases spoil one tag each, so neither a matching URI nor a matching time is
    // enough alone.
    for (const TCase& c : {TCase{"older file", FileUri(Photo), MTime() - 100},
                           TCase{"other file", FileUri(Photo) + "x", MTime()}, TCase{"no tags", QString(), 0}}) {
        Plant(c.Uri, c.MTime);
        QImage image = Make(Photo);
        EXPECT_FALSE(IsPlanted(image)) << c.What;
        EXPECT_EQ(image.width(), 256) << c.What;
        // Read from disk: the new thumbnail must also replace the planted one, or a time of
        // MTime() - 100 or 0 would still stand there.
        EXPECT_EQ(QImage(CachedThumbnailPath(Photo), "PNG").text("Thumb::MTime"), QString::number(MTime())) << c.What;
    }
    // The file changes after it was cached.
    Make(Photo);
    // Moving the time by 50 s shows up in whole seconds without any waiting.
    struct utimbuf times {
        time_t(MTime() + 50), time_t(MTime() + 50)
    };
    ::utime(QFile::encodeName(Photo).constData(), &times);
    // MTime() now gives the new time: a photo cached at T now has T + 50, and the planted entry
    // holds T.
    Plant(FileUri(Photo), MTime() - 50);
    EXPECT_FALSE(IsPlanted(Make(Photo)));
}

TEST_F(Thumbnails, ComeUprightByTheirExifOrientation)
{
    for (int orientation : {1, 3, 6, 8}) {
        QString path = QString::fromStdString(Folder.File("o" + std::to_string(orientation) + ".jpg"));
        ASSERT_TRUE(WriteJpeg(path.toStdString(), 400, 200, orientation)) << "exiftool";
        QImage image = Make(path);
        // Exif orientations 5 to 8 swap the sides: 400x200 as stored shows as 200x400, which
        // scales to 128x256.
        bool sideways = orientation >= 5;
        EXPECT_EQ(image.size(), sideways ? QSize(128, 256) : QSize(256, 128)) << orientation;
        // The stored left half is red: where it shows tells the turn.
        QPoint red = orientation == 1   ? QPoint(10, 64)
                     : orientation == 3 ? QPoint(246, 64)
                     : orientation == 6 ? QPoint(64, 10)
                                        : QPoint(64, 246);
        // Orientation 6 turns the stored picture clockwise, so its left half ends on top, where
        // (64, 10) lies. The loose limits allow for JPEG loss.
        EXPECT_GT(qRed(image.pixel(red)), 150) << orientation;
        EXPECT_LT(qBlue(image.pixel(red)), 100) << orientation;
    }
}

TEST_F(Thumbnails, ABrokenFileGivesItsReasonAndIsRememberedAsFailed)
{
    QString broken = QString::fromStdString(Folder.File("broken.jpg"));
    WriteBytes(broken.toStdString(), {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 2, 3});
    QString problem = MakeThumbnail({broken.toStdString()}).Problem;
    EXPECT_FALSE(problem.isEmpty());
    QDir fail(QString::fromStdString(Folder.File("cache")) + "/thumbnails/fail/lumenfold-maker");
    ASSERT_EQ(fail.entryList(QDir::Files).size(), 1);
    QImage mark(fail.filePath(fail.entryList(QDir::Files).front()), "PNG");
    EXPECT_EQ(mark.text("Thumb::URI"), FileUri(broken));
    TThumbnail again = MakeThumbnail({broken.toStdString()});
    EXPECT_TRUE(again.Image.isNull());
    EXPECT_EQ(again.Problem, problem);

    QString text = QString::fromStdString(Folder.File("notes.jpg"));
    WriteBytes(text.toStdString(), {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'});
    problem = MakeThumbnail({text.toStdString()}).Problem;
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
    // Traced for "na nb nc pb uz": abc, then b moves up to give bac, then z goes in front: zbac.
    // In "na pz" z is not waiting, so Promote returns false and adds nothing.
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
