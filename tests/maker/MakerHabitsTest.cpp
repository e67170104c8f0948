// SPDX-License-Identifier: GPL-3.0-or-later
// The habits of a desktop program, in the maker's window driven offscreen
// as a person drives it: a Save button in sight and a name that ends in
// .scr, photos reordered and turned by keyboard, a drop past the last photo,
// one way to add a folder and word of what it left out, a question before
// a photo is added twice, commands there only when they can act, F10, no
// two Alt+letters alike on any screen, texts a screen reader hears when
// they change, a window that fits its screen and controls that fit their
// texts, every edit undone, the preview at 16:9 with its music when asked.
#include "maker/document/AlbumDocument.h"
#include "maker/document/PhotoList.h"
#include "maker/ui/MakerWindow.h"
#include "maker/ui/PhotoGrid.h"
#include "maker/ui/panes/MusicPane.h"
#include "maker/ui/panes/PreviewPane.h"
#include "maker/ui/panes/ScreenSaverSetup.h"
#include "maker/ui/panes/TransitionsPane.h"
#include "surfaces/qt/ShowWidget.h"
#include "tests/maker/MakerFixture.h"
#include "tests/support/ScopedEnv.h"
#include "albumkit/Photo.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <map>

using namespace lf;
using namespace lf::maker;
using namespace lf::test;
using TQuestion = TMakerWindow::TQuestion;

