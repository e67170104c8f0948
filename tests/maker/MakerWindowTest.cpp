// SPDX-License-Identifier: GPL-3.0-or-later
// The maker's window driven as a person drives it, offscreen: a folder of
// mixed photos added, reordered, saved; the album inspected with
// lumenfold-pack; opened again, a photo removed, saved and inspected again.
// Also: cancelling a save, the question on close, the keyboard and the
// accessible names.
#include "maker/ui/MakerWindow.h"
#include "maker/document/AlbumDocument.h"
#include "maker/ui/panes/MusicPane.h"
#include "maker/ui/panes/PreviewPane.h"
#include "maker/ui/panes/TransitionsPane.h"
#include "surfaces/qt/ShowWidget.h"
#include "maker/document/PhotoList.h"
#include "tests/maker/MakerFixture.h"
#include "tests/maker_ui/PaneTestSupport.h"
#include "tests/support/AlbumFile.h"
#include "tests/support/ScopedEnv.h"
#include "albumkit/Photo.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QTextDocument>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QPushButton>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>

#include <map>

using namespace lf;
using namespace lf::maker;
using namespace lf::test;

namespace {

// The stored photos' sizes in album order, decoded from their blocks.
std::vector<QSize> StoredSizes(const QString& album)
{
    QFile file(album);
    // EXPECT and not ASSERT, since gtest's ASSERT macros need a function that returns void.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    std::vector<QSize> sizes;
    for (const auto& p : InspectAlbum(album)["Photos"].toArray()) {
        file.seek(p.toObject()["Offset"].toInteger());
        // QImage::fromData does not apply an EXIF orientation, so this is the size of the pixels
        // as stored. A block that does not decode gives an empty size and fails the caller's
        // comparison.
        sizes.push_back(QImage::fromData(file.read(p.toObject()["Size"].toInteger()), "JPEG").size());
    }
    return sizes;
}

class MakerWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { pack::StartImageLibrary("maker_tests"); }
    void SetUp() override
    {
        Window.SetFileChooser([this](TMakerWindow::TChoice choice) {
            Chosen.push_back(choice);
            return Answer;
        });
        Window.SetAsker([this](TMakerWindow::TQuestion question, const QString& text) {
            Asked[question].append(text);
            return Answers[question];
        });
    }
    // Triggers the action as its shortcut would, and waits for the save it starts.
    bool SaveWith(const char* action, const QString& path)
    {
        Answer = {path};
        QSignalSpy saved(&Window, &TMakerWindow::Saved);
        Window.FindAction(action)->trigger();
        if (!saved.wait(120000))
            return false;
        EXPECT_EQ(saved.front().at(1).toString(), QString()) << "the save's error";
        return saved.front().at(0).toBool();
    }
    bool ThumbnailsDone()
    {
        TPhotoList& list = Window.Photos();
        for (int row = 0; row < list.rowCount(); ++row)
            if (list.data(list.index(row), Qt::DecorationRole).isNull() &&
                list.data(list.index(row), TPhotoList::ProblemRole).toString().isEmpty())
                return false;
        return true;
    }

    TTempFolder Folder{"lumenfold-maker-test"};
    TScopedEnv Cache{"XDG_CACHE_HOME", Folder.File("cache")};
    TScopedEnv Player{"LUMENFOLD_PLAYER", std::string(BUILT_PLAYER)};
    TMakerWindow Window;
    QStringList Answer;
    std::vector<TMakerWindow::TChoice> Chosen;
    std::map<TMakerWindow::TQuestion, QMessageBox::StandardButton> Answers{
        {TMakerWindow::TQuestion::Close, QMessageBox::Cancel},
        {TMakerWindow::TQuestion::Subfolders, QMessageBox::Yes},
        {TMakerWindow::TQuestion::Duplicates, QMessageBox::Yes},
        {TMakerWindow::TQuestion::Replace, QMessageBox::Yes}};
    std::map<TMakerWindow::TQuestion, QStringList> Asked;
};

