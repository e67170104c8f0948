// SPDX-License-Identifier: GPL-3.0-or-later
// The album document without a window: what counts as a change not saved,
// the undo history's clean state across a save, and what a save leaves
// behind: the list read again from the new file when it read from the file
// just replaced, else kept as it was with its history.
#include "maker/document/AlbumDocument.h"
#include "maker/document/AlbumJob.h"
#include "maker/document/PreviewBuild.h"
#include "tests/maker/MakerFixture.h"
#include "tests/support/ScopedEnv.h"
#include "albumkit/Photo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace lf;
using namespace lf::maker;
using namespace lf::test;

namespace {

// How one save ended. The defaults stand for a save whose end never came: Error is then not empty,
// so a test that expects an empty Error fails instead of passing by accident.
struct TSaveEnd {
    bool Cancelled = false;
    QString Error = "did not end";
};

// The order of the members matters. Folder comes first because Cache takes a path inside it, and
// Document comes last so that it is built with both environment variables already set and
// destroyed before they are put back and the folder goes.
class AlbumDocument : public ::testing::Test {
protected:
    // Runs once, before the first fixture object and so before its Document member is constructed.
    static void SetUpTestSuite() { pack::StartImageLibrary("maker_tests"); }
    void SetUp() override
    {
        // All three are landscape, 48 x 32. The folder belongs to one fixture object, so a test
        // may overwrite or cut short these files without touching the next test.
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            ASSERT_TRUE(WriteJpeg(Folder.File(name), 48, 32));
        // A Standard MIDI File of one empty track: the album keeps it as it is.
        WriteBytes(Folder.File("tune.mid"), {'M',  'T', 'h', 'd', 0,   0, 0, 6, 0, 0, 0,    1,    1,
                                             0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0});
    }
    QString Path(const char* name) const { return QString::fromStdString(Folder.File(name)); }
    // Saves and runs the event loop until the save has ended. It folds three outcomes into one
    // TSaveEnd: refused at once, not ended in time, and ended with its own cancelled flag and
    // error text.
    static TSaveEnd Save(TAlbumDocument& document, const QString& path)
    {
        // Both spies must listen before SaveTo is called: a refusal is signalled during the call
        // itself, and a spy made afterwards would have missed its text.
        QSignalSpy finished(&document, &TAlbumDocument::SaveFinished), refused(&document, &TAlbumDocument::Error);
        TSaveEnd end;
        // A false return means no SaveFinished is waited for. The reason is the text of the last
        // Error signal, or "not started" if none was sent, so a refusal never looks like a
        // success.
        if (!document.SaveTo(path))
            return {false, refused.isEmpty() ? QString("not started") : refused.back().at(0).toString()};
        // QSignalSpy::wait counts signals that arrive while it runs, so this relies on
        // SaveFinished coming through the event loop and not from inside SaveTo.
        if (!finished.wait(60000))
            return end;
        EXPECT_EQ(finished.front().at(0).toString(), path);
        // The signal's arguments are the path, the cancelled flag and the error text, in that
        // order.
        return {finished.front().at(1).toBool(), finished.front().at(2).toString()};
    }

