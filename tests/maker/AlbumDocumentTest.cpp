// SPDX-License-Identifier: GPL-3.0-or-later
// The album document without a window: what counts as a change not saved,
// the undo history's clean state across a save, and what a save leaves
// behind: the list read again from the new file when it read from the file
// just replaced, else kept as it was with its history.
#include "maker/document/AlbumDocument.h"
#include "maker/document/AlbumJob.h"
#include "tests/maker/MakerFixture.h"
#include "tests/support/ScopedEnv.h"
#include "albumkit/Photo.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>

#include <functional>

using namespace lf;
using namespace lf::maker;
using namespace lf::test;

namespace {

struct TSaveEnd {
    bool Cancelled = false;
    QString Error = "did not end";
};

class AlbumDocument : public ::testing::Test {
protected:
    static void SetUpTestSuite() { pack::StartImageLibrary("maker_tests"); }
    void SetUp() override
    {
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            ASSERT_TRUE(WriteJpeg(Folder.File(name), 48, 32));
        // A Standard MIDI File of one empty track: the album keeps it as it is.
        WriteBytes(Folder.File("tune.mid"), {'M',  'T', 'h', 'd', 0,   0, 0, 6, 0, 0, 0,    1,    1,
                                             0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0});
    }
    QString Path(const char* name) const { return QString::fromStdString(Folder.File(name)); }
    static TSaveEnd Save(TAlbumDocument& document, const QString& path)
    {
        QSignalSpy finished(&document, &TAlbumDocument::SaveFinished);
        TSaveEnd end;
        if (!document.SaveTo(path) || !finished.wait(60000))
            return end;
        EXPECT_EQ(finished.front().at(0).toString(), path);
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
    TMakerOptions blur = Document.Options();
    blur.Backdrop = TBackdrop::Blur;
    struct TStep {
        const char* What;
        std::function<void()> Do;
        bool Modified;
    };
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
        const qsizetype before = changed.count();
        step.Do();
        EXPECT_EQ(Document.Modified(), step.Modified) << step.What;
        EXPECT_GT(changed.count(), before) << step.What << ": what shows it must follow";
    }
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
    std::vector<TMakerOptions> states{Document.Options()};
    for (const TEdit& edit : edits) {
        TMakerOptions o = Document.Options();
        edit.Change(o);
        Document.SetOptions(o);
        states.push_back(o);
        EXPECT_EQ(Document.Undo().undoText(), edit.Text);
    }
    EXPECT_EQ(Document.Undo().count(), int(std::size(edits)));
    for (size_t i = std::size(edits); i > 0; --i) {
        const qsizetype before = optionsChanged.count();
        Document.Undo().undo();
        EXPECT_EQ(Document.Options(), states[i - 1]) << edits[i - 1].Text;
        EXPECT_GT(optionsChanged.count(), before) << edits[i - 1].Text << ": the panes must show it";
    }
    EXPECT_FALSE(Document.Modified());
    Document.Undo().redo();
    EXPECT_EQ(Document.Options(), states[1]);

    // 90, 89, 88, 87: one step back to 90.
    for (int quality = 89; quality >= 87; --quality) {
        TMakerOptions o = Document.Options();
        o.Quality = quality;
        Document.SetOptions(o);
    }
    EXPECT_EQ(Document.Undo().count(), 2);
    Document.Undo().undo();
    EXPECT_EQ(Document.Options(), states[1]);
}

TEST_F(AlbumDocument, ASaveMarksTheAlbumSavedAndTheHistoryStays)
{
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
    EXPECT_EQ(Document.Photos().Items()[0].Source.Path, Folder.File("a.jpg")) << "not read again";
    Document.Undo().undo();
    EXPECT_TRUE(Document.Modified()) << "undone past the save";
    Document.Undo().redo();
    EXPECT_FALSE(Document.Modified()) << "back where it was saved";

    // A save that fails leaves the album as it was: not saved, same file.
    Document.Photos().Remove({0});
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
    const auto opened = [&](TAlbumDocument& d) {
        ASSERT_TRUE(d.Open(old));
        d.Photos().Remove({1});
    };
    const auto files = [&](TAlbumDocument& d) { d.Photos().AddPaths({Path("a.jpg"), Path("b.jpg")}, false); };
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
        quality.Quality = 70;
        document.SetOptions(quality);
        const int history = document.Undo().count();

        ASSERT_EQ(Save(document, c.Target).Error, QString()) << c.What;
        EXPECT_FALSE(document.Modified()) << c.What;
        EXPECT_EQ(document.FileName(), c.Target) << c.What;
        EXPECT_EQ(document.Options().Quality, 70) << c.What << ": an album does not store it";
        EXPECT_EQ(document.Undo().count(), c.ReadAgain ? 0 : history) << c.What;
        const auto& items = document.Photos().Items();
        ASSERT_EQ(items.size(), 2u) << c.What;
        if (!c.ReadAgain) {
            EXPECT_FALSE(items[0].Source.Stored && items[0].Source.Path == c.Target.toStdString()) << c.What;
            continue;
        }
        // Each photo is read from where the new album stores it.
        const QJsonArray stored = InspectAlbum(c.Target)["Photos"].toArray();
        ASSERT_EQ(stored.size(), 2) << c.What;
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_TRUE(items[i].Source.Stored) << c.What;
            EXPECT_EQ(items[i].Source.Path, c.Target.toStdString()) << c.What;
            EXPECT_EQ(qint64(items[i].Source.Block.Offset), stored[qsizetype(i)].toObject()["Offset"].toInteger())
                << c.What;
        }
        EXPECT_EQ(document.Options().MusicAlbum, c.Target.toStdString()) << c.What << ": the music read from it too";
    }
}

TEST_F(AlbumDocument, ThePreviewsCopyIsTheAlbumAsSavedButNotItsFile)
{
    try {
        Document.WriteAlbumCopy(Path("copy.scr"));
        ADD_FAILURE() << "no photos, no copy";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Add photos to see the show.");
    }
    Document.Photos().AddPaths({Path("a.jpg"), Path("b.jpg")}, false);
    TMakerOptions blur = Document.Options();
    blur.Backdrop = TBackdrop::Blur;
    Document.SetOptions(blur);
    Document.WriteAlbumCopy(Path("copy.scr"));
    QJsonObject json = InspectAlbum(Path("copy.scr"));
    EXPECT_EQ(json["PhotoCount"].toInt(), 2);
    EXPECT_EQ(json["Backdrop"].toString(), "blur");
    EXPECT_TRUE(Document.FileName().isEmpty());
    EXPECT_TRUE(Document.Modified());

    // The boxes of pairs, every screen and motion reach the copy: the
    // preview plays the pair and the pan as the saved album will.
    for (const char* name : {"p.jpg", "q.jpg"})
        ASSERT_TRUE(WriteJpeg(Folder.File(name), 32, 48));
    Document.Photos().AddPaths({Path("p.jpg"), Path("q.jpg")}, false);
    TMakerOptions shown = Document.Options();
    shown.Pairs = shown.EveryScreen = shown.Motion = true;
    Document.SetOptions(shown);
    Document.WriteAlbumCopy(Path("copy.scr"));
    json = InspectAlbum(Path("copy.scr"));
    EXPECT_EQ(json["Pairs"].toArray(), QJsonArray{2}) << "the two portraits, third and fourth";
    EXPECT_TRUE(json["EveryScreen"].toBool());
    EXPECT_TRUE(json["Motion"].toBool());
    EXPECT_EQ(json["Interest"].toArray().size(), 4);
}

} // namespace