TEST_F(MakerWindow, MakesEditsAndSavesAnAlbumOfMixedPhotos)
{
    const std::string dir = Folder.File("phone");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir + "/trip")));
    ASSERT_TRUE(WriteJpeg(dir + "/1-plain.jpg", 64, 32));
    ASSERT_TRUE(WriteJpeg(dir + "/2-turned.jpg", 64, 32, 6)) << "exiftool";
    ASSERT_TRUE(WritePng(dir + "/trip/3-screen.png", 40, 30));
    WriteBytes(dir + "/4-broken.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 2, 3, 4, 5});
    const bool heic = WriteHeic(dir + "/trip/5-phone.heic", 48, 32);
    size_t expected = heic ? 4 : 3;

    Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    Answer = {QString::fromStdString(dir)};
    Window.FindAction("AddFolder")->trigger();
    EXPECT_EQ(Asked[TMakerWindow::TQuestion::Subfolders].size(), 1) << "with its subfolders? (yes)";
    ASSERT_EQ(Window.Photos().rowCount(), int(expected + 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ThumbnailsDone(); }, 60000));
    EXPECT_EQ(Window.Photos().Usable().size(), expected);
    EXPECT_TRUE(Window.StatusText().startsWith(QString::number(expected) + " photos"))
        << Window.StatusText().toStdString();
    EXPECT_NE(Window.StatusText().indexOf("1 left out"), -1) << Window.StatusText().toStdString();

    // The turned photo first, by dragging (the list's move) and by Delete on the broken one.
    Window.Photos().Move({1}, 0);
    Window.PhotoView().setCurrentIndex(Window.Photos().index(2));
    EXPECT_EQ(Window.Photos().data(Window.Photos().index(2), Qt::DisplayRole).toString(), "4-broken.jpg");
    Window.PhotoView().setFocus();
    QTest::keyClick(&Window.PhotoView(), Qt::Key_Delete);
    ASSERT_EQ(Window.Photos().rowCount(), int(expected));
    EXPECT_TRUE(Window.Document().Modified());

    // The other panes edit the same album: a transition left out, a blurred
    // backdrop and the file names as captions.
    Window.Transitions().EffectBox(7)->click();
    Window.findChild<QComboBox*>("Backdrop")->setCurrentIndex(int(TBackdrop::Blur));
    Window.findChild<QComboBox*>("Caption")->setCurrentIndex(int(TCaptionKind::Name));

    const QString album = QString::fromStdString(Folder.File("Trip.scr"));
    ASSERT_TRUE(SaveWith("Save", album));
    EXPECT_EQ(Chosen.back(), TMakerWindow::TChoice::SaveAs) << "a new album asks for its name";
    EXPECT_FALSE(Window.Document().Modified());
    QJsonObject json = InspectAlbum(album);
    EXPECT_EQ(json["PhotoCount"].toInt(), int(expected));
    EXPECT_EQ(json["GeneratorName"].toString(), "lumenfold-maker");
    EXPECT_EQ(json["EffectList"].toArray().size(), 34);
    EXPECT_FALSE(json["EffectList"].toArray().contains(7));
    EXPECT_EQ(json["Backdrop"].toString(), "blur");
    EXPECT_EQ(json["Caption"].toString(), "name");
    ASSERT_EQ(json["Captions"].toArray().size(), qsizetype(expected));
    EXPECT_EQ(json["Captions"].toArray()[0].toString(), "2-turned");
    std::vector<QSize> sizes = StoredSizes(album);
    ASSERT_EQ(sizes.size(), expected);
    EXPECT_EQ(sizes[0], QSize(32, 64)) << "the turned photo, upright";
    EXPECT_EQ(sizes[1], QSize(64, 32));
    EXPECT_EQ(sizes[2], QSize(40, 30)) << "the PNG, as JPEG";

    // Opened again: the stored photos come back; one removed, saved in place.
    TMakerWindow again;
    again.SetFileChooser([](TMakerWindow::TChoice) { return QStringList(); });
    again.OpenPaths({album});
    EXPECT_EQ(again.Document().FileName(), album);
    ASSERT_EQ(again.Photos().rowCount(), int(expected));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !again.Photos().data(again.Photos().index(0), Qt::DecorationRole).isNull(); }, 60000));
    EXPECT_EQ(again.Photos().data(again.Photos().index(0), Qt::DecorationRole).value<QImage>().size(), QSize(80, 160))
        << "thumbnailed upright from its block";
    again.Photos().Remove({1});
    QSignalSpy saved(&again, &TMakerWindow::Saved);
    again.FindAction("Save")->trigger();
    ASSERT_TRUE(saved.wait(120000));
    EXPECT_TRUE(saved.front().at(0).toBool()) << saved.front().at(1).toString().toStdString();
    std::vector<QSize> after = StoredSizes(album);
    ASSERT_EQ(after.size(), expected - 1);
    EXPECT_EQ(after[0], QSize(32, 64));
    EXPECT_EQ(after[1], QSize(40, 30));
    EXPECT_EQ(again.Photos().rowCount(), int(expected - 1)) << "the list now reads the saved album";
    EXPECT_EQ(again.Document().Options().Backdrop, TBackdrop::Blur);
    QJsonArray captions = InspectAlbum(album)["Captions"].toArray();
    ASSERT_EQ(captions.size(), qsizetype(expected - 1));
    EXPECT_EQ(captions[0].toString(), "2-turned") << "a stored photo keeps its caption";
    EXPECT_EQ(captions[1].toString(), "3-screen");
    EXPECT_FALSE(again.Document().Modified());
    EXPECT_EQ(QDir(QString::fromStdString(Folder.Path())).entryList(QDir::Files), QStringList{"Trip.scr"})
        << "no temporary file left";
}