namespace {

class MakerHabits : public ::testing::Test {
protected:
    static void SetUpTestSuite() { pack::StartImageLibrary("maker_tests"); }
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(Path("Holiday/more")));
        for (const char* name : {"Holiday/a.jpg", "Holiday/b.jpg", "Holiday/c.jpg", "Holiday/d.jpg"})
            ASSERT_TRUE(WriteJpeg(Folder.File(name), 64, 32));
        ASSERT_TRUE(WriteJpeg(Folder.File("Holiday/more/e.jpg"), 64, 32));
        Window.SetFileChooser([this](TMakerWindow::TChoice) { return Answer; });
        Window.SetAsker([this](TQuestion question, const QString& text) {
            Asked[question].append(text);
            return Answers[question];
        });
    }
    QString Path(const char* name) const { return QString::fromStdString(Folder.File(name)); }
    std::string Names()
    {
        std::string names;
        for (const auto& item : Window.Document().Photos().Items())
            names += (names.empty() ? "" : " ") +
                     QFileInfo(QString::fromStdString(item.Source.Path)).fileName().toStdString();
        return names;
    }
    void AddFour()
    {
        Window.AddPaths({Path("Holiday/a.jpg"), Path("Holiday/b.jpg"), Path("Holiday/c.jpg"), Path("Holiday/d.jpg")},
                        TMakerWindow::TFolders::Ask);
        ASSERT_EQ(Names(), "a.jpg b.jpg c.jpg d.jpg");
    }
    void Select(std::initializer_list<int> rows)
    {
        QItemSelectionModel& s = *Window.PhotoView().selectionModel();
        s.clearSelection();
        for (int row : rows)
            s.select(Window.Photos().index(row), QItemSelectionModel::Select);
        s.setCurrentIndex(Window.Photos().index(*rows.begin()), QItemSelectionModel::NoUpdate);
    }
    std::vector<int> SelectedRows()
    {
        std::vector<int> rows;
        for (const auto& i : Window.PhotoView().selectionModel()->selectedIndexes())
            rows.push_back(i.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    bool Save(const QString& path)
    {
        QSignalSpy saved(&Window, &TMakerWindow::Saved);
        if (!Window.SaveTo(path) || !saved.wait(60000))
            return false;
        return saved.front().at(0).toBool();
    }
    void ShowWindow()
    {
        Window.show();
        Window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
    }

    TTempFolder Folder{"lumenfold-maker-habits"};
    TScopedEnv Cache{"XDG_CACHE_HOME", Folder.File("cache")};
    TScopedEnv Config{"XDG_CONFIG_HOME", Folder.File("config")};
    TScopedEnv Player{"LUMENFOLD_PLAYER", std::string(BUILT_PLAYER)};
    TScopedEnv Unattended{"LUMENFOLD_UNATTENDED", std::string("1")};
    TMakerWindow Window;
    QStringList Answer;
    std::map<TQuestion, QMessageBox::StandardButton> Answers{{TQuestion::Close, QMessageBox::Discard},
                                                             {TQuestion::Subfolders, QMessageBox::No},
                                                             {TQuestion::Duplicates, QMessageBox::No},
                                                             {TQuestion::Replace, QMessageBox::No}};
    std::map<TQuestion, QStringList> Asked;
};

// The empty window says "press Save": the button is in sight, and acts
// once there are photos. A name without an extension gets .scr (else the
// Open dialog's filter hides it), and a file of that name is not replaced
// unasked. Save as proposes a name beside the photos' folder.
TEST_F(MakerHabits, SaveIsInSightAndNamesTheAlbumScr)
{
    ShowWindow();
    QToolButton* save = nullptr;
    for (QToolButton* b : Window.findChildren<QToolButton*>())
        if (b->defaultAction() == Window.FindAction("Save") && b->isVisible())
            save = b;
    ASSERT_NE(save, nullptr) << "a Save button in the tool bar";
    EXPECT_EQ(save->text(), "Save");
    EXPECT_FALSE(save->isEnabled()) << "nothing to save yet";
    AddFour();
    EXPECT_TRUE(save->isEnabled());
    EXPECT_EQ(Window.SuggestedPath(), Path("Holiday.scr")) << "beside the folder, named after it";

    QSignalSpy saved(&Window, &TMakerWindow::Saved);
    Answer = {Path("Trip")};
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(saved.wait(60000));
    EXPECT_TRUE(saved.front().at(0).toBool()) << saved.front().at(1).toString().toStdString();
    EXPECT_EQ(Window.Document().FileName(), Path("Trip.scr"));
    EXPECT_FALSE(QFileInfo::exists(Path("Trip"))) << "not written without its extension";
    EXPECT_TRUE(Asked[TQuestion::Replace].isEmpty());
    EXPECT_EQ(Window.SuggestedPath(), Path("Trip.scr")) << "its own file, once it has one";

    // Save as "Trip" again: Trip.scr is there, and the answer is no.
    Window.Photos().Remove({0});
    EXPECT_FALSE(Window.SaveAs());
    EXPECT_EQ(Asked[TQuestion::Replace].size(), 1);
    EXPECT_EQ(InspectAlbum(Path("Trip.scr"))["PhotoCount"].toInt(), 4) << "left as it was";
    Answers[TQuestion::Replace] = QMessageBox::Yes;
    saved.clear();
    ASSERT_TRUE(Window.SaveAs());
    ASSERT_TRUE(saved.wait(60000));
    EXPECT_EQ(InspectAlbum(Path("Trip.scr"))["PhotoCount"].toInt(), 3);
    EXPECT_EQ(TMakerWindow::AlbumFileName("/x/Trip.2024"), "/x/Trip.2024") << "a name with its own extension stays";
    EXPECT_EQ(TMakerWindow::AlbumFileName("/x/Trip.scr"), "/x/Trip.scr");
}

// Reordering by keyboard: Ctrl+Up and Ctrl+Down move the selected photos
// one place, Ctrl+Home and Ctrl+End to either end; they stay selected so
// that the next press moves them on. Ctrl+R and Ctrl+L turn them, and the
// album stores them turned. Commands on the selection are there only when
// something is selected.
TEST_F(MakerHabits, PhotosMoveAndTurnByKeyboard)
{
    ShowWindow();
    AddFour();
    QListView& grid = Window.PhotoView();
    grid.setFocus();
    for (const char* name : {"Remove", "MoveEarlier", "MoveLater", "RotateLeft", "RotateRight"})
        EXPECT_FALSE(Window.FindAction(name)->isEnabled()) << name << " with nothing selected";
    Select({1});
    for (const char* name : {"Remove", "MoveEarlier", "MoveLater", "RotateLeft", "RotateRight"})
        EXPECT_TRUE(Window.FindAction(name)->isEnabled()) << name;

    struct TStep {
        Qt::Key Key;
        const char* After;
        std::vector<int> Selected;
    };
    const TStep steps[] = {
        {Qt::Key_Down, "a.jpg c.jpg b.jpg d.jpg", {2}}, {Qt::Key_Down, "a.jpg c.jpg d.jpg b.jpg", {3}},
        {Qt::Key_Down, "a.jpg c.jpg d.jpg b.jpg", {3}}, // at the end already
        {Qt::Key_Home, "b.jpg a.jpg c.jpg d.jpg", {0}}, {Qt::Key_Up, "b.jpg a.jpg c.jpg d.jpg", {0}},
        {Qt::Key_End, "a.jpg c.jpg d.jpg b.jpg", {3}},  {Qt::Key_Up, "a.jpg c.jpg b.jpg d.jpg", {2}},
    };
    for (const TStep& step : steps) {
        QTest::keyClick(&grid, step.Key, Qt::ControlModifier);
        EXPECT_EQ(Names(), step.After) << "Ctrl+" << QKeySequence(step.Key).toString().toStdString();
        EXPECT_EQ(SelectedRows(), step.Selected) << step.After;
    }
    // Two apart move together, in their order, to after the last of them.
    Select({0, 2});
    QTest::keyClick(&grid, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Names(), "c.jpg d.jpg a.jpg b.jpg");
    EXPECT_EQ(SelectedRows(), (std::vector<int>{2, 3}));
    QTest::keyClick(&grid, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Names(), "a.jpg c.jpg b.jpg d.jpg") << "one undo step";

    // c.jpg turned right twice and left once: a quarter right, upright in the album's eyes.
    Select({1});
    QTest::keyClick(&grid, Qt::Key_R, Qt::ControlModifier);
    QTest::keyClick(&grid, Qt::Key_R, Qt::ControlModifier);
    QTest::keyClick(&grid, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(Window.Photos().Items()[1].Source.QuarterTurns, 1);
    EXPECT_EQ(SelectedRows(), std::vector<int>{1}) << "still selected";
    ASSERT_TRUE(Save(Path("Turned.scr")));
    QFile album(Path("Turned.scr"));
    ASSERT_TRUE(album.open(QIODevice::ReadOnly));
    const QJsonArray photos = InspectAlbum(Path("Turned.scr"))["Photos"].toArray();
    ASSERT_EQ(photos.size(), 4);
    for (int i = 0; i < 4; ++i) {
        album.seek(photos[i].toObject()["Offset"].toInteger());
        const QImage stored = QImage::fromData(album.read(photos[i].toObject()["Size"].toInteger()), "JPEG");
        EXPECT_EQ(stored.size(), i == 1 ? QSize(32, 64) : QSize(64, 32)) << i;
    }
}

// Where a drop goes in the order, by where it lands: before the tile under
// it (after it on its right half), at the end past the last tile or in
// the empty space below. (The drag itself, through the X server's pointer,
// is in tests/maker/accessible_tree.py: the offscreen platform has no
// drag loop, and Qt's icon view goes wrong only for its own drags.)
TEST_F(MakerHabits, ADropGoesWhereItLandsInReadingOrder)
{
    Window.resize(900, 600);
    ShowWindow();
    AddFour();
    TPhotoGrid& grid = Window.Grid();
    QApplication::processEvents();
    const QRect first = grid.visualRect(Window.Photos().index(0));
    const QRect last = grid.visualRect(Window.Photos().index(3));
    const QPoint empty(last.right() + first.width(), last.center().y());
    ASSERT_LT(empty.x(), grid.viewport()->width()) << "room after the last tile";
    EXPECT_EQ(grid.DropRow(empty), 4);
    EXPECT_EQ(grid.DropRow(QPoint(grid.viewport()->width() - 2, grid.viewport()->height() - 2)), 4);
    EXPECT_EQ(grid.DropRow(first.center() + QPoint(2, 0)), 1) << "the right half of a tile: before the next";
    EXPECT_EQ(grid.DropRow(first.center() - QPoint(2, 0)), 0);
    EXPECT_EQ(grid.DropRow(QPoint(0, first.top() - 1)), 0);

    // The photo rows the grid drags, let go over the empty space.
    std::unique_ptr<QMimeData> rows(Window.Photos().mimeData({Window.Photos().index(0)}));
    const Qt::DropActions actions = Qt::MoveAction | Qt::CopyAction;
    QDragEnterEvent enter(empty, actions, rows.get(), Qt::LeftButton, {});
    QApplication::sendEvent(grid.viewport(), &enter);
    QDragMoveEvent move(empty, actions, rows.get(), Qt::LeftButton, {});
    QApplication::sendEvent(grid.viewport(), &move);
    QDropEvent drop(QPointF(empty), actions, rows.get(), Qt::LeftButton, {});
    QApplication::sendEvent(grid.viewport(), &drop);
    EXPECT_EQ(Names(), "b.jpg c.jpg d.jpg a.jpg");
    EXPECT_NE(drop.dropAction(), Qt::MoveAction) << "the drag must not remove what moved";
}

// "Add a folder…" from the button and from the menu do the same: a folder
// with subfolders asks once whether to take them; what the folder held that
// is not a photo is named, with why.
TEST_F(MakerHabits, AddingAFolderAsksAboutSubfoldersAndSaysWhatItLeftOut)
{
    WriteBytes(Folder.File("Holiday/notes.txt"), {'n', 'o', 't', 'e', 's', ' ', 'o', 'n', ' ', 'a', ' ', 'd'});
    WriteBytes(Folder.File("Holiday/empty.jpg"), {});
    ShowWindow();
    Answer = {Path("Holiday")};
    QTest::mouseClick(Window.findChild<QPushButton*>("AddFolderButton"), Qt::LeftButton);
    EXPECT_EQ(Asked[TQuestion::Subfolders].size(), 1);
    EXPECT_EQ(Names(), "a.jpg b.jpg c.jpg d.jpg") << "this folder only";
    const QString notice = Window.NoticeText();
    EXPECT_TRUE(notice.contains("2 files were left out")) << notice.toStdString();
    EXPECT_TRUE(notice.contains("empty.jpg (empty)")) << notice.toStdString();
    EXPECT_TRUE(notice.contains("notes.txt (not a photo")) << notice.toStdString();

    Window.Document().Undo().undo();
    Answers[TQuestion::Subfolders] = QMessageBox::Yes;
    Window.FindAction("AddFolder")->trigger();
    EXPECT_EQ(Asked[TQuestion::Subfolders].size(), 2) << "the menu asks as the button does";
    EXPECT_EQ(Names(), "a.jpg b.jpg c.jpg d.jpg e.jpg");
    EXPECT_EQ(Window.FindAction("AddFolderWithSubfolders"), nullptr) << "one command, the choice offered once";

    Answers[TQuestion::Subfolders] = QMessageBox::Cancel;
    Window.FindAction("AddFolder")->trigger();
    EXPECT_EQ(Window.Photos().rowCount(), 5) << "cancelled: nothing added";
    EXPECT_TRUE(Asked[TQuestion::Duplicates].isEmpty());
}

// A photo in the album already is added again only when asked for.
TEST_F(MakerHabits, APhotoAddedTwiceAsksFirst)
{
    AddFour();
    const QStringList again{Path("Holiday/b.jpg"), Path("Holiday/more/e.jpg")};
    Window.AddPaths(again, TMakerWindow::TFolders::Ask);
    ASSERT_EQ(Asked[TQuestion::Duplicates].size(), 1);
    EXPECT_TRUE(Asked[TQuestion::Duplicates][0].contains("b.jpg")) << Asked[TQuestion::Duplicates][0].toStdString();
    EXPECT_EQ(Names(), "a.jpg b.jpg c.jpg d.jpg e.jpg") << "skipped: e.jpg alone is new";
    Answers[TQuestion::Duplicates] = QMessageBox::Cancel;
    Window.AddPaths(again, TMakerWindow::TFolders::Ask);
    EXPECT_EQ(Window.Photos().rowCount(), 5);
    Answers[TQuestion::Duplicates] = QMessageBox::Yes;
    Window.AddPaths(again, TMakerWindow::TFolders::Ask);
    EXPECT_EQ(Names(), "a.jpg b.jpg c.jpg d.jpg e.jpg b.jpg e.jpg");

    // Dropped onto the grid: the same question.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(Path("Holiday/a.jpg"))});
    Answers[TQuestion::Duplicates] = QMessageBox::No;
    Window.Photos().dropMimeData(&files, Qt::CopyAction, 0, 0, {});
    EXPECT_EQ(Asked[TQuestion::Duplicates].size(), 4);
    EXPECT_EQ(Window.Photos().rowCount(), 7);
}

// Every screen of the maker (the empty window, each tab, the dialog that
// lists the album for xscreensaver): its Alt+letters, in the menu bar, the
// tabs, the buttons, the labels and the panes, are all different, and so
// are the menus' own; no command's key is given twice. A clash makes Qt
// focus a control instead of pressing it.
TEST_F(MakerHabits, NoTwoMnemonicsOrKeysClashOnAnyScreen)
{
    ShowWindow();
    struct TMnemonic {
        QString Where, Text;
    };
    // The Alt+letters a person can press on Top as it shows now.
    auto collect = [](QWidget& top) {
        std::map<int, std::vector<TMnemonic>> keys;
        auto take = [&](const QString& where, const QString& text) {
            QKeySequence key = QKeySequence::mnemonic(text);
            if (!key.isEmpty())
                keys[key[0].toCombined()].push_back({where, text});
        };
        for (QWidget* w : top.findChildren<QWidget*>()) {
            if (!w->isVisible() || w->window() != &top)
                continue;
            if (auto* b = qobject_cast<QAbstractButton*>(w); b && !qobject_cast<QToolButton*>(w))
                take(w->metaObject()->className(), b->text());
            else if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy())
                take("QLabel", l->text());
            else if (auto* g = qobject_cast<QGroupBox*>(w))
                take("QGroupBox", g->title());
            else if (auto* t = qobject_cast<QTabBar*>(w))
                for (int i = 0; i < t->count(); ++i)
                    take("tab", t->tabText(i));
            else if (auto* m = qobject_cast<QMenuBar*>(w))
                for (QAction* a : m->actions())
                    take("menu", a->text());
        }
        return keys;
    };
    auto expectUnique = [](const std::map<int, std::vector<TMnemonic>>& keys, const std::string& screen) {
        int count = 0;
        for (const auto& [key, holders] : keys) {
            count += int(holders.size());
            if (holders.size() > 1) {
                std::string who;
                for (const auto& h : holders)
                    who += " [" + h.Where.toStdString() + " " + h.Text.toStdString() + "]";
                ADD_FAILURE() << screen << ": "
                              << QKeySequence(QKeyCombination::fromCombined(key)).toString().toStdString() << " on"
                              << who;
            }
        }
        return count;
    };
    EXPECT_GE(expectUnique(collect(Window), "the empty window"), 8);
    AddFour();
    for (int tab = 0; tab < Window.Tabs().count(); ++tab) {
        Window.Tabs().setCurrentIndex(tab);
        QApplication::processEvents();
        EXPECT_GE(expectUnique(collect(Window), Window.Tabs().tabText(tab).remove('&').toStdString()), 9);
    }
    // Each menu's own letters, and every command's key.
    QSet<QString> shortcuts;
    for (QAction* menu : Window.menuBar()->actions()) {
        std::map<int, std::vector<TMnemonic>> letters;
        for (QAction* a : menu->menu()->actions()) {
            if (a->isSeparator())
                continue;
            if (QKeySequence key = QKeySequence::mnemonic(a->text()); !key.isEmpty())
                letters[key[0].toCombined()].push_back({menu->text(), a->text()});
            else
                ADD_FAILURE() << a->text().toStdString() << " has no letter";
            for (const QKeySequence& k : a->shortcuts()) {
                EXPECT_FALSE(shortcuts.contains(k.toString())) << k.toString().toStdString();
                shortcuts.insert(k.toString());
            }
        }
        expectUnique(letters, menu->text().toStdString());
    }
    ASSERT_TRUE(Save(Path("Keys.scr")));
    TScreenSaverSetup setup(Path("Keys.scr"));
    setup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&setup));
    expectUnique(collect(setup), "Use as screen saver");

    // The letters act: Alt+L on the music tab plays the music (a clash
    // would only focus the button).
    WriteBytes(Folder.File("tune.mid"),
               {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 1, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0});
    ASSERT_TRUE(Window.Music().SetMusicFile(Path("tune.mid")));
    Window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
    QTest::keyClick(&Window, Qt::Key_M, Qt::AltModifier);
    EXPECT_EQ(Window.Tabs().currentWidget(), &Window.Music());
    QTest::keyClick(&Window, Qt::Key_L, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Window.Music().Playing(); }, 2000)) << "Alt+L played the music";
    Window.Music().Stop();
}