    TTempFolder Folder{"lumenfold-maker-test"};
    TScopedEnv Cache{"XDG_CACHE_HOME", Folder.File("cache")};
    TScopedEnv Player{"LUMENFOLD_PLAYER", std::string(BUILT_PLAYER)};
    TAlbumDocument Document;
};

TEST_F(AlbumDocument, IsModifiedByPhotoEditsNotUndoneAndByOtherOptions)
{
    QSignalSpy changed(&Document, &TAlbumDocument::Changed);
    QSignalSpy optionsChanged(&Document, &TAlbumDocument::OptionsChanged);
    EXPECT_FALSE(Document.Modified());
    // Taken while the album is still untouched, so the backdrop is the one option in which it
    // differs from the document later.
    TMakerOptions blur = Document.Options();
    blur.Backdrop = TBackdrop::Blur;
    struct TStep {
        const char* What;
        std::function<void()> Do;
        bool Modified;
    };
    // The steps run in order on one document, each starting from where the last one stopped. "Both
    // undone" takes back the removal and then the redone add, which is why it lands on the
    // unmodified start again.
    const TStep steps[] = {
        {"photos added",
         [&] {
             Document.Photos().AddPaths({Path("a.jpg"), Path("b.jpg")}, false);
         },
         true},
        {"the add undone", [&] { Document.Undo().undo(); }, false},
        {"redone", [&] { Document.Undo().redo(); }, true},
        {"a photo removed", [&] { Document.Photos().Remove({0}); }, true},
        {"both undone", [&] { Document.Undo().undo(), Document.Undo().undo(); }, false},
        {"a backdrop chosen", [&] { Document.SetOptions(blur); }, true},
        {"the backdrop undone", [&] { Document.Undo().undo(); }, false},
    };
    for (const TStep& step : steps) {
        // Compared with "greater than" below, since one edit may signal more than once; what
        // counts is that no step passes silently.
        const qsizetype before = changed.count();
        step.Do();
        EXPECT_EQ(Document.Modified(), step.Modified) << step.What;
        EXPECT_GT(changed.count(), before) << step.What << ": what shows it must follow";
    }
    // One signal for the backdrop chosen and one for its undo. The five photo steps before them
    // must add none.
    EXPECT_EQ(optionsChanged.count(), 2);
    Document.SetOptions(Document.Options());
    EXPECT_EQ(optionsChanged.count(), 2) << "the same options: nothing signalled";
}

// Every edit of the album's options is a step of the history, as photo
// edits are: undone and redone, each named for the Edit menu; steps of the
// quality spin box in a row are one.
TEST_F(AlbumDocument, EveryOptionEditIsAnUndoStep)
{
    QSignalSpy optionsChanged(&Document, &TAlbumDocument::OptionsChanged);
    struct TEdit {
        const char* Text;
        std::function<void(TMakerOptions&)> Change;
    };
    const TEdit edits[] = {
        {"Change transitions",
         [](TMakerOptions& o) {
             o.Effects = {3, 5};
         }},
        {"Change order", [](TMakerOptions& o) { o.PhotoOrder = 0; }},
        {"Change music", [&](TMakerOptions& o) { o.Music = Folder.File("tune.mid"); }},
        {"Change how photos are shown", [](TMakerOptions& o) { o.Backdrop = TBackdrop::Blur; }},
        {"Change photo size and quality", [](TMakerOptions& o) { o.MaxWidth = 1920, o.MaxHeight = 1080; }},
    };
    // states[0] is the start and states[i + 1] is what edit i left, so undoing edit i must give
    // back states[i].
    std::vector<TMakerOptions> states{Document.Options()};
    for (const TEdit& edit : edits) {
        TMakerOptions o = Document.Options();
        edit.Change(o);
        Document.SetOptions(o);
        states.push_back(o);
        EXPECT_EQ(Document.Undo().undoText(), edit.Text);
    }
    // Five edits of different kinds make five steps: none of them may be merged with the one
    // before.
    EXPECT_EQ(Document.Undo().count(), int(std::size(edits)));
    // i is one past the edit being undone. With five edits the first pass has i = 5: it undoes
    // edits[4], the photo size, and expects states[4], the options just after the backdrop edit.
    for (size_t i = std::size(edits); i > 0; --i) {
        const qsizetype before = optionsChanged.count();
        Document.Undo().undo();
        EXPECT_EQ(Document.Options(), states[i - 1]) << edits[i - 1].Text;
        EXPECT_GT(optionsChanged.count(), before) << edits[i - 1].Text << ": the panes must show it";
    }
    EXPECT_FALSE(Document.Modified());
    // Only the first edit is redone. The other four stay ahead in the history, which the count
    // after the quality edits depends on.
    Document.Undo().redo();
    EXPECT_EQ(Document.Options(), states[1]);

    // 90, 89, 88, 87: one step back to 90.
    for (int quality = 89; quality >= 87; --quality) {
        TMakerOptions o = Document.Options();
        o.Quality = quality;
        Document.SetOptions(o);
    }
    // The first quality edit drops the four steps that could still be redone, and the next two
    // merge into it: the transitions step plus one quality step make 2.
    EXPECT_EQ(Document.Undo().count(), 2);
    Document.Undo().undo();
    EXPECT_EQ(Document.Options(), states[1]);
}

TEST_F(AlbumDocument, ASaveMarksTheAlbumSavedAndTheHistoryStays)
{
    // Three steps go into the history here: the add, the removal and the caption. That is the
    // count expected after the save.
    Document.Photos().AddPaths({Path("a.jpg"), Path("b.jpg"), Path("c.jpg")}, false);
    Document.Photos().Remove({1});
    TMakerOptions named = Document.Options();
    named.Caption = TCaptionKind::Name;
    Document.SetOptions(named);
    const QString album = Path("New.scr");
    TSaveEnd end = Save(Document, album);
    ASSERT_EQ(end.Error, QString());
    EXPECT_FALSE(Document.Modified());
    EXPECT_EQ(Document.FileName(), album);
    EXPECT_EQ(Document.Undo().count(), 3) << "the history stays";
    // The list still points at the photo's own file and not at its copy inside the new album.
    EXPECT_EQ(Document.Photos().Items()[0].Source.Path, Folder.File("a.jpg")) << "not read again";
    // The saved state is a point in the history, not its end: one undo moves off it and one redo
    // moves back on.
    Document.Undo().undo();
    EXPECT_TRUE(Document.Modified()) << "undone past the save";
    Document.Undo().redo();
    EXPECT_FALSE(Document.Modified()) << "back where it was saved";

    // A save that fails leaves the album as it was: not saved, same file.
    Document.Photos().Remove({0});
    // The folder does not exist, so the file cannot be made. Save reports a refusal at once and a
    // failure later alike, so this holds whichever way the error comes.
    end = Save(Document, Path("no-such-folder/Other.scr"));
    EXPECT_FALSE(end.Cancelled);
    EXPECT_FALSE(end.Error.isEmpty());
    EXPECT_TRUE(Document.Modified());
    EXPECT_EQ(Document.FileName(), album);
}

// Saving over the file the list's photos or the kept music are read from
// moves their blocks: the list is read again from the new album. Any other
// save keeps the list and its history.
TEST_F(AlbumDocument, SavingOverTheFileItReadsFromReadsTheNewAlbum)
{
    // Master is written once and never opened by a case. Each case gets a fresh copy of it as Old,
    // so one case's save cannot change what the next one reads.
    const QString master = Path("Master.scr"), old = Path("Old.scr"), other = Path("Other.scr");
    {
        TAlbumDocument made;
        made.Photos().AddPaths({Path("a.jpg"), Path("b.jpg"), Path("c.jpg")}, false);
        TMakerOptions music = made.Options();
        music.Music = Folder.File("tune.mid");
        made.SetOptions(music);
        ASSERT_EQ(Save(made, master).Error, QString());
    }
    struct TCase {
        const char* What;
        std::function<void(TAlbumDocument&)> Edit;
        QString Target;
        bool ReadAgain;
    };
    // Removing the middle photo leaves two of three, the same number that the cases with photos
    // from files have, so one size check fits them all. ASSERT_TRUE returns from this lambda only,
    // not from the test.
    const auto opened = [&](TAlbumDocument& d) {
        ASSERT_TRUE(d.Open(old));
        d.Photos().Remove({1});
    };
    const auto files = [&](TAlbumDocument& d) { d.Photos().AddPaths({Path("a.jpg"), Path("b.jpg")}, false); };
    // What decides is whether the target is a file the document still reads from, not whether it
    // exists. The third case has no stored photo left but keeps the album's music, so it is read
    // again; the last overwrites an album it never opened, so it is not.
    const TCase cases[] = {
        {"an opened album saved in place", opened, old, true},
        {"an opened album saved as another", opened, other, false},
        {"photos from files over the album whose music is kept",
         [&](TAlbumDocument& d) {
             ASSERT_TRUE(d.Open(old));
             d.Photos().Remove({0, 1, 2});
             files(d);
         },
         old, true},
        {"photos from files over an album", files, old, false},
    };
    for (const TCase& c : cases) {
        QFile::remove(old);
        QFile::remove(other);
        ASSERT_TRUE(QFile::copy(master, old));
        TAlbumDocument document;
        c.Edit(document);
        TMakerOptions quality = document.Options();
        // The album file does not hold the quality, so a list read again from it cannot bring this
        // back: the value has to be carried over from before the save.
        quality.Quality = 70;
        document.SetOptions(quality);
        // Counted after the last edit, so a save that keeps the list must leave exactly this
        // number of steps.
        const int history = document.Undo().count();

        ASSERT_EQ(Save(document, c.Target).Error, QString()) << c.What;
        EXPECT_FALSE(document.Modified()) << c.What;
        EXPECT_EQ(document.FileName(), c.Target) << c.What;
        EXPECT_EQ(document.Options().Quality, 70) << c.What << ": an album does not store it";
        // Reading again starts an empty history. Otherwise the save may neither add a step nor
        // drop one.
        EXPECT_EQ(document.Undo().count(), c.ReadAgain ? 0 : history) << c.What;
        const auto& items = document.Photos().Items();
        ASSERT_EQ(items.size(), 2u) << c.What;
        if (!c.ReadAgain) {
            // A photo here may still be stored in Old or be a plain file. It just must not be read
            // from the target that was written.
            EXPECT_FALSE(items[0].Source.Stored && items[0].Source.Path == c.Target.toStdString()) << c.What;
            continue;
        }
        // Each photo is read from where the new album stores it.
        const QJsonArray stored = InspectAlbum(c.Target)["Photos"].toArray();
        ASSERT_EQ(stored.size(), 2) << c.What;
        // The offsets the document holds in memory are checked against those found by inspecting
        // the file, so a place left over from the old file would show up.
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_TRUE(items[i].Source.Stored) << c.What;
            EXPECT_EQ(items[i].Source.Path, c.Target.toStdString()) << c.What;
            EXPECT_EQ(qint64(items[i].Source.Block.Offset), stored[qsizetype(i)].toObject()["Offset"].toInteger())
                << c.What;
        }
        // Holds for both cases that read again, since Master has music and neither case changes
        // it.
        EXPECT_EQ(document.Options().MusicAlbum, c.Target.toStdString()) << c.What << ": the music read from it too";
    }
}