// What an album stores of its photos and music comes back with it: the
// names its captions kept (or the album's name and each photo's place,
// which a removal does not renumber) and its own music, to play or remove.
TEST_F(MakerWindow, AReopenedAlbumKeepsItsPhotoNamesAndItsMusic)
{
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        ASSERT_TRUE(WriteJpeg(Folder.File(name), 48, 32));
    WriteBytes(Folder.File("song.wav"), WavBytes(1.0));
    const QString named = QString::fromStdString(Folder.File("Named.scr"));
    const QString plain = QString::fromStdString(Folder.File("Plain.scr"));
    {
        TAlbumDocument made;
        made.Photos().AddPaths({QString::fromStdString(Folder.File("a.jpg")),
                                QString::fromStdString(Folder.File("b.jpg")),
                                QString::fromStdString(Folder.File("c.jpg"))},
                               false);
        for (const QString& album : {named, plain}) {
            TMakerOptions o = made.Options();
            o.Caption = album == named ? TCaptionKind::Name : TCaptionKind::None;
            o.Music = album == named ? Folder.File("song.wav") : std::string();
            made.SetOptions(o);
            QSignalSpy saved(&made, &TAlbumDocument::SaveFinished);
            ASSERT_TRUE(made.SaveTo(album));
            ASSERT_TRUE(saved.wait(60000));
            ASSERT_EQ(saved.front().at(2).toString(), QString());
        }
    }
    const auto names = [](TPhotoList& list, int role) {
        QStringList all;
        for (int row = 0; row < list.rowCount(); ++row)
            all << list.data(list.index(row), role).toString();
        return all;
    };
    struct TCase {
        QString Album;
        QStringList Before, After; // after the first photo is removed
    };
    for (const TCase& c : {TCase{named, {"a", "b", "c"}, {"b", "c"}},
                           TCase{plain,
                                 {"Plain.scr, photo 1", "Plain.scr, photo 2", "Plain.scr, photo 3"},
                                 {"Plain.scr, photo 2", "Plain.scr, photo 3"}}}) {
        TMakerWindow window;
        window.OpenPaths({c.Album});
        EXPECT_EQ(names(window.Photos(), Qt::DisplayRole), c.Before);
        EXPECT_EQ(names(window.Photos(), Qt::AccessibleTextRole), c.Before) << "what a screen reader hears";
        window.Photos().Remove({0});
        EXPECT_EQ(names(window.Photos(), Qt::DisplayRole), c.After);
    }

    // Its music shows as the album's own, plays, and can be removed.
    Window.OpenPaths({named});
    TMusicPane& music = Window.Music();
    EXPECT_EQ(music.AlbumMusic(), named);
    EXPECT_EQ(music.LoopText(), "WAVE music: it plays once.");
    auto* play = test::Named<QPushButton>(music, "Play the music");
    auto* remove = test::Named<QPushButton>(music, "Remove the music");
    ASSERT_TRUE(play && remove);
    EXPECT_TRUE(play->isEnabled());
    EXPECT_TRUE(remove->isEnabled());
    play->click();
    EXPECT_TRUE(music.Playing()) << music.ErrorText().toStdString();
    remove->click();
    EXPECT_FALSE(music.Playing());
    EXPECT_TRUE(Window.Document().Options().MusicAlbum.empty());
    EXPECT_TRUE(Window.Document().Modified());
    const QString silent = QString::fromStdString(Folder.File("Silent.scr"));
    ASSERT_TRUE(SaveWith("SaveAs", silent));
    EXPECT_EQ(InspectAlbum(silent)["MusicSize"].toInt(), 0);
    EXPECT_GT(InspectAlbum(named)["MusicSize"].toInt(), 0);
}

