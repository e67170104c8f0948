// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker/ui/MakerWindow.h"

#include "maker/document/AlbumDocument.h"
#include "maker/document/PhotoList.h"
#include "maker/document/Thumbnailer.h"
#include "maker/ui/PhotoDelegate.h"
#include "maker/ui/PhotoGrid.h"
#include "maker/ui/PreviewFrame.h"
#include "maker/ui/panes/LiveText.h"
#include "maker/ui/panes/MusicPane.h"
#include "maker/ui/panes/OptionsPane.h"
#include "maker/ui/panes/PreviewPane.h"
#include "maker/ui/panes/ScreenSaverSetup.h"
#include "maker/ui/panes/TimingBox.h"
#include "maker/ui/panes/TransitionsPane.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>

namespace lf::maker {

namespace {

// Counts in decimal units. Below 1,000,000 bytes it rounds up to whole kB, so 1 byte shows as 1 kB
// and 1,500 as 2 kB, and only an empty size reads 0 kB. From 1,000,000 on it gives one decimal:
// exactly that many bytes read 1.0 MB.
QString Megabytes(qint64 bytes)
{
    if (bytes < 1000000)
        return QString::number((bytes + 999) / 1000) + QStringLiteral(" kB");
    return QString::number(double(bytes) / 1e6, 'f', 1) + QStringLiteral(" MB");
}

QString PhotoCount(size_t n) { return n == 1 ? QStringLiteral("1 photo") : QStringLiteral("%1 photos").arg(n); }

// The desktop's key for a command, or the usual one where the platform
// names none (the offscreen platform names few).
QList<QKeySequence> StandardKeys(QKeySequence::StandardKey key, const char* usual)
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(key);
    // keyBindings gives every key the platform has for the command, and QAction::setShortcuts
    // takes them all. The usual key is used only when that list is empty, so it never competes
    // with a desktop's own choice.
    return keys.isEmpty() ? QList<QKeySequence>{QKeySequence(QString::fromLatin1(usual))} : keys;
}

// Names for a list in a sentence: the first few, then how many more.
QString SomeNames(const QStringList& names)
{
    // Ten names give the first eight, joined by commas, and then "and 2 more". Eight or fewer are
    // listed whole, since mid() stops at the end of the list.
    constexpr qsizetype Shown = 8;
    QString text = names.mid(0, Shown).join(QStringLiteral(", "));
    if (names.size() > Shown)
        text += QStringLiteral(" and %1 more").arg(names.size() - Shown);
    return text;
}

// Looks one level down only. A plain file or a path that does not exist gives false, and hidden
// folders do not count, as the filter does not ask for them.
bool HasSubfolders(const QString& path)
{
    return QFileInfo(path).isDir() && !QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty();
}

} // namespace