// The album's size said before a save follows what the save does to the
// photos: shrunk ones count as shrunk.
TEST_F(AlbumDocument, TheSizeEstimateFollowsShrinking)
{
    QStringList photos;
    // Each photo is the same picture shifted down the rows by i * 37 and wrapped at 900, so the
    // files differ in content. For i = 5 the shift is 185, and row 715 takes picture row 0.
    for (int i = 0; i < 6; ++i) {
        const std::string name = Folder.File("big" + std::to_string(i) + ".jpg");
        WriteBytes(name, EncodeJpeg({.Width = 1200, .Height = 900, .Quality = 92}, [i](int32_t y, uint8_t* rgb) {
                       PhotoLikeRow(1200, 900, (y + i * 37) % 900, rgb);
                   }));
        photos << QString::fromStdString(name);
    }
    Document.Photos().AddPaths(photos, false);
    EXPECT_EQ(Document.EstimatedBytes(), Document.Photos().UsableBytes()) << "nothing shrinks";
    TMakerOptions small = Document.Options();
    // A third of 1200 x 900 on each side, so each photo keeps a ninth of its pixels and the stored
    // size falls far below the size of the files.
    small.MaxWidth = 400, small.MaxHeight = 300;
    Document.SetOptions(small);
    Document.Photos().RequestAll();
    // qWaitFor runs the event loop, which lets the requested thumbnails arrive. The estimate is
    // not compared until each row has its own.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (int row = 0; row < Document.Photos().rowCount(); ++row)
                if (!Document.Photos().Thumbnailed(row))
                    return false;
            return true;
        },
        30000));
    const QString album = Path("Small.scr");
    ASSERT_EQ(Save(Document, album).Error, QString());
    qint64 stored = 0;
    for (const auto& p : InspectAlbum(album)["Photos"].toArray())
        stored += p.toObject()["Size"].toInteger();
    // The pass at 90 compares with the album saved just above. The pass at 60 must save again
    // first, since the stored sizes depend on the quality.
    for (int quality : {90, 60}) {
        small.Quality = quality;
        Document.SetOptions(small);
        if (quality != 90) {
            ASSERT_EQ(Save(Document, album).Error, QString());
            stored = 0;
            for (const auto& p : InspectAlbum(album)["Photos"].toArray())
                stored += p.toObject()["Size"].toInteger();
        }
        // The estimate may be off by a factor of about 1.5 either way: 0.67 is roughly 1 / 1.5.
        const double ratio = double(Document.EstimatedBytes()) / double(stored);
        EXPECT_GT(ratio, 0.67) << "quality " << quality << ": " << Document.EstimatedBytes() << " for " << stored;
        EXPECT_LT(ratio, 1.5) << "quality " << quality << ": " << Document.EstimatedBytes() << " for " << stored;
    }
    // stored is now the sum at quality 60. An estimate that ignored shrinking would give a ratio
    // above 4 there and fail the upper bound of 1.5.
    EXPECT_GT(Document.Photos().UsableBytes(), 4 * stored) << "what the files hold is far from it";
}

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An opened album keeps its photos as places in its file. When another
// program replaced or rewrote that file since, those places hold something
// else: the save is refused, says which file, and writes nothing.
TEST_F(AlbumDocument, ASaveFromAnAlbumChangedOnDiskIsRefusedAndWritesNothing)
{
    const QString album = Path("Holiday.scr");
    for (const char* name : {"d.jpg", "e.jpg"})
        ASSERT_TRUE(WriteJpeg(Folder.File(name), 40, 30));
    struct TCase {
        const char* What;
        std::function<void()> Change;
        bool MusicOnly; // the list holds files; only the kept music reads from the album
    };
    // Runs the packer as a separate process, so the open document hears nothing of the change. It
    // must have ended before the bytes on disk are taken for comparison.
    const auto packOther = [&] {
        QProcess pack;
        pack.start(LUMENFOLD_PACK, {"-o", album, Path("d.jpg"), Path("e.jpg")});
        ASSERT_TRUE(pack.waitForFinished(60000));
        ASSERT_EQ(pack.exitCode(), 0) << pack.readAllStandardError().toStdString();
    };
    const auto otherMaker = [&] {
        TAlbumDocument other;
        ASSERT_TRUE(other.Open(album));
        other.Photos().Remove({0});
        ASSERT_EQ(Save(other, album).Error, QString());
    };
    // Keeps all but the last 100 bytes, writes 50 zeros after them and cuts the file there. A file
    // of 10000 bytes becomes 9900 old bytes and 50 zeros, 9950 in all. No new file takes the old
    // one's name, so a check for a replaced file alone would not notice.
    const auto inPlace = [&] { // same file, rewritten: a copy over it
        QFile file(album);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const QByteArray bytes = file.readAll();
        file.seek(0);
        file.write(bytes.left(bytes.size() - 100) + QByteArray(50, '\0'));
        file.resize(bytes.size() - 50);
    };
    const TCase cases[] = {
        {"replaced by lumenfold-pack", packOther, false},
        {"saved by a second maker", otherMaker, false},
        {"rewritten in place", inPlace, false},
        {"replaced, its music kept", packOther, true},
    };
    for (const TCase& c : cases) {
        QFile::remove(album);
        {
            TAlbumDocument made;
            made.Photos().AddPaths({Path("a.jpg"), Path("b.jpg"), Path("c.jpg")}, false);
            if (c.MusicOnly) {
                TMakerOptions music = made.Options();
                music.Music = Folder.File("tune.mid");
                made.SetOptions(music);
            }
            ASSERT_EQ(Save(made, album).Error, QString()) << c.What;
        }
        // The document has to open the album before the change, so that the places it remembers
        // belong to the old contents.
        TAlbumDocument document;
        ASSERT_TRUE(document.Open(album)) << c.What;
        c.Change();
        // Taken after the change: the refused saves must preserve the other program's version, not
        // the one this document opened.
        const QByteArray onDisk = FileBytes(album);
        // With the three stored photos gone, the music is the one thing still read from the album,
        // and that alone must be enough to refuse. Either branch also leaves an edit, so the
        // document counts as modified before the saves.
        if (c.MusicOnly) {
            document.Photos().Remove({0, 1, 2});
            document.Photos().AddPaths({Path("a.jpg")}, false);
        } else {
            document.Photos().Remove({1});
        }
        // Saving elsewhere is refused as well, because the photos or music would still be read
        // from the changed album. A refusal changes nothing, so the second target meets the same
        // state as the first.
        for (const QString& target : {album, Path("Copy.scr")}) {
            TSaveEnd end = Save(document, target);
            EXPECT_FALSE(end.Cancelled) << c.What;
            EXPECT_TRUE(end.Error.contains(album + " has changed since")) << c.What << ": " << end.Error.toStdString();
            EXPECT_EQ(FileBytes(album), onDisk) << c.What << ": the album on disk is as the other program left it";
            EXPECT_FALSE(QFileInfo::exists(Path("Copy.scr"))) << c.What;
            EXPECT_TRUE(document.Modified()) << c.What;
        }
        // The names looked for begin with a dot, so QDir::Hidden is needed to see them. One left
        // over would mean that a refused save had left its temporary file behind.
        EXPECT_EQ(QDir(QString::fromStdString(Folder.Path())).entryList({".*.tmp"}, QDir::Files | QDir::Hidden),
                  QStringList())
            << c.What;
    }
}