// The preview plays the album as it would be saved now: a change made
// while it plays or is paused is built again (from the photos converted
// before) and shown, and a tab switch keeps what was built.
TEST_F(MakerWindow, ThePreviewIsNeverStale)
{
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        ASSERT_TRUE(WriteJpeg(Folder.File(name), 96, 64));
    Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    Window.OpenPaths({QString::fromStdString(Folder.Path())});
    auto* tabs = Window.findChild<QTabWidget*>("Panes");
    TPreviewPane& preview = Window.Preview();
    QWidget* page = preview.parentWidget(); // the tab: the preview in its frame
    tabs->setCurrentWidget(page);
    QSignalSpy built(&preview, &TPreviewPane::Built);
    ASSERT_TRUE(preview.Play());
    ASSERT_TRUE(built.wait(60000));
    ASSERT_TRUE(preview.Playing()) << preview.ErrorText().toStdString();
    const QString album = preview.FolderPath() + "/preview.scr";
    EXPECT_EQ(InspectAlbum(album)["Caption"].toString(), "none");

    auto* caption = Window.findChild<QComboBox*>("Caption");
    for (bool paused : {false, true}) {
        if (paused)
            preview.Pause();
        built.clear();
        caption->setCurrentIndex(paused ? int(TCaptionKind::None) : int(TCaptionKind::Name));
        ASSERT_TRUE(built.wait(60000)) << "built again at once";
        EXPECT_EQ(InspectAlbum(album)["Caption"].toString(), paused ? "none" : "name");
        EXPECT_TRUE(preview.Playing());
        EXPECT_EQ(preview.Paused(), paused);
    }
    preview.Play();
    EXPECT_FALSE(preview.Paused());

    // Away and back: nothing built again, the same show goes on.
    const TShow* show = preview.ShowWidget()->Show();
    tabs->setCurrentIndex(0);
    EXPECT_TRUE(preview.Paused()) << "out of sight";
    tabs->setCurrentWidget(page);
    QApplication::processEvents();
    EXPECT_TRUE(preview.Playing() && !preview.Paused());
    EXPECT_EQ(preview.ShowWidget()->Show(), show);
    EXPECT_FALSE(preview.Preparing());

    // Changed out of sight (a photo removed in the grid): built on return.
    tabs->setCurrentIndex(0);
    Window.Photos().Remove({0});
    tabs->setCurrentWidget(page);
    ASSERT_TRUE(built.wait(60000));
    EXPECT_EQ(InspectAlbum(album)["PhotoCount"].toInt(), 2);
    EXPECT_TRUE(preview.Playing());
}