// The order of building matters: the grid comes before the tabs that hold it, the tabs before
// BuildPanes adds to them, the panes before ShowOptions fills them, the status bar before Refresh
// writes to it, and the actions before the tool bar looks them up by name. The document's signals
// are connected only once all this stands.
TMakerWindow::TMakerWindow(QWidget* parent) : QMainWindow(parent), FDocument(std::make_unique<TAlbumDocument>())
{
    setObjectName("MakerWindow");
    setAcceptDrops(true);
    // Thumbnails as sharp as the screen: at twice the density the grid's
    // 160 points are 320 pixels, which the cached 256 come closest to.
    FDocument->Thumbnailer().SetShownSize(int(std::ceil(ShownThumbnailSize * devicePixelRatioF())));
    BuildPhotoGrid();

    FTabs = new QTabWidget;
    FTabs->setObjectName("Panes");
    FTabs->setAccessibleName(tr("Album panes"));
    FTabs->addTab(FView, tr("P&hotos"));
    BuildPanes();

    FPages = new QStackedWidget;
    // Refresh picks the page by its index: 0 is the drop area, 1 the tabs. Adding them in another
    // order would show the wrong one. The notice sits above both, outside the stack.
    FPages->addWidget(BuildDropArea());
    FPages->addWidget(FTabs);
    auto* central = new QWidget;
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(BuildNotice());
    column->addWidget(FPages, 1);
    setCentralWidget(central);

    auto* dock = new QDockWidget(tr("Photo options"), this);
    dock->setObjectName("OptionsDock");
    // Movable alone: the dock can go to another side, but can be neither closed nor floated.
    dock->setFeatures(QDockWidget::DockWidgetMovable);
    // Scrolled when the screen is too short for all of it, so that the
    // window never needs more than its screen has.
    auto* scroll = new QScrollArea;
    scroll->setObjectName("OptionsScroll");
    scroll->setAccessibleName(tr("Photo options"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* options = new TOptionsPane(*FDocument);
    scroll->setWidget(options);
    // As wide as the form wants, the scroll bar beside it.
    scroll->setMinimumWidth(options->minimumSizeHint().width() + scroll->verticalScrollBar()->sizeHint().width());
    dock->setWidget(scroll);
    addDockWidget(Qt::RightDockWidgetArea, dock);
    // Called by hand, because OptionsChanged is connected further down and the panes need the
    // document's choices from the start.
    ShowOptions();

    BuildStatusBar();
    BuildActions();
    BuildToolBar();
    connect(FDocument.get(), &TAlbumDocument::Changed, this, &TMakerWindow::Refresh);
    connect(FDocument.get(), &TAlbumDocument::OptionsChanged, this, &TMakerWindow::ShowOptions);
    connect(FDocument.get(), &TAlbumDocument::Error, this, &TMakerWindow::ShowError);
    connect(FDocument.get(), &TAlbumDocument::SaveStarted, this, [this] { ShowSaving(true); });
    connect(FDocument.get(), &TAlbumDocument::SaveProgress, this, &TMakerWindow::SaveProgress);
    connect(FDocument.get(), &TAlbumDocument::SaveFinished, this, &TMakerWindow::SaveFinished);
    // Files dropped at a place in the list come with that row. Their folders are taken with all
    // subfolders, so the subfolder question in AddPaths is not asked in the middle of a drop.
    Photos().OnDropFiles = [this](const QStringList& paths, int row) {
        AddPaths(paths, TFolders::WithSubfolders, row);
    };
    FitScreen();
    // No Changed has reached the window yet, so the first count, title, page and enabled commands
    // are set here.
    Refresh();
}

TMakerWindow::~TMakerWindow()
{
    // The callback holds this window's pointer, and the list belongs to the document, which is
    // still alive until the members are destroyed.
    Photos().OnDropFiles = nullptr;
    // The children go in QWidget's destructor, after this one, and the
    // document before them: the tabs and the document then still signal,
    // and must not reach this window.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
    // The document is held by FDocument and is not a child of the window, so the loop above does
    // not find it.
    QObject::disconnect(FDocument.get(), nullptr, this, nullptr);
}

// 1000 x 680 where the screen has room, else nine tenths of what it has:
// at twice the scale a 1920 x 1080 screen holds 960 x 540 points.
void TMakerWindow::FitScreen()
{
    const QScreen* where = screen() ? screen() : QGuiApplication::primaryScreen();
    QSize size(1000, 680);
    // boundedTo takes the smaller of the two for width and height apart. A free area of 1280 x 720
    // allows 1152 x 648, which gives 1000 x 648; one of 960 x 540 gives 864 x 486. With no screen
    // known the full size stays.
    if (where)
        size = size.boundedTo(where->availableGeometry().size() * 9 / 10);
    resize(size);
}

void TMakerWindow::BuildPhotoGrid()
{
    FView = new TPhotoGrid;
    FView->setObjectName("PhotoGrid");
    FView->setAccessibleName(tr("Photos of the album"));
    FView->setAccessibleDescription(
        tr("Drag or press Ctrl+Up and Ctrl+Down to change the order; Delete removes the selected photos"));
    FView->setItemDelegate(new TPhotoDelegate(Photos(), FView));
    // setModel gives the view a new selection model, so the connection below has to come after it;
    // made earlier, it would listen to one no longer in use.
    FView->setModel(&Photos());
    connect(FView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TMakerWindow::UpdateSelectionActions);
    // A model reset clears the selection without selectionChanged, so the commands would stay
    // enabled with nothing selected if this signal were not heard too.
    connect(&Photos(), &QAbstractItemModel::modelReset, this, &TMakerWindow::UpdateSelectionActions);
}

// The page shown while the album has no photos. Its buttons run the same functions as the menu
// commands, so both ways in behave alike.
QWidget* TMakerWindow::BuildDropArea()
{
    auto* page = new QWidget;
    page->setObjectName("DropArea");
    page->setAccessibleName(tr("Start: add photos"));
    auto* layout = new QVBoxLayout(page);
    layout->addStretch();
    auto* text =
        new QLabel(tr("<h2>Drop photos or a folder of photos here</h2>"
                      "<p>or add them with the buttons below. Then press Save to make an album: "
                      "one file that is the screen saver.</p>"));
    text->setTextFormat(Qt::RichText);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    struct TButton {
        QString Text, Name;
        std::function<void()> Do;
    };
    for (const auto& b : {TButton{tr("&Add photos…"), "AddPhotosButton", [this] { AddFromDialog(TChoice::Photos); }},
                          TButton{tr("Add a fol&der…"), "AddFolderButton", [this] { AddFromDialog(TChoice::Folder); }},
                          TButton{tr("&Open an album…"), "OpenAlbumButton", [this] { OpenFromDialog(); }}}) {
        auto* button = new QPushButton(b.Text);
        button->setObjectName(b.Name);
        // A screen reader should not read the mnemonic's mark or the dots: "Add a fol&der…"
        // becomes "Add a folder".
        button->setAccessibleName(QString(b.Text).remove('&').remove(QStringLiteral("…")));
        connect(button, &QPushButton::clicked, this, b.Do);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addStretch();
    return page;
}

// A line above the photos that says what an addition left out, until it
// is closed or the next addition says something else.
QWidget* TMakerWindow::BuildNotice()
{
    FNotice = new QFrame;
    FNotice->setObjectName("Notice");
    FNotice->setFrameShape(QFrame::StyledPanel);
    FNotice->setAutoFillBackground(true);
    FNotice->setBackgroundRole(QPalette::ToolTipBase);
    FNoticeText = new QLabel;
    FNoticeText->setTextFormat(Qt::PlainText); // file names are the user's, not markup
    FNoticeText->setWordWrap(true);
    FNoticeText->setAccessibleDescription(tr("What the last addition left out"));
    FNoticeText->setForegroundRole(QPalette::ToolTipText);
    auto* close = new QPushButton(tr("Close"));
    close->setObjectName("CloseNotice");
    close->setAccessibleName(tr("Close the notice"));
    // An empty text is what hides the notice; ShowNotice both sets the text and decides on showing
    // it.
    connect(close, &QPushButton::clicked, this, [this] { ShowNotice({}); });
    auto* row = new QHBoxLayout(FNotice);
    row->addWidget(FNoticeText, 1);
    row->addWidget(close, 0, Qt::AlignTop);
    FNotice->hide();
    return FNotice;
}

void TMakerWindow::BuildStatusBar()
{
    // The live texts are their own names: a screen reader reads (and hears
    // again) what they say, not a fixed label.
    FStatus = new QLabel;
    FStatus->setObjectName("PhotoCount");
    FStatus->setTextFormat(Qt::PlainText);
    FStatus->setAccessibleDescription(tr("Photo count and album size"));
    // An ordinary status bar widget, which Qt covers while a temporary message such as ShowError's
    // is up. The saving widgets below are permanent ones and stay in sight through it.
    statusBar()->addWidget(FStatus, 1);
    FSaveLabel = new QLabel;
    FSaveLabel->setObjectName("SaveProgressText");
    FSaveLabel->setTextFormat(Qt::PlainText);
    FSaveLabel->setAccessibleDescription(tr("Photo being saved and time left"));
    FSaveBar = new QProgressBar;
    FSaveBar->setAccessibleName(tr("Saving progress"));
    FSaveBar->setMaximumWidth(200);
    FCancelButton = new QPushButton(tr("Cancel"));
    FCancelButton->setObjectName("CancelSave");
    FCancelButton->setAccessibleName(tr("Cancel saving"));
    // Goes straight to the document. The window does not change its own state here; it learns of
    // the end through SaveFinished, with cancelled set.
    connect(FCancelButton, &QPushButton::clicked, FDocument.get(), &TAlbumDocument::CancelSave);
    for (QWidget* w :
         {static_cast<QWidget*>(FSaveLabel), static_cast<QWidget*>(FSaveBar), static_cast<QWidget*>(FCancelButton)}) {
        statusBar()->addPermanentWidget(w);
        w->hide();
    }
}

// Makes a command, puts it in Menu and gives it back so that the caller can add an icon. The
// window is its parent, which is how FindAction finds it by name.
QAction* TMakerWindow::AddAction(QMenu* menu, const QString& text, const char* name, const QList<QKeySequence>& keys,
                                 std::function<void()> slot)
{
    auto* a = new QAction(text, this);
    // Refresh, UpdateSelectionActions and BuildToolBar look commands up by this name, so a name
    // changed in a menu has to be changed there as well.
    a->setObjectName(name);
    a->setShortcuts(keys);
    connect(a, &QAction::triggered, this, std::move(slot));
    menu->addAction(a);
    addAction(a); // a shortcut works wherever the focus is
    return a;
}

void TMakerWindow::BuildActions()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    AddAction(file, tr("&Open album…"), "OpenAlbum", StandardKeys(QKeySequence::Open, "Ctrl+O"),
              [this] { OpenFromDialog(); });
    AddAction(file, tr("&Save"), "Save", StandardKeys(QKeySequence::Save, "Ctrl+S"), [this] {
        Save();
    })->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    AddAction(file, tr("Save &as…"), "SaveAs", StandardKeys(QKeySequence::SaveAs, "Ctrl+Shift+S"),
              [this] { SaveAs(); });
    file->addSeparator();
    AddAction(file, tr("&Use as screen saver…"), "UseAsScreenSaver", {QKeySequence(tr("Ctrl+Shift+U"))},
              [this] { UseAsScreenSaver(); });
    file->addSeparator();
    // Goes through close(), and so through closeEvent, which asks about unsaved changes and waits
    // for a running save.
    AddAction(file, tr("&Quit"), "Quit", StandardKeys(QKeySequence::Quit, "Ctrl+Q"), [this] { close(); });
    BuildEditMenu();
    BuildPhotosMenu();
    // F10 opens the menu, as on most desktops.
    auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    menuKey->setObjectName("OpenMenu");
    // Makes the first menu of the bar active, from where the arrow keys reach the others.
    connect(menuKey, &QShortcut::activated, this, [this] {
        if (!menuBar()->actions().isEmpty())
            menuBar()->setActiveAction(menuBar()->actions().front());
    });
}

void TMakerWindow::BuildEditMenu()
{
    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    // Qt's own undo and redo actions follow the undo stack: they turn on and off with it and add
    // the name of the step to the text given here. That is why they are not made through
    // AddAction.
    QAction* undo = FDocument->Undo().createUndoAction(this, tr("&Undo"));
    undo->setObjectName("Undo");
    undo->setShortcuts(StandardKeys(QKeySequence::Undo, "Ctrl+Z"));
    QAction* redo = FDocument->Undo().createRedoAction(this, tr("&Redo"));
    redo->setObjectName("Redo");
    redo->setShortcuts(StandardKeys(QKeySequence::Redo, "Ctrl+Shift+Z"));
    for (QAction* a : {undo, redo}) {
        edit->addAction(a);
        // As in AddAction, they are added to the window as well as to the menu.
        addAction(a);
    }
    edit->addSeparator();
    AddAction(edit, tr("Remo&ve selected photos"), "Remove", StandardKeys(QKeySequence::Delete, "Del"),
              [this] { RemoveSelected(); });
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
    // A step as long as the whole list goes past either end from any row, and MoveSelected cuts it
    // to the start or the end.
    AddAction(photos, tr("Move to the &start"), "MoveFirst", {QKeySequence(tr("Ctrl+Home"))},
              [this] { MoveSelected(-int(Photos().Items().size())); });
    AddAction(photos, tr("Move to the en&d"), "MoveLast", {QKeySequence(tr("Ctrl+End"))},
              [this] { MoveSelected(int(Photos().Items().size())); });
    photos->addSeparator();
    AddAction(photos, tr("R&otate left"), "RotateLeft", {QKeySequence(tr("Ctrl+L"))}, [this] { TurnSelected(-1); });
    AddAction(photos, tr("Rotate &right"), "RotateRight", {QKeySequence(tr("Ctrl+R"))}, [this] { TurnSelected(1); });
    photos->addSeparator();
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
    // The bar shows the menu's own actions, not copies, so Save turns grey here whenever Refresh
    // disables it. BuildActions must have run before.
    for (const char* name : {"AddPhotos", "AddFolder", "Save"})
        bar->addAction(FindAction(name));
    // The button Qt shows when the bar is too narrow for its commands.
    if (auto* more = bar->findChild<QToolButton*>("qt_toolbar_ext_button"))
        more->setAccessibleName(tr("More commands"));
}

void TMakerWindow::BuildPanes()
{
    // The transitions with the pace they play at: the user's own timing.
    auto* transitionsPage = new QWidget;
    transitionsPage->setObjectName("TransitionsPage");
    auto* column = new QVBoxLayout(transitionsPage);
    FTiming = new TTimingBox;
    FTransitions = new TTransitionsPane;
    FTransitions->setObjectName("TransitionsPane");
    column->addWidget(FTiming);
    column->addWidget(FTransitions, 1);
    FTabs->addTab(transitionsPage, tr("T&ransitions"));
    connect(FTransitions, &TTransitionsPane::Changed, this, [this] {
        // Starts from the document's present options and replaces only what this pane shows, so
        // that the choices made in the other panes are kept. The music pane does the same below.
        TMakerOptions o = FDocument->Options();
        o.Effects = FTransitions->ChosenEffects();
        o.EffectOrder = FTransitions->EffectOrder();
        o.PhotoOrder = FTransitions->PhotoOrder();
        o.Shuffle = FTransitions->PhotoShuffle();
        FDocument->SetOptions(o);
    });
    // The timing goes to the preview alone and is not written into the document's options.
    connect(FTiming, &TTimingBox::Changed, this, &TMakerWindow::UpdatePreviewSettings);
    FMusic = new TMusicPane;
    FMusic->setObjectName("MusicPane");
    FTabs->addTab(FMusic, tr("&Music"));
    connect(FMusic, &TMusicPane::Changed, this, [this] {
        TMakerOptions o = FDocument->Options();
        o.Music = FMusic->MusicFile().toStdString();
        FDocument->SetOptions(o);
    });
    FPreview = new TPreviewPane;
    FPreview->setObjectName("PreviewPane");
    // The preview plays an album file: it calls this function with a path, and the document writes
    // a copy of the album there.
    FPreview->SetAlbumWriter(
        [this](const std::string& path) { FDocument->WriteAlbumCopy(QString::fromStdString(path)); });
    FPreviewMusic = new QCheckBox(tr("Play the al&bum's music"));
    FPreviewMusic->setObjectName("PreviewMusic");
    FPreviewMusic->setToolTip(tr("From the next Play on"));
    connect(FPreviewMusic, &QCheckBox::toggled, this, &TMakerWindow::UpdatePreviewSettings);
    // Reads the timing box and the check box and writes to the preview, so it can run only now
    // that all three exist.
    UpdatePreviewSettings();
    FTabs->addTab(new TPreviewFrame(FPreview, FPreviewMusic), tr("Pre&view"));
    connect(FTabs, &QTabWidget::currentChanged, this, [this](int index) {
        // The tab holds the page, not the pane: the page's layout made it the pane's parent, so
        // the pane's parent is what the tab's widget is compared with.
        if (FTabs->widget(index) == FTransitions->parentWidget())
            ShowTransitionPhotos();
        else
            FPreview->Stop(); // a show playing out of sight costs for nothing
    });
}

// The preview plays at the user's pace, silent unless asked.
void TMakerWindow::UpdatePreviewSettings()
{
    // Takes all the settings from the timing box, then lets the check box alone decide about
    // sound.
    TShowSettings s = FTiming->Settings();
    s.PlaySound = FPreviewMusic->isChecked();
    FPreview->SetSettings(s);
}

// The transitions' and the music's panes show the document's choices (the
// options pane shows its own).
void TMakerWindow::ShowOptions()
{
    const TMakerOptions& o = FDocument->Options();
    // Without the blockers a Changed sent while the setters run would write the pane's half-filled
    // state back into the document: new effects, say, with the old photo order. They end with the
    // function.
    const QSignalBlocker b1(FTransitions), b2(FMusic);
    FTransitions->SetChosenEffects(o.Effects);
    FTransitions->SetEffectOrder(o.EffectOrder);
    FTransitions->SetPhotoOrder(o.PhotoOrder, o.Shuffle);
    if (QString::fromStdString(o.Music) != FMusic->MusicFile())
        FMusic->SetMusicFile(QString::fromStdString(o.Music));
}

void TMakerWindow::ShowTransitionPhotos()
{
    // The user's own first two photos, as far as their thumbnails are in;
    // the demo pictures stand in for the rest.
    QImage photos[2];
    // Row walks the list while i counts the pictures found, so a photo without a thumbnail is
    // passed over. With none for row 0 but some for rows 1 and 2, those two are taken and the walk
    // ends. What is not found stays a null image.
    for (int i = 0, row = 0; i < 2 && row < Photos().rowCount(); ++row) {
        QVariant v = Photos().data(Photos().index(row), Qt::DecorationRole);
        if (v.canConvert<QImage>() && !v.value<QImage>().isNull())
            photos[i++] = v.value<QImage>();
    }
    FTransitions->SetPhotos(photos[0], photos[1]);
}

bool TMakerWindow::UseAsScreenSaver()
{
    // The screen saver is set up from a file on disk, so both an album that has no file yet and
    // one changed since its last save are turned away.
    if (FDocument->FileName().isEmpty() || FDocument->Modified()) {
        ShowError(tr("Save the album first: the screen saver plays the saved file."));
        return false;
    }
    auto* setup = new TScreenSaverSetup(FDocument->FileName(), this);
    // The setup window is shown without waiting for it and deletes itself when closed; true means
    // that it was opened, not that anything was set up.
    setup->setAttribute(Qt::WA_DeleteOnClose);
    setup->show();
    return true;
}

TPhotoList& TMakerWindow::Photos() { return FDocument->Photos(); }
QListView& TMakerWindow::PhotoView() { return *FView; }

// Searches all the window's children by object name and gives null when there is none, which
// callers that may run early have to check.
QAction* TMakerWindow::FindAction(const QString& objectName) const { return findChild<QAction*>(objectName); }

QString TMakerWindow::StatusText() const { return FStatus->text(); }
// isVisible also needs the window itself to be on screen, so the text reads as empty until the
// window is shown, even if a notice is set.
QString TMakerWindow::NoticeText() const { return FNotice->isVisible() ? FNoticeText->text() : QString(); }

// Brings the status text, the page, the title and the commands in line with the document after
// each Changed. It works everything out anew, so calling it again does no harm.
void TMakerWindow::Refresh()
{
    const auto& items = Photos().Items();
    const size_t usable = Photos().Usable().size();
    QString text = PhotoCount(usable);
    if (usable > 0)
        text += tr(", album about %1").arg(Megabytes(Photos().UsableBytes()));
    // With ten photos of which two cannot be used, the text counts 8 photos, gives their size, and
    // ends with "2 left out".
    if (items.size() > usable)
        text += tr("; %1 left out (see the red marks)").arg(items.size() - usable);
    SetLiveText(*FStatus, text);
    // Goes by all the items, not the usable ones: a list of nothing but unusable photos still
    // shows the grid, where their marks say what is wrong.
    FPages->setCurrentIndex(items.empty() ? 0 : 1);
    const QString& file = FDocument->FileName();
    QString name = file.isEmpty() ? tr("New album") : QFileInfo(file).fileName();
    setWindowTitle(name + (FDocument->Modified() ? QStringLiteral(" *") : QString()) +
                   QStringLiteral(" — Lumenfold album maker"));
    // Saving needs at least one usable photo, and a second save cannot be started from here while
    // one runs.
    if (QAction* save = FindAction("Save"))
        save->setEnabled(!FDocument->Saving() && usable > 0);
    if (QAction* saveAs = FindAction("SaveAs"))
        saveAs->setEnabled(!FDocument->Saving() && usable > 0);
    UpdateSelectionActions();
}

// Commands on the selected photos are there only while some are selected.
void TMakerWindow::UpdateSelectionActions()
{
    // The null check is for a view that has no model yet; the actions below may also be missing
    // while the window is being built.
    const bool any = FView->selectionModel() && FView->selectionModel()->hasSelection();
    for (const char* name :
         {"Remove", "MoveEarlier", "MoveLater", "MoveFirst", "MoveLast", "RotateLeft", "RotateRight"})
        if (QAction* a = FindAction(name))
            a->setEnabled(any);
}

QStringList TMakerWindow::Choose(TChoice choice)
{
    // A chooser, when one is set, answers in place of every dialog here. Whichever answers, an
    // empty list means that the user gave up, and callers then do nothing.
    if (FChooser)
        return FChooser(choice);
    switch (choice) {
    case TChoice::Photos:
        return QFileDialog::getOpenFileNames(this, tr("Add photos"), {},
                                             tr("Photos (*.jpg *.jpeg *.png *.webp *.tif *.tiff *.heic *.heif "
                                                "*.JPG *.JPEG *.PNG *.HEIC);;All files (*)"));
    case TChoice::Folder: {
        QString dir = QFileDialog::getExistingDirectory(this, tr("Add a folder of photos"));
        return dir.isEmpty() ? QStringList() : QStringList{dir};
    }
    case TChoice::Album: {
        QString path =
            QFileDialog::getOpenFileName(this, tr("Open an album"), {}, tr("Albums (*.scr *.album);;All files (*)"));
        return path.isEmpty() ? QStringList() : QStringList{path};
    }
    case TChoice::SaveAs: {
        // The dialog adds .scr itself, and asks about a file of that name.
        QFileDialog dialog(this, tr("Save the album"), SuggestedPath(), tr("Albums (*.scr);;All files (*)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("scr"));
        dialog.selectFile(SuggestedPath());
        // Cut to one path at most, as SaveAs looks only at the first.
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().mid(0, 1) : QStringList();
    }
    }
    return {};
}

QMessageBox::StandardButton TMakerWindow::Ask(TQuestion question, const QString& text)
{
    // An asker, when one is set, answers instead of a message box. Its answer should be one of the
    // buttons the question offers below.
    if (FAsker)
        return FAsker(question, text);
    QMessageBox box(QMessageBox::Question, tr("Lumenfold album maker"), text, QMessageBox::NoButton, this);
    box.setTextFormat(Qt::PlainText);
    switch (question) {
    case TQuestion::Close:
        box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Save);
        break;
    case TQuestion::Subfolders:
        // The standard buttons must be set first: button() finds only those that exist, and their
        // texts are changed after.
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.button(QMessageBox::Yes)->setText(tr("&With subfolders"));
        box.button(QMessageBox::No)->setText(tr("&This folder only"));
        box.setDefaultButton(QMessageBox::Yes);
        break;
    case TQuestion::Duplicates:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.button(QMessageBox::Yes)->setText(tr("Add them &again"));
        box.button(QMessageBox::No)->setText(tr("&Skip them"));
        // Enter skips the duplicates, so a folder added again by mistake does not double its
        // photos.
        box.setDefaultButton(QMessageBox::No);
        break;
    case TQuestion::Replace:
        // With no Cancel button, Qt takes the single No as the one Escape presses, so both Escape
        // and Enter leave the existing file alone.
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.button(QMessageBox::Yes)->setText(tr("&Replace"));
        box.setDefaultButton(QMessageBox::No);
        break;
    }
    return QMessageBox::StandardButton(box.exec());
}

void TMakerWindow::AddFromDialog(TChoice choice)
{
    QStringList paths = Choose(choice);
    if (!paths.isEmpty())
        AddPaths(paths, TFolders::Ask);
}

// Asks everything it has to ask before it touches the list: Cancel at either question, or an error
// while collecting, leaves the album as it was. Only then are the photos added, in one call, and
// the notice brought up to date.
void TMakerWindow::AddPaths(const QStringList& paths, TFolders folders, int row)
{
    bool recursive = folders == TFolders::WithSubfolders;
    // The question comes only when a given folder has folders inside. Plain files and flat folders
    // go through without it, whatever Folders says.
    if (!recursive) {
        QStringList nested;
        for (const QString& p : paths)
            if (HasSubfolders(p))
                nested.append(QFileInfo(p).fileName());
        if (!nested.isEmpty()) {
            const auto answer = Ask(TQuestion::Subfolders,
                                    tr("%1 has folders inside. Add the photos in them too?").arg(SomeNames(nested)));
            if (answer == QMessageBox::Cancel)
                return;
            recursive = answer == QMessageBox::Yes;
        }
    }
    QStringList skipped;
    std::vector<TPhotoItem> items;
    try {
        // Fills Skipped with the files it leaves out, which are named in the notice at the end.
        items = CollectItems(paths, recursive, &skipped);
    } catch (const std::exception& e) {
        ShowError(QString::fromStdString(e.what()));
        return;
    }
    // The same photo twice is most often a folder added again.
    std::set<QString> inAlbum;
    // The keys of the photos in the album before this addition. New photos are compared with these
    // only, not with each other.
    for (const auto& item : Photos().Items())
        inAlbum.insert(PhotoKey(item.Source));
    QStringList twice;
    for (const auto& item : items)
        if (inAlbum.count(PhotoKey(item.Source)))
            twice.append(QFileInfo(QString::fromStdString(item.Source.Path)).fileName());
    if (!twice.isEmpty()) {
        const QString text = twice.size() == 1 ? tr("%1 is in the album already. Add it again?").arg(twice.front())
                                               : tr("%1 of these photos are in the album already: %2. Add them again?")
                                                     .arg(twice.size())
                                                     .arg(SomeNames(twice));
        const auto answer = Ask(TQuestion::Duplicates, text);
        if (answer == QMessageBox::Cancel)
            return;
        // Skips just the photos that are there already: of ten with three known, seven are still
        // added.
        if (answer == QMessageBox::No)
            std::erase_if(items, [&](const TPhotoItem& item) { return inAlbum.count(PhotoKey(item.Source)) > 0; });
    }
    Photos().Add(std::move(items), row);
    if (skipped.isEmpty()) {
        // Nothing was left out this time, so a notice from an earlier addition goes.
        ShowNotice({});
        return;
    }
    // Each skipped file is named with its reason in brackets. SomeNames then keeps the first
    // eight, so a folder full of other files does not fill the window.
    QStringList reasons;
    for (const QString& path : skipped)
        reasons.append(QStringLiteral("%1 (%2)").arg(QFileInfo(path).fileName(), SkipReason(path)));
    ShowNotice(skipped.size() == 1 ? tr("1 file was left out: %1.").arg(reasons.front())
                                   : tr("%1 files were left out: %2.").arg(skipped.size()).arg(SomeNames(reasons)));
}

void TMakerWindow::ShowNotice(const QString& text)
{
    SetLiveText(*FNoticeText, text);
    FNotice->setVisible(!text.isEmpty());
}

void TMakerWindow::OpenFromDialog()
{
    QStringList paths = Choose(TChoice::Album);
    if (!paths.isEmpty())
        FDocument->Open(paths.front());
}

void TMakerWindow::OpenPaths(const QStringList& paths) { FDocument->OpenPaths(paths); }

QList<int> TMakerWindow::SelectedRows() const
{
    QList<int> rows;
    for (const auto& index : FView->selectionModel()->selectedIndexes())
        rows.append(index.row());
    // The selection model gives its indexes in no promised order, while MoveSelected takes the
    // front as the lowest row and the back as the highest.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Selects Count rows in a block from First on: 3 and 2 give rows 3 and 4. Count must be at least
// 1, and the rows must be those of the list as it is now.
void TMakerWindow::SelectRows(int first, int count)
{
    QItemSelection rows(Photos().index(first), Photos().index(first + count - 1));
    FView->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves only the current row, where the keyboard goes on from, and leaves the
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
    // The place is counted in the list before the move. Of six photos with rows 2 and 3 selected,
    // one step earlier gives 1; one step later gives 3 + 1 + 1 = 5, before the photo that is now
    // in row 5. With row 5 selected a step later would be 7 and is cut to 6, the end.
    const int to = by < 0 ? std::max(0, rows.front() + by) : std::min(count, rows.back() + 1 + by);
    // Move tells where the photos now begin. They lie together from there, even if they were apart
    // before, so one block selects them all.
    const int first = Photos().Move(rows, to);
    SelectRows(first, int(rows.size()));
}

void TMakerWindow::TurnSelected(int quarters)
{
    QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return;
    Photos().Turn(rows, quarters);
    // The list was replaced: the same photos stay selected.
    QItemSelection selection;
    // Turning does not change the order, so the old row numbers still hold. The rows may have
    // gaps, so each is added on its own instead of through SelectRows.
    for (int row : rows)
        selection.select(Photos().index(row), Photos().index(row));
    FView->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    FView->selectionModel()->setCurrentIndex(Photos().index(rows.front()), QItemSelectionModel::NoUpdate);
}

QString TMakerWindow::AlbumFileName(const QString& path)
{
    // Only a name without any suffix gets one: Holiday becomes Holiday.scr, while Holiday.album
    // stays as it is.
    return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".scr") : path;
}

QString TMakerWindow::SuggestedPath() const
{
    if (!FDocument->FileName().isEmpty())
        return FDocument->FileName();
    // Holiday/IMG_1.jpg: Holiday.scr beside the folder Holiday.
    for (const auto& item : FDocument->Photos().Items()) {
        // A photo stored in an album has that album's path, which says nothing of the folder it
        // came from.
        if (item.Source.Stored)
            continue;
        const QFileInfo folder(QFileInfo(QString::fromStdString(item.Source.Path)).absolutePath());
        const QFileInfo parent(folder.absolutePath());
        if (!folder.fileName().isEmpty() && parent.isDir() && parent.isWritable())
            return QDir(parent.absoluteFilePath()).filePath(folder.fileName() + QStringLiteral(".scr"));
        // Only the first photo that is a file of its own is asked. If its folder has no name, as
        // at the root, or the place beside it cannot be written, the pictures folder is next.
        break;
    }
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The platform may name a pictures folder that does not exist; the home folder is used then.
    if (!QFileInfo(pictures).isDir())
        pictures = QDir::homePath();
    return QDir(pictures).filePath(tr("Album") + QStringLiteral(".scr"));
}

// True means that the document took the save on, not that the file is written: how it ended comes
// later, through SaveFinished.
bool TMakerWindow::Save() { return FDocument->FileName().isEmpty() ? SaveAs() : SaveTo(FDocument->FileName()); }

bool TMakerWindow::SaveAs()
{
    QStringList paths = Choose(TChoice::SaveAs);
    if (paths.isEmpty())
        return false;
    // "Holiday" would be written as it is and then hidden by the Open
    // dialog's filter: an album's name ends in .scr. The file dialog asked
    // about the name given, not about the one made here.
    const QString path = AlbumFileName(paths.front());
    // Asked only when the suffix was added here and a file of the longer name exists; for an
    // unchanged name the file dialog has asked already.
    if (path != paths.front() && QFileInfo::exists(path) &&
        Ask(TQuestion::Replace, tr("%1 exists already. Replace it?").arg(QFileInfo(path).fileName())) !=
            QMessageBox::Yes)
        return false;
    return SaveTo(path);
}

bool TMakerWindow::SaveTo(const QString& path) { return FDocument->SaveTo(path); }

void TMakerWindow::ShowSaving(bool saving)
{
    for (QWidget* w :
         {static_cast<QWidget*>(FSaveLabel), static_cast<QWidget*>(FSaveBar), static_cast<QWidget*>(FCancelButton)})
        w->setVisible(saving);
    if (saving) {
        // A range from 0 to 0 makes the bar show that it is busy, until the first SaveProgress
        // brings a total.
        FSaveBar->setRange(0, 0);
        SetLiveText(*FSaveLabel, tr("Saving…"));
    }
}

void TMakerWindow::SaveProgress(int done, int total, const QString& current, int secondsLeft)
{
    FSaveBar->setRange(0, total);
    FSaveBar->setValue(done);
    QString text = current;
    // A negative time means that none is known yet, and the text is then just the current step.
    // 125 seconds read 2:05, with the seconds filled up to two digits; there are no hours, so
    // 3,700 seconds read 61:40.
    if (secondsLeft >= 0)
        text += tr(" — %1:%2 left").arg(secondsLeft / 60).arg(secondsLeft % 60, 2, 10, QLatin1Char('0'));
    SetLiveText(*FSaveLabel, text);
}

void TMakerWindow::SaveFinished(const QString& path, bool cancelled, const QString& error)
{
    ShowSaving(false);
    // Three ends are told apart: a good one adds the file's name to the status text until the next
    // Refresh, a failed one shows its error, and a cancelled one says nothing to the user.
    const bool ok = !cancelled && error.isEmpty();
    if (ok)
        SetLiveText(*FStatus, FStatus->text() + tr(" — saved as %1").arg(QFileInfo(path).fileName()));
    else if (!cancelled)
        ShowError(tr("The album was not saved: %1").arg(error));
    Q_EMIT Saved(ok, cancelled ? tr("cancelled") : error);
    if (FCloseAfterSave) {
        // Cleared before closing and whatever the result, so that after a failed or cancelled save
        // the window stays open and a later save does not close it unasked.
        FCloseAfterSave = false;
        if (ok)
            close();
    }
}

void TMakerWindow::ShowError(const QString& text)
{
    statusBar()->showMessage(text, 15000);
    // The variable only has to be set, even to nothing, to leave out the box, which would
    // otherwise wait for someone to press OK. The status bar shows the message for 15 seconds
    // either way.
    if (!qEnvironmentVariableIsSet("LUMENFOLD_UNATTENDED")) {
        QMessageBox box(QMessageBox::Warning, tr("Lumenfold album maker"), text, QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
}

void TMakerWindow::closeEvent(QCloseEvent* event)
{
    // The window does not close under a running save: it remembers the wish, and SaveFinished
    // closes it if the save ends well.
    if (FDocument->Saving()) {
        FCloseAfterSave = true;
        event->ignore();
        return;
    }
    if (!FDocument->Modified()) {
        event->accept();
        return;
    }
    const QMessageBox::StandardButton answer =
        Ask(TQuestion::Close, tr("The album has changes that are not saved. Save them?"));
    if (answer == QMessageBox::Discard) {
        event->accept();
    } else if (answer == QMessageBox::Save && Save()) {
        FCloseAfterSave = true; // closes when the save ends well
        event->ignore();
    } else {
        event->ignore();
    }
}

void TMakerWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt sends a drop only to a widget that accepted the drag. Whether the URLs are local files is
    // looked at in dropEvent.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TMakerWindow::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    if (!paths.isEmpty()) {
        // As with a drop on the list, subfolders are taken without asking, though the question
        // about duplicates may still come. A drop without a single local file is not accepted.
        AddPaths(paths, TFolders::WithSubfolders);
        event->acceptProposedAction();
    }
}

} // namespace lf::maker