// The preview's copy: the album as it would be saved, in a file of its own,
// made from the photos converted for the copy before wherever it can.
TEST_F(AlbumDocument, ThePreviewsCopyIsTheAlbumAsSavedFromThePhotosConvertedBefore)
{
    const QString copy = Path("copy.scr");
    struct TCopyEnd {
        QString Error;
        size_t Converted = 0;
        QList<int> LastProgress; // done, total
    };
    // Makes one copy and waits for its end. The spies are attached after the job has started, so
    // this relies on its signals coming through the event loop, and job is held until its count of
    // converted photos has been read.
    const auto write = [&] {
        auto job = Document.StartAlbumCopy(copy);
        QSignalSpy progress(job.get(), &TPreviewJob::Progress), end(job.get(), &TPreviewJob::Finished);
        if (!end.wait(60000))
            return TCopyEnd{"did not end", 0, {}};
        TCopyEnd result{end.front().at(1).toString(), job->Converted(), {}};
        if (!progress.isEmpty())
            result.LastProgress = {progress.back().at(0).toInt(), progress.back().at(1).toInt()};
        return result;
    };
    // With no photos the call throws before there is a job to wait for. ADD_FAILURE is reached
    // only if it did not throw.
    try {
        Document.StartAlbumCopy(copy);
        ADD_FAILURE() << "a copy of no photos started";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Add photos to see the show.") << "said at once";
    }
    Document.Photos().AddPaths({Path("a.jpg"), Path("b.jpg")}, false);
    TMakerOptions o = Document.Options();
    o.Backdrop = TBackdrop::Blur;
    Document.SetOptions(o);
    TCopyEnd first = write();
    ASSERT_EQ(first.Error, QString());
    // Nothing was converted for a copy before, so both photos are converted now. The steps below
    // are measured against this.
    EXPECT_EQ(first.Converted, 2u);
    EXPECT_EQ(first.LastProgress, (QList<int>{2, 2}));
    QJsonObject json = InspectAlbum(copy);
    EXPECT_EQ(json["PhotoCount"].toInt(), 2);
    EXPECT_EQ(json["Backdrop"].toString(), "blur");
    // Making a copy is not a save: the document gets no file name and its edits still count as not
    // saved.
    EXPECT_TRUE(Document.FileName().isEmpty());
    EXPECT_TRUE(Document.Modified());
    const QByteArray photos = FileBytes(copy);

    struct TStep {
        const char* What;
        std::function<void()> Change;
        // How many photos this step's copy has to convert anew; the others are reused.
        size_t Converted;
    };
    // The changes add up, since o and the document carry over from step to step. Caption and order
    // leave the converted photos as they are, so none is redone. The new limit of 24 x 16 halves
    // 48 x 32, so both are redone. Rewriting a.jpg at 64 x 32 makes that one stale and leaves
    // b.jpg usable.
    const TStep steps[] = {
        {"the caption changed",
         [&] {
             o.Caption = TCaptionKind::Name;
             Document.SetOptions(o);
         },
         0},
        {"the order changed", [&] { Document.Photos().Move({1}, 0); }, 0},
        {"the photo size changed",
         [&] {
             o.MaxWidth = 24, o.MaxHeight = 16;
             Document.SetOptions(o);
         },
         2},
        {"a photo rewritten", [&] { ASSERT_TRUE(WriteJpeg(Folder.File("a.jpg"), 64, 32)); }, 1},
    };
    for (const TStep& step : steps) {
        step.Change();
        TCopyEnd end = write();
        ASSERT_EQ(end.Error, QString()) << step.What;
        EXPECT_EQ(end.Converted, step.Converted) << step.What;
        // Progress counts reused photos too: it ends at 2 of 2 even when none was converted.
        EXPECT_EQ(end.LastProgress, (QList<int>{2, 2})) << step.What;
    }
    json = InspectAlbum(copy);
    EXPECT_EQ(json["Caption"].toString(), "name");
    ASSERT_EQ(json["Captions"].toArray().size(), 2);
    // The move put b.jpg first, and the caption is its name without the extension.
    EXPECT_EQ(json["Captions"].toArray()[0].toString(), "b");

    // One that cannot be read is left out, and marked.
    QFile cut(Path("b.jpg"));
    // The file is overwritten with a few bytes that begin like a JPEG and then stop. Since its
    // contents changed, its earlier conversion must not be used in place of reading it.
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly | QIODevice::Truncate));
    cut.write(QByteArray("\xFF\xD8\xFF\xE0 cut short", 15));
    // Closed before the copy starts, so that the bytes are on disk and not still in QFile's
    // buffer.
    cut.close();
    // An unreadable photo does not fail the whole copy. It ends without an error and holds the one
    // photo left, while row 0, where the move put b.jpg, carries the problem text.
    ASSERT_EQ(write().Error, QString());
    EXPECT_EQ(InspectAlbum(copy)["PhotoCount"].toInt(), 1);
    EXPECT_FALSE(Document.Photos().data(Document.Photos().index(0), TPhotoList::ProblemRole).toString().isEmpty());
}