// Names come from files and albums, and are shown as they are: one that
// looks like markup is not rendered as markup anywhere it shows.
TEST_F(MakerWindow, NamesThatLookLikeMarkupShowAsText)
{
    const std::string html = "<h1>BIG <font color=red>x";
    ASSERT_TRUE(WriteJpeg(Folder.File(html + ".jpg"), 32, 24));
    WriteBytes(Folder.File(html + ".mp3"), {'n', 'o', 't', ' ', 's', 'o', 'u', 'n', 'd'});
    Window.OpenPaths({QString::fromStdString(Folder.File(html + ".jpg"))});
    Window.Music().SetMusicFile(QString::fromStdString(Folder.File(html + ".mp3")));
    ASSERT_TRUE(SaveWith("SaveAs", QString::fromStdString(Folder.File("Album.scr"))));
    // Rendered the way Qt renders it: as markup when it looks like markup.
    const auto shown = [](const QString& text, Qt::TextFormat format) {
        QTextDocument document;
        if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text)))
            document.setHtml(text);
        else
            document.setPlainText(text);
        return document.toPlainText();
    };
    const QString name = QString::fromStdString(html);
    const QString tip = Window.Photos().data(Window.Photos().index(0), Qt::ToolTipRole).toString();
    EXPECT_TRUE(shown(tip, Qt::AutoText).contains(QString::fromStdString(Folder.File(html + ".jpg"))))
        << tip.toStdString();
    int labels = 0;
    for (QLabel* label : Window.findChildren<QLabel*>())
        if (label->text().contains(name)) {
            ++labels;
            EXPECT_TRUE(shown(label->text(), label->textFormat()).contains(name)) << label->text().toStdString();
        }
    EXPECT_GE(labels, 2) << "the music error and the file being saved";
}

// A photo found unreadable only by the save (here: cut short on disk after
// it was added) costs that photo, not the album: the save ends, says which
// and why, and the photo is marked.
TEST_F(MakerWindow, APhotoThatCannotBeReadAtSaveIsLeftOutAndNamed)
{
    const auto photo =
        EncodeJpeg({.Width = 320, .Height = 240}, [](int32_t y, uint8_t* rgb) { PhotoLikeRow(320, 240, y, rgb); });
    for (const char* name : {"1.jpg", "2-copy.jpg", "3.jpg"})
        WriteBytes(Folder.File(name), photo);
    Window.OpenPaths({QString::fromStdString(Folder.File("1.jpg")), QString::fromStdString(Folder.File("2-copy.jpg")),
                      QString::fromStdString(Folder.File("3.jpg"))});
    ASSERT_TRUE(QTest::qWaitFor([&] { return ThumbnailsDone(); }, 60000));
    ASSERT_EQ(Window.Photos().Usable().size(), 3u);
    QFile cut(QString::fromStdString(Folder.File("2-copy.jpg")));
    ASSERT_TRUE(cut.resize(cut.size() * 2 / 3));

    const QString album = QString::fromStdString(Folder.File("Cut.scr"));
    ASSERT_TRUE(SaveWith("SaveAs", album));
    EXPECT_EQ(InspectAlbum(album)["PhotoCount"].toInt(), 2);
    const QString said = Window.statusBar()->currentMessage();
    EXPECT_TRUE(said.contains("without 1 photo")) << said.toStdString();
    EXPECT_TRUE(said.contains("2-copy.jpg: ")) << said.toStdString();
    EXPECT_TRUE(said.contains("Premature end of JPEG file")) << said.toStdString();
    EXPECT_FALSE(said.contains(QString::fromStdString(Folder.Path()))) << "the name, not the path twice";
    EXPECT_FALSE(Window.Photos().data(Window.Photos().index(1), TPhotoList::ProblemRole).toString().isEmpty());
    EXPECT_EQ(Window.Photos().Usable().size(), 2u);
    EXPECT_NE(Window.StatusText().indexOf("1 left out"), -1) << Window.StatusText().toStdString();
}

