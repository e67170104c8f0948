// SPDX-License-Identifier: GPL-3.0-or-later
// The window's commands: the menus, the tool bar and the shortcuts, and
// the edits they make on the selected photos.
#include "maker/ui/MakerWindow.h"

#include "maker/document/AlbumDocument.h"
#include "maker/document/PhotoList.h"
#include "maker/ui/PhotoGrid.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace lf::maker {

namespace {

// The desktop's key for a command, or the usual one where the platform
// names none (the offscreen platform names few).
QList<QKeySequence> StandardKeys(QKeySequence::StandardKey key, const char* usual)
{
    // The platform may name several keys for one command, and all of them are kept; the usual key
    // is used only when there are none.
    QList<QKeySequence> keys = QKeySequence::keyBindings(key);
    return keys.isEmpty() ? QList<QKeySequence>{QKeySequence(QString::fromLatin1(usual))} : keys;
}

} // namespace

// The window owns the action and the menu only shows it. The object name is how FindAction gets at
// it later, so a changed name must be changed in BuildToolBar and UpdateSelectionActions too. The
// action is returned so that a caller can add an icon.
QAction* TMakerWindow::AddAction(QMenu* menu, const QString& text, const char* name, const QList<QKeySequence>& keys,
                                 std::function<void()> slot)
{
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    a->setShortcuts(keys);
    connect(a, &QAction::triggered, this, std::move(slot));
    menu->addAction(a);
    addAction(a); // a shortcut works wherever the focus is
    return a;
}

// Has to run before BuildToolBar, which looks up the actions made here by name. The document must
// exist by then, as the Edit menu takes its undo and redo actions from it. The menus stand in the
// bar in the order of these calls.
void TMakerWindow::BuildActions()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    AddAction(file, tr("&Open album…"), "OpenAlbum", StandardKeys(QKeySequence::Open, "Ctrl+O"),
              [this] { OpenFromDialog(); });
    // The icon belongs to the action, so the tool bar button made from the same action shows it as
    // well.
    AddAction(file, tr("&Save"), "Save", StandardKeys(QKeySequence::Save, "Ctrl+S"), [this] {
        Save();
    })->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    AddAction(file, tr("Save &as…"), "SaveAs", StandardKeys(QKeySequence::SaveAs, "Ctrl+Shift+S"),
              [this] { SaveAs(); });
    file->addSeparator();
    AddAction(file, tr("&Use as screen saver…"), "UseAsScreenSaver", {QKeySequence(tr("Ctrl+Shift+U"))},
              [this] { UseAsScreenSaver(); });
    file->addSeparator();
    // Quitting closes the window as its frame button does, so closeEvent has its say first.
    AddAction(file, tr("&Quit"), "Quit", StandardKeys(QKeySequence::Quit, "Ctrl+Q"), [this] { close(); });
    BuildEditMenu();
    BuildPhotosMenu();
    // F10 opens the menu, as on most desktops.
    auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    menuKey->setObjectName("OpenMenu");
    connect(menuKey, &QShortcut::activated, this, [this] {
        // front() must not be called on an empty list, hence the test.
        if (!menuBar()->actions().isEmpty())
            menuBar()->setActiveAction(menuBar()->actions().front());
    });
}

void TMakerWindow::BuildEditMenu()
{
    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    // The undo stack makes these two actions itself and keeps their text and enabled state in step
    // with its contents. That is why they do not go through AddAction and get their name, keys and
    // places by hand below.
    QAction* undo = FDocument->Undo().createUndoAction(this, tr("&Undo"));
    undo->setObjectName("Undo");
    undo->setShortcuts(StandardKeys(QKeySequence::Undo, "Ctrl+Z"));
    QAction* redo = FDocument->Undo().createRedoAction(this, tr("&Redo"));
    redo->setObjectName("Redo");
    redo->setShortcuts(StandardKeys(QKeySequence::Redo, "Ctrl+Shift+Z"));
    for (QAction* a : {undo, redo}) {
        edit->addAction(a);
        // Added to the window as well as to the menu, as AddAction does, so that the keys work
        // wherever the focus is.
        addAction(a);
    }
    edit->addSeparator();
    AddAction(edit, tr("Remo&ve selected photos"), "Remove", StandardKeys(QKeySequence::Delete, "Del"),
              [this] { RemoveSelected(); });
    // The grid is looked up when the command runs, not when the menu is built.
    AddAction(edit, tr("Select &all"), "SelectAll", StandardKeys(QKeySequence::SelectAll, "Ctrl+A"),
              [this] { FView->selectAll(); });
}