// F10 opens the menu, as on most desktops.
TEST_F(MakerHabits, F10OpensTheMenu)
{
    ShowWindow();
    QTest::keyClick(&Window, Qt::Key_F10);
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 2000));
    EXPECT_EQ(QApplication::activePopupWidget(), Window.menuBar()->actions().front()->menu());
    QApplication::activePopupWidget()->close();
}

// What the status bar, the save's progress and the music's error say is
// what a screen reader reads: their text is their name, not a fixed label
// in its place. (That it hears each change is read over AT-SPI, by
// tests/maker/accessible_tree.py: only a real accessibility bridge sends
// the events.)
TEST_F(MakerHabits, LiveTextsAreTheirOwnNames)
{
    ShowWindow();
    auto* status = Window.findChild<QLabel*>("PhotoCount");
    ASSERT_NE(status, nullptr);
    auto nameOf = [](QObject* o) { return QAccessible::queryAccessibleInterface(o)->text(QAccessible::Name); };
    AddFour();
    EXPECT_TRUE(status->text().startsWith("4 photos")) << status->text().toStdString();
    EXPECT_EQ(nameOf(status), status->text());

    WriteBytes(Folder.File("fake.mid"), {'n', 'o', 't', ' ', 'm', 'i', 'd', 'i'});
    EXPECT_FALSE(Window.Music().SetMusicFile(Path("fake.mid")));
    const QString error = Window.Music().ErrorText();
    EXPECT_FALSE(error.isEmpty());
    QLabel* errorLabel = nullptr;
    for (QLabel* l : Window.Music().findChildren<QLabel*>())
        if (l->text() == error)
            errorLabel = l;
    ASSERT_NE(errorLabel, nullptr);
    EXPECT_EQ(nameOf(errorLabel), error);

    QSignalSpy saved(&Window, &TMakerWindow::Saved);
    ASSERT_TRUE(Window.SaveTo(Path("Live.scr")));
    auto* progress = Window.findChild<QLabel*>("SaveProgressText");
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(nameOf(progress), progress->text());
    EXPECT_FALSE(progress->text().isEmpty());
    ASSERT_TRUE(saved.wait(60000));
    EXPECT_TRUE(status->text().contains("saved as Live.scr")) << status->text().toStdString();
    EXPECT_EQ(nameOf(status), status->text());

    // The preview's error too.
    Window.Photos().Remove({0, 1, 2, 3});
    EXPECT_FALSE(Window.Preview().Play());
    QLabel* previewError = nullptr;
    for (QLabel* l : Window.Preview().findChildren<QLabel*>())
        if (l->text() == Window.Preview().ErrorText())
            previewError = l;
    ASSERT_NE(previewError, nullptr);
    EXPECT_EQ(nameOf(previewError), Window.Preview().ErrorText());
}