// An album made elsewhere may store a photo the show cannot decode and
// music under an extension the player does not play: saved again, both
// are left out, and the end of the save says which and why.
TEST_F(MakerWindow, WhatAnOpenedAlbumHoldsAndTheShowCannotPlayIsNamedAtSave)
{
    const auto good =
        EncodeJpeg({.Width = 64, .Height = 48}, [](int32_t y, uint8_t* rgb) { PhotoLikeRow(64, 48, y, rgb); });
    std::vector<uint8_t> cut = good;
    cut.resize(cut.size() / 2);
    QFile player(QString::fromStdString(BUILT_PLAYER));
    ASSERT_TRUE(player.open(QIODevice::ReadOnly));
    const QByteArray program = player.readAll();
    TTestAlbum made{.Photos = {good, cut}, .Music = WavBytes(0.5), .MusicExt = ".sf2"};
    made.Presentation = {TBackdrop::Black, TCaptionKind::Name, {"good", "cut"}};
    const std::string elsewhere = Folder.File("Elsewhere.scr");
    WriteAlbumFile(elsewhere, {program.begin(), program.end()}, made);

    Window.OpenPaths({QString::fromStdString(elsewhere)});
    ASSERT_EQ(Window.Photos().rowCount(), 2);
    // Saved before the thumbnails come in: the save is what finds the photo out.
    const QString album = QString::fromStdString(Folder.File("Again.scr"));
    ASSERT_TRUE(SaveWith("SaveAs", album));
    const QJsonObject saved = InspectAlbum(album);
    EXPECT_EQ(saved["PhotoCount"].toInt(), 1);
    EXPECT_EQ(saved["MusicSize"].toInt(), 0);
    const QString said = Window.statusBar()->currentMessage();
    EXPECT_TRUE(said.contains("without 1 photo")) << said.toStdString();
    EXPECT_TRUE(said.contains("cut: the show could not decode it: Premature end of JPEG file")) << said.toStdString();
    EXPECT_TRUE(said.contains("the music of Elsewhere.scr was left out: its extension \".sf2\"")) << said.toStdString();
    EXPECT_FALSE(said.contains(QString::fromStdString(Folder.Path()))) << "names, not paths";
}

TEST_F(MakerWindow, CancelLeavesNothingAndCloseAsksAboutChanges)
{
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(WriteJpeg(Folder.File("p" + std::to_string(i) + ".jpg"), 640, 480));
    Window.OpenPaths({QString::fromStdString(Folder.Path())});
    ASSERT_EQ(Window.Photos().rowCount(), 40);
    Window.Document().SetOptions([&] {
        TMakerOptions o = Window.Document().Options();
        o.MaxWidth = 320, o.MaxHeight = 200; // every photo re-encoded: a slower save
        return o;
    }());
    QSignalSpy saved(&Window, &TMakerWindow::Saved);
    ASSERT_TRUE(Window.SaveTo(QString::fromStdString(Folder.File("never.scr"))));
    EXPECT_TRUE(Window.Document().Saving());
    Window.Document().CancelSave();
    ASSERT_TRUE(saved.wait(60000));
    EXPECT_FALSE(saved.front().at(0).toBool());
    EXPECT_EQ(saved.front().at(1).toString(), "cancelled");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Folder.File("never.scr"))));
    EXPECT_EQ(QDir(QString::fromStdString(Folder.Path())).entryList({"*.scr*", ".*scr*"}, QDir::Files | QDir::Hidden),
              QStringList());

    // Unsaved changes: Cancel keeps the window, Discard closes it.
    Window.show();
    EXPECT_FALSE(Window.close());
    EXPECT_EQ(Asked[TMakerWindow::TQuestion::Close].size(), 1);
    EXPECT_TRUE(Window.isVisible());
    Answers[TMakerWindow::TQuestion::Close] = QMessageBox::Discard;
    EXPECT_TRUE(Window.close());
    EXPECT_EQ(Asked[TMakerWindow::TQuestion::Close].size(), 2);
}