void TMakerWindow::BuildPhotosMenu()
{
    QMenu* photos = menuBar()->addMenu(tr("&Photos"));
    AddAction(photos, tr("Add &photos…"), "AddPhotos", {QKeySequence(tr("Ctrl+Shift+A"))}, [this] {
        AddFromDialog(TChoice::Photos);
    })->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    AddAction(photos, tr("Add a &folder…"), "AddFolder", {QKeySequence(tr("Ctrl+Shift+F"))}, [this] {
        AddFromDialog(TChoice::Folder);
    })->setIcon(style()->standardIcon(QStyle::SP_DirIcon));
    photos->addSeparator();
    // Ctrl+Up and Ctrl+Down, as list editors move a line.
    AddAction(photos, tr("Move &earlier"), "MoveEarlier", {QKeySequence(tr("Ctrl+Up"))}, [this] { MoveSelected(-1); });
    AddAction(photos, tr("Move &later"), "MoveLater", {QKeySequence(tr("Ctrl+Down"))}, [this] { MoveSelected(1); });
    // The whole number of photos serves as a distance that is surely far enough; MoveSelected cuts
    // it off at the start or the end of the list.
    AddAction(photos, tr("Move to the &start"), "MoveFirst", {QKeySequence(tr("Ctrl+Home"))},
              [this] { MoveSelected(-int(Photos().Items().size())); });
    AddAction(photos, tr("Move to the en&d"), "MoveLast", {QKeySequence(tr("Ctrl+End"))},
              [this] { MoveSelected(int(Photos().Items().size())); });
    photos->addSeparator();
    // The number is in quarter turns, negative to the left.
    AddAction(photos, tr("R&otate left"), "RotateLeft", {QKeySequence(tr("Ctrl+L"))}, [this] { TurnSelected(-1); });
    AddAction(photos, tr("Rotate &right"), "RotateRight", {QKeySequence(tr("Ctrl+R"))}, [this] { TurnSelected(1); });
    photos->addSeparator();
    // Sorting works on the whole list whatever is selected, so UpdateSelectionActions leaves the
    // sort commands alone.
    AddAction(photos, tr("Sort by &name"), "SortByName", {QKeySequence(tr("Ctrl+Shift+N"))},
              [this] { Photos().Sort(TPhotoList::TSort::Name); });
    AddAction(photos, tr("Sort by date &taken"), "SortByDate", {QKeySequence(tr("Ctrl+Shift+T"))},
              [this] { Photos().Sort(TPhotoList::TSort::Date); });
    photos->addSeparator();
    AddAction(photos, tr("&Clear the place of the selected photos"), "ClearPlace", {QKeySequence(tr("Ctrl+Shift+L"))},
              [this] { Photos().ClearPlace(SelectedRows()); });
}

// The commands a new user looks for first, in sight: the empty window's
// text says "press Save".
void TMakerWindow::BuildToolBar()
{
    QToolBar* bar = addToolBar(tr("Main"));
    bar->setObjectName("MainToolBar");
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The bar shows the menu's own actions, not copies, so a command disabled or changed in one
    // place is so in the other.
    for (const char* name : {"AddPhotos", "AddFolder", "Save"})
        bar->addAction(FindAction(name));
    // The button Qt shows when the bar is too narrow for its commands.
    if (auto* more = bar->findChild<QToolButton*>("qt_toolbar_ext_button"))
        more->setAccessibleName(tr("More commands"));
}

// Commands on the selected photos are there only while some are selected.
void TMakerWindow::UpdateSelectionActions()
{
    // A view has no selection model until it is given a model; that counts as nothing selected.
    const bool any = FView->selectionModel() && FView->selectionModel()->hasSelection();
    for (const char* name :
         {"Remove", "MoveEarlier", "MoveLater", "MoveFirst", "MoveLast", "RotateLeft", "RotateRight"})
        if (QAction* a = FindAction(name))
            a->setEnabled(any);
}

// The selection comes in no promised order, so the rows are sorted: rows 5, 2 and 9 come back as
// 2, 5, 9. MoveSelected and TurnSelected rely on this when they take front() as the first selected
// row and back() as the last. The view must have its model by now.
QList<int> TMakerWindow::SelectedRows() const
{
    QList<int> rows;
    for (const auto& index : FView->selectionModel()->selectedIndexes())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TMakerWindow::SelectRows(int first, int count)
{
    // Both ends belong to the range, hence the minus one: first 4 and count 3 select rows 4 to 6.
    // Count must be at least 1.
    QItemSelection rows(Photos().index(first), Photos().index(first + count - 1));
    FView->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the current photo, from which the arrow keys go on, without touching the
    // selection just made.
    FView->selectionModel()->setCurrentIndex(Photos().index(first), QItemSelectionModel::NoUpdate);
    FView->scrollTo(Photos().index(first));
}

void TMakerWindow::RemoveSelected()
{
    QList<int> rows = SelectedRows();
    if (!rows.isEmpty())
        Photos().Remove(rows);
}

// By places in the order: the selected photos move together, and stay
// selected so that the next press moves them on.
void TMakerWindow::MoveSelected(int by)
{
    QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return;
    const int count = int(Photos().Items().size());
    // The target is a gap between photos, counted before the move: 0 is before the first photo and
    // count is after the last. Of ten photos with rows 2 and 3 selected, one step later gives
    // min(10, 3 + 1 + 1) = 5, the gap after row 4; one step earlier gives max(0, 2 - 1) = 1.
    const int to = by < 0 ? std::max(0, rows.front() + by) : std::min(count, rows.back() + 1 + by);
    // Move tells the row where the first of the moved photos now stands. Selecting a single run
    // from there relies on their standing side by side, even if the selection had gaps before.
    const int first = Photos().Move(rows, to);
    SelectRows(first, int(rows.size()));
}

void TMakerWindow::TurnSelected(int quarters)
{
    QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return;
    // Turning changes no photo's place, so the row numbers taken before it still hold afterwards;
    // indexes have to be asked for anew.
    Photos().Turn(rows, quarters);
    // The list was replaced: the same photos stay selected.
    QItemSelection selection;
    // Each row is added as a range of its own, because the selected rows may have gaps that
    // SelectRows, with its single run, would fill.
    for (int row : rows)
        selection.select(Photos().index(row), Photos().index(row));
    FView->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    FView->selectionModel()->setCurrentIndex(Photos().index(rows.front()), QItemSelectionModel::NoUpdate);
}

} // namespace lf::maker