// The window opens within its screen (the offscreen screen is 800 x 600:
// smaller than the 1000 x 680 the window likes), and every choice of every
// combo box fits in it uncut.
TEST_F(MakerHabits, TheWindowFitsItsScreenAndCombosTheirTexts)
{
    AddFour();
    ShowWindow();
    const QRect screen = Window.screen()->availableGeometry();
    EXPECT_LE(Window.frameGeometry().width(), screen.width());
    EXPECT_LE(Window.frameGeometry().height(), screen.height());
    // Nor does it need more than a 1920 x 1080 screen at twice the scale has.
    EXPECT_LE(Window.minimumSizeHint().width(), std::min(screen.width(), 1920 / 2 * 9 / 10));
    EXPECT_LE(Window.minimumSizeHint().height(), std::min(screen.height(), 1080 / 2 * 9 / 10));
    int combos = 0;
    for (QComboBox* box : Window.findChildren<QComboBox*>()) {
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = box->isEditable();
        const QRect field =
            box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        for (int i = 0; i < box->count(); ++i)
            EXPECT_LE(box->fontMetrics().horizontalAdvance(box->itemText(i)), field.width())
                << box->objectName().toStdString() << ": " << box->itemText(i).toStdString() << " is cut";
        ++combos;
    }
    EXPECT_GE(combos, 4);
}