TEST_F(MakerWindow, EveryCommandHasAKeyAndEveryControlAName)
{
    Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    // The standard keys.
    const std::pair<const char*, QKeySequence::StandardKey> standard[] = {
        {"OpenAlbum", QKeySequence::Open}, {"Save", QKeySequence::Save}, {"SaveAs", QKeySequence::SaveAs},
        {"Remove", QKeySequence::Delete},  {"Undo", QKeySequence::Undo}, {"Redo", QKeySequence::Redo},
        {"Quit", QKeySequence::Quit},
    };
    for (const auto& [name, key] : standard) {
        QAction* action = Window.FindAction(name);
        ASSERT_TRUE(action) << name;
        // Checked apart from the loop below, which tests nothing on a platform that has no binding
        // for the standard key.
        EXPECT_FALSE(action->shortcut().isEmpty()) << name;
        for (const QKeySequence& desktop : QKeySequence::keyBindings(key))
            EXPECT_TRUE(action->shortcuts().contains(desktop)) << name << " " << desktop.toString().toStdString();
    }
    // Every menu command has a key of its own, and none is given twice.
    QSet<QString> keys;
    // Goes one level deep and expects each entry of the menu bar to hold a menu. Separators have
    // no key and are skipped.
    for (QAction* menu : Window.menuBar()->actions())
        for (QAction* a : menu->menu()->actions()) {
            if (a->isSeparator())
                continue;
            EXPECT_FALSE(a->shortcut().isEmpty()) << a->text().toStdString();
            // Compares the first key of each command as text; two commands sharing one would make
            // Qt treat the key as ambiguous and run neither.
            EXPECT_FALSE(keys.contains(a->shortcut().toString())) << a->shortcut().toString().toStdString();
            keys.insert(a->shortcut().toString());
        }
    // The empty window's drop area, and then the grid, by keyboard.
    Answer = {QString::fromStdString(Folder.Path())};
    // Written before the key press, because the folder is read as soon as the command runs.
    ASSERT_TRUE(WriteJpeg(Folder.File("a.jpg"), 16, 16));
    QTest::keyClick(&Window, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Window.Photos().rowCount(), 1) << "Ctrl+Shift+F added the folder";
    QTest::keyClick(&Window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Window.Photos().rowCount(), 0) << "Ctrl+Z took it back";

    // Every control that takes the focus tells a screen reader what it is.
    for (bool empty : {true, false}) {
        // The second pass has a photo in the list, so that controls shown only for a filled window
        // are checked too.
        if (!empty)
            Window.OpenPaths({QString::fromStdString(Folder.File("a.jpg"))});
        // Widgets that are hidden or cannot take the focus are passed over, as the keyboard does
        // not reach them in this state.
        for (QWidget* w : Window.findChildren<QWidget*>()) {
            // A spin box's own text field speaks as the spin box.
            if (!w->isVisibleTo(&Window) || w->focusPolicy() == Qt::NoFocus || qobject_cast<QMenuBar*>(w) ||
                qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
                continue;
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            ASSERT_TRUE(a) << w->metaObject()->className();
            EXPECT_FALSE(a->text(QAccessible::Name).isEmpty())
                << w->metaObject()->className() << " " << w->objectName().toStdString();
        }
    }
}

} // namespace