TEST_F(AlbumDocument, ThePreviewsCopyCarriesPairsEveryScreenAndMotion)
{
    // The boxes of pairs, every screen and motion reach the copy: the
    // preview plays the pair and the pan as the saved album will.
    for (const char* name : {"p.jpg", "q.jpg"})
        ASSERT_TRUE(WriteJpeg(Folder.File(name), 32, 48));
    // The two portraits, 32 x 48, stand next to each other at positions 2 and 3, after the two
    // landscape photos.
    Document.Photos().AddPaths({Path("a.jpg"), Path("b.jpg"), Path("p.jpg"), Path("q.jpg")}, false);
    TMakerOptions shown = Document.Options();
    shown.Pairs = shown.EveryScreen = shown.Motion = true;
    Document.SetOptions(shown);
    auto job = Document.StartAlbumCopy(Path("copy.scr"));
    QSignalSpy end(job.get(), &TPreviewJob::Finished);
    ASSERT_TRUE(end.wait(60000));
    ASSERT_EQ(end.front().at(1).toString(), QString());
    const QJsonObject json = InspectAlbum(Path("copy.scr"));
    // A pair is given by the position of its first photo, counted from 0, so the third and fourth
    // photos appear as the single number 2.
    EXPECT_EQ(json["Pairs"].toArray(), QJsonArray{2}) << "the two portraits, third and fourth";
    EXPECT_TRUE(json["EveryScreen"].toBool());
    EXPECT_TRUE(json["Motion"].toBool());
    // One entry for each photo, the paired ones included.
    EXPECT_EQ(json["Interest"].toArray().size(), 4);
}

} // namespace