// Ctrl+Z takes back a transition left out and a backdrop chosen, as it
// takes back a photo removed; the panes show each step.
TEST_F(MakerHabits, UndoCoversTheTransitionsTheOptionsAndTheMusic)
{
    ShowWindow();
    AddFour();
    WriteBytes(Folder.File("tune.mid"),
               {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 1, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0});
    Window.Transitions().EffectBox(7)->click();
    Window.findChild<QComboBox*>("Backdrop")->setCurrentIndex(int(TBackdrop::Blur));
    ASSERT_TRUE(Window.Music().SetMusicFile(Path("tune.mid")));
    EXPECT_EQ(Window.Document().Options().Music, Folder.File("tune.mid"));
    auto undo = [&] { QTest::keyClick(&Window, Qt::Key_Z, Qt::ControlModifier); };
    undo();
    EXPECT_TRUE(Window.Music().MusicFile().isEmpty());
    undo();
    EXPECT_EQ(Window.findChild<QComboBox*>("Backdrop")->currentIndex(), int(TBackdrop::Black));
    undo();
    EXPECT_TRUE(Window.Transitions().EffectBox(7)->isChecked());
    EXPECT_EQ(Window.Document().Options().Effects.size(), 35u);
    QTest::keyClick(&Window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(Window.Transitions().EffectBox(7)->isChecked()) << "and redone";
}

// The preview is the shape of a screen, whatever the tab's, and plays the
// album's music when asked (the show writes it out to play it).
TEST_F(MakerHabits, ThePreviewIsWideAndPlaysTheMusicWhenAsked)
{
    TScopedEnv runtime{"XDG_RUNTIME_DIR", Folder.File("run")};
    ASSERT_TRUE(QDir().mkpath(Path("run")));
    QFile::setPermissions(Path("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    WriteBytes(Folder.File("tune.mid"),
               {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 1, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0});
    ShowWindow();
    AddFour();
    ASSERT_TRUE(Window.Music().SetMusicFile(Path("tune.mid")));
    Window.Tabs().setCurrentWidget(Window.Preview().parentWidget());
    for (QSize size : {QSize(780, 580), QSize(700, 560)}) {
        Window.resize(size);
        QApplication::processEvents();
        const QWidget* show = Window.Preview().ShowWidget();
        EXPECT_NEAR(double(show->width()) / show->height(), 16.0 / 9.0, 0.03)
            << show->width() << "x" << show->height() << " in " << Window.Preview().width() << "x"
            << Window.Preview().height() << " in " << Window.Preview().parentWidget()->width() << "x"
            << Window.Preview().parentWidget()->height();
    }
    auto written = [&] { return QDir(Path("run/lumenfold")).entryList(QDir::Files).size(); };
    ASSERT_TRUE(Window.Preview().Play()) << Window.Preview().ErrorText().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window.Preview().Playing(); }, 60000))
        << Window.Preview().ErrorText().toStdString();
    EXPECT_EQ(written(), 0) << "silent unless asked";
    Window.Preview().Stop();
    Window.PreviewMusic().setChecked(true);
    // What was built plays again, now with its music.
    ASSERT_TRUE(Window.Preview().Play()) << Window.Preview().ErrorText().toStdString();
    EXPECT_TRUE(Window.Preview().Playing());
    EXPECT_TRUE(QTest::qWaitFor([&] { return written() > 0; }, 10000)) << "the music written to be played";
    Window.Preview().Stop();
}

} // namespace
