// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker/ui/MakerWindow.h"

#include "maker/document/AlbumDocument.h"
#include "maker/document/PhotoList.h"
#include "maker/document/PreviewBuild.h"
#include "maker/ui/PhotoDelegate.h"
#include "maker/ui/panes/MusicPane.h"
#include "maker/ui/panes/OptionsPane.h"
#include "maker/ui/panes/PreviewPane.h"
#include "maker/ui/panes/ScreenSaverSetup.h"
#include "maker/ui/panes/TransitionsPane.h"

#include <QAction>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lf::maker {

namespace {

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
    return keys.isEmpty() ? QList<QKeySequence>{QKeySequence(QString::fromLatin1(usual))} : keys;
}

// A build of the preview's album as the pane knows it: the document's job.
class TPreviewBuild final : public TPreviewPane::TBuild {
public:
    TPreviewBuild(std::unique_ptr<TPreviewJob> job, TPreviewPane::TBuildProgress progress,
                  TPreviewPane::TBuildDone done)
        : FJob(std::move(job))
    {
        QObject::connect(FJob.get(), &TPreviewJob::Progress, FJob.get(), std::move(progress));
        QObject::connect(FJob.get(), &TPreviewJob::Finished, FJob.get(),
                         [done = std::move(done)](bool cancelled, const QString& error) {
                             done(cancelled ? TMakerWindow::tr("stopped") : error);
                         });
    }
    void Cancel() override { FJob->Cancel(); }

private:
    std::unique_ptr<TPreviewJob> FJob;
};

} // namespace

TMakerWindow::TMakerWindow(QWidget* parent) : QMainWindow(parent), FDocument(std::make_unique<TAlbumDocument>())
{
    setObjectName("MakerWindow");
    setAcceptDrops(true);
    BuildPhotoGrid();

    FTabs = new QTabWidget;
    FTabs->setObjectName("Panes");
    FTabs->setAccessibleName(tr("Album panes"));
    FTabs->addTab(FView, tr("&Photos"));
    BuildPanes();

    FPages = new QStackedWidget;
    FPages->addWidget(BuildDropArea());
    FPages->addWidget(FTabs);
    setCentralWidget(FPages);

    auto* dock = new QDockWidget(tr("Photo size and privacy"), this);
    dock->setObjectName("OptionsDock");
    dock->setFeatures(QDockWidget::DockWidgetMovable);
    dock->setWidget(new TOptionsPane(*FDocument));
    dock->setMaximumWidth(340);
    addDockWidget(Qt::RightDockWidgetArea, dock);
    ShowOptions();

    BuildStatusBar();
    BuildActions();
    connect(FDocument.get(), &TAlbumDocument::Changed, this, &TMakerWindow::Refresh);
    connect(FDocument.get(), &TAlbumDocument::OptionsChanged, this, &TMakerWindow::ShowOptions);
    connect(FDocument.get(), &TAlbumDocument::Error, this, &TMakerWindow::ShowError);
    connect(FDocument.get(), &TAlbumDocument::SaveStarted, this, [this] { ShowSaving(true); });
    connect(FDocument.get(), &TAlbumDocument::SaveProgress, this, &TMakerWindow::SaveProgress);
    connect(FDocument.get(), &TAlbumDocument::SaveFinished, this, &TMakerWindow::SaveFinished);
    resize(1000, 680);
    Refresh();
}

TMakerWindow::~TMakerWindow()
{
    // The children go in QWidget's destructor, after this one, and the
    // document before them: the tabs and the document then still signal,
    // and must not reach this window.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
    QObject::disconnect(FDocument.get(), nullptr, this, nullptr);
}

void TMakerWindow::BuildPhotoGrid()
{
    FView = new QListView;
    FView->setObjectName("PhotoGrid");
    FView->setAccessibleName(tr("Photos of the album"));
    FView->setAccessibleDescription(tr("Drag to change the order; Delete removes the selected photos"));
    FView->setViewMode(QListView::IconMode);
    FView->setResizeMode(QListView::Adjust);
    FView->setMovement(QListView::Snap);
    FView->setUniformItemSizes(true);
    FView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FView->setDragDropMode(QAbstractItemView::DragDrop);
    FView->setDefaultDropAction(Qt::MoveAction);
    FView->setDragEnabled(true);
    FView->setAcceptDrops(true);
    FView->setDropIndicatorShown(true);
    FView->setItemDelegate(new TPhotoDelegate(Photos(), FView));
    FView->setModel(&Photos());
}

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
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    struct TButton {
        QString Text, Name;
        std::function<void()> Do;
    };
    for (const auto& b :
         {TButton{tr("Add &photos…"), "AddPhotosButton", [this] { AddFromDialog(TChoice::Photos, false); }},
          TButton{tr("Add a &folder…"), "AddFolderButton", [this] { AddFromDialog(TChoice::Folder, true); }},
          TButton{tr("&Open an album…"), "OpenAlbumButton", [this] { OpenFromDialog(); }}}) {
        auto* button = new QPushButton(b.Text);
        button->setObjectName(b.Name);
        button->setAccessibleName(QString(b.Text).remove('&').remove(QStringLiteral("…")));
        connect(button, &QPushButton::clicked, this, b.Do);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addStretch();
    return page;
}

void TMakerWindow::BuildStatusBar()
{
    // Texts from file names and albums are never read as markup.
    FStatus = new QLabel;
    FStatus->setTextFormat(Qt::PlainText);
    FStatus->setObjectName("PhotoCount");
    FStatus->setAccessibleName(tr("Photo count and album size"));
    statusBar()->addWidget(FStatus, 1);
    FSaveLabel = new QLabel;
    FSaveLabel->setTextFormat(Qt::PlainText);
    FSaveLabel->setAccessibleName(tr("Photo being saved and time left"));
    FSaveBar = new QProgressBar;
    FSaveBar->setAccessibleName(tr("Saving progress"));
    FSaveBar->setMaximumWidth(200);
    FCancelButton = new QPushButton(tr("Cancel"));
    FCancelButton->setObjectName("CancelSave");
    FCancelButton->setAccessibleName(tr("Cancel saving"));
    connect(FCancelButton, &QPushButton::clicked, FDocument.get(), &TAlbumDocument::CancelSave);
    for (QWidget* w :
         {static_cast<QWidget*>(FSaveLabel), static_cast<QWidget*>(FSaveBar), static_cast<QWidget*>(FCancelButton)}) {
        statusBar()->addPermanentWidget(w);
        w->hide();
    }
}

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

void TMakerWindow::BuildActions()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    AddAction(file, tr("&Open album…"), "OpenAlbum", StandardKeys(QKeySequence::Open, "Ctrl+O"),
              [this] { OpenFromDialog(); });
    AddAction(file, tr("&Save"), "Save", StandardKeys(QKeySequence::Save, "Ctrl+S"), [this] { Save(); });
    AddAction(file, tr("Save &as…"), "SaveAs", StandardKeys(QKeySequence::SaveAs, "Ctrl+Shift+S"),
              [this] { SaveAs(); });
    file->addSeparator();
    AddAction(file, tr("&Use as screen saver…"), "UseAsScreenSaver", {QKeySequence(tr("Ctrl+Shift+U"))},
              [this] { UseAsScreenSaver(); });
    file->addSeparator();
    AddAction(file, tr("&Quit"), "Quit", StandardKeys(QKeySequence::Quit, "Ctrl+Q"), [this] { close(); });
    BuildEditMenu();
    BuildPhotosMenu();
}

void TMakerWindow::BuildEditMenu()
{
    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    QAction* undo = FDocument->Undo().createUndoAction(this, tr("&Undo"));
    undo->setObjectName("Undo");
    undo->setShortcuts(StandardKeys(QKeySequence::Undo, "Ctrl+Z"));
    QAction* redo = FDocument->Undo().createRedoAction(this, tr("&Redo"));
    redo->setObjectName("Redo");
    redo->setShortcuts(StandardKeys(QKeySequence::Redo, "Ctrl+Shift+Z"));
    for (QAction* a : {undo, redo}) {
        edit->addAction(a);
        addAction(a);
    }
    edit->addSeparator();
    AddAction(edit, tr("&Remove selected photos"), "Remove", StandardKeys(QKeySequence::Delete, "Del"),
              [this] { RemoveSelected(); });
    AddAction(edit, tr("Select &all"), "SelectAll", StandardKeys(QKeySequence::SelectAll, "Ctrl+A"),
              [this] { FView->selectAll(); });
}

void TMakerWindow::BuildPhotosMenu()
{
    QMenu* photos = menuBar()->addMenu(tr("&Photos"));
    AddAction(photos, tr("Add &photos…"), "AddPhotos", {QKeySequence(tr("Ctrl+Shift+A"))},
              [this] { AddFromDialog(TChoice::Photos, false); });
    AddAction(photos, tr("Add a &folder…"), "AddFolder", {QKeySequence(tr("Ctrl+Shift+F"))},
              [this] { AddFromDialog(TChoice::Folder, false); });
    AddAction(photos, tr("Add a folder with its &subfolders…"), "AddFolderWithSubfolders",
              {QKeySequence(tr("Ctrl+Shift+D"))}, [this] { AddFromDialog(TChoice::Folder, true); });
    photos->addSeparator();
    AddAction(photos, tr("Sort by &name"), "SortByName", {QKeySequence(tr("Ctrl+Shift+N"))},
              [this] { Photos().Sort(TPhotoList::TSort::Name); });
    AddAction(photos, tr("Sort by &date taken"), "SortByDate", {QKeySequence(tr("Ctrl+Shift+T"))},
              [this] { Photos().Sort(TPhotoList::TSort::Date); });
}

void TMakerWindow::BuildPanes()
{
    FTransitions = new TTransitionsPane;
    FTransitions->setObjectName("TransitionsPane");
    FTabs->addTab(FTransitions, tr("T&ransitions"));
    connect(FTransitions, &TTransitionsPane::Changed, this, [this] {
        TMakerOptions o = FDocument->Options();
        o.Effects = FTransitions->ChosenEffects();
        o.EffectOrder = FTransitions->EffectOrder();
        o.PhotoOrder = FTransitions->PhotoOrder();
        FDocument->SetOptions(o);
    });
    FMusic = new TMusicPane;
    FMusic->setObjectName("MusicPane");
    FTabs->addTab(FMusic, tr("&Music"));
    connect(FMusic, &TMusicPane::Changed, this, [this] {
        TMakerOptions o = FDocument->Options();
        o.Music = FMusic->MusicFile().toStdString();
        if (FMusic->AlbumMusic().isEmpty())
            o.MusicAlbum.clear(), o.MusicAlbumFile = {};
        FDocument->SetOptions(o);
    });
    FPreview = new TPreviewPane;
    FPreview->setObjectName("PreviewPane");
    FPreview->SetAlbumBuilder([this](const std::string& path, TPreviewPane::TBuildProgress progress,
                                     TPreviewPane::TBuildDone done) -> std::unique_ptr<TPreviewPane::TBuild> {
        return std::make_unique<TPreviewBuild>(FDocument->StartAlbumCopy(QString::fromStdString(path)),
                                               std::move(progress), std::move(done));
    });
    connect(FDocument.get(), &TAlbumDocument::ShowChanged, FPreview, &TPreviewPane::Invalidate);
    FTabs->addTab(FPreview, tr("Pre&view"));
    // The preview pauses itself out of sight, and keeps what it built.
    connect(FTabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (FTabs->widget(index) == FTransitions)
            ShowTransitionPhotos();
    });
}

// The transitions' and the music's panes show the document's choices (the
// options pane shows its own).
void TMakerWindow::ShowOptions()
{
    const TMakerOptions& o = FDocument->Options();
    const QSignalBlocker b1(FTransitions), b2(FMusic);
    FTransitions->SetChosenEffects(o.Effects);
    FTransitions->SetEffectOrder(o.EffectOrder);
    FTransitions->SetPhotoOrder(o.PhotoOrder);
    const QString album = o.Music.empty() ? QString::fromStdString(o.MusicAlbum) : QString();
    if (!album.isEmpty() && album != FMusic->AlbumMusic())
        FMusic->SetAlbumMusic(album, o.MusicAlbumFile);
    else if (album.isEmpty() &&
             (QString::fromStdString(o.Music) != FMusic->MusicFile() || !FMusic->AlbumMusic().isEmpty()))
        FMusic->SetMusicFile(QString::fromStdString(o.Music));
}

void TMakerWindow::ShowTransitionPhotos()
{
    // The user's own first two photos, as far as their thumbnails are in;
    // the demo pictures stand in for the rest.
    QImage photos[2];
    for (int i = 0, row = 0; i < 2 && row < Photos().rowCount(); ++row) {
        QVariant v = Photos().data(Photos().index(row), Qt::DecorationRole);
        if (v.canConvert<QImage>() && !v.value<QImage>().isNull())
            photos[i++] = v.value<QImage>();
    }
    FTransitions->SetPhotos(photos[0], photos[1]);
}

bool TMakerWindow::UseAsScreenSaver()
{
    if (FDocument->FileName().isEmpty() || FDocument->Modified()) {
        ShowError(tr("Save the album first: the screen saver plays the saved file."));
        return false;
    }
    auto* setup = new TScreenSaverSetup(FDocument->FileName(), this);
    setup->setAttribute(Qt::WA_DeleteOnClose);
    setup->show();
    return true;
}

TPhotoList& TMakerWindow::Photos() { return FDocument->Photos(); }

QAction* TMakerWindow::FindAction(const QString& objectName) const { return findChild<QAction*>(objectName); }

QString TMakerWindow::StatusText() const { return FStatus->text(); }

void TMakerWindow::Refresh()
{
    const auto& items = Photos().Items();
    const size_t usable = Photos().Usable().size();
    QString text = PhotoCount(usable);
    if (usable > 0)
        text += tr(", album about %1").arg(Megabytes(FDocument->EstimatedBytes()));
    if (items.size() > usable)
        text += tr("; %1 left out (see the red marks)").arg(items.size() - usable);
    FStatus->setText(text);
    FPages->setCurrentIndex(items.empty() ? 0 : 1);
    const QString& file = FDocument->FileName();
    QString name = file.isEmpty() ? tr("New album") : QFileInfo(file).fileName();
    setWindowTitle(name + (FDocument->Modified() ? QStringLiteral(" *") : QString()) +
                   QStringLiteral(" — Lumenfold album maker"));
    if (QAction* save = FindAction("Save"))
        save->setEnabled(!FDocument->Saving());
}

QStringList TMakerWindow::Choose(TChoice choice)
{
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
        QString path = QFileDialog::getSaveFileName(this, tr("Save the album"), FDocument->FileName(),
                                                    tr("Albums (*.scr);;All files (*)"));
        return path.isEmpty() ? QStringList() : QStringList{path};
    }
    }
    return {};
}

void TMakerWindow::AddFromDialog(TChoice choice, bool recursive)
{
    QStringList paths = Choose(choice);
    if (!paths.isEmpty())
        Photos().AddPaths(paths, recursive);
}

void TMakerWindow::OpenFromDialog()
{
    QStringList paths = Choose(TChoice::Album);
    if (!paths.isEmpty())
        FDocument->Open(paths.front());
}

void TMakerWindow::OpenPaths(const QStringList& paths) { FDocument->OpenPaths(paths); }

void TMakerWindow::RemoveSelected()
{
    QList<int> rows;
    for (const auto& index : FView->selectionModel()->selectedIndexes())
        rows.append(index.row());
    if (!rows.isEmpty())
        Photos().Remove(rows);
}

bool TMakerWindow::Save() { return FDocument->FileName().isEmpty() ? SaveAs() : SaveTo(FDocument->FileName()); }

bool TMakerWindow::SaveAs()
{
    QStringList paths = Choose(TChoice::SaveAs);
    return !paths.isEmpty() && SaveTo(paths.front());
}

bool TMakerWindow::SaveTo(const QString& path) { return FDocument->SaveTo(path); }

void TMakerWindow::ShowSaving(bool saving)
{
    for (QWidget* w :
         {static_cast<QWidget*>(FSaveLabel), static_cast<QWidget*>(FSaveBar), static_cast<QWidget*>(FCancelButton)})
        w->setVisible(saving);
    if (saving) {
        FSaveBar->setRange(0, 0);
        FSaveLabel->setText(tr("Saving…"));
    }
}

void TMakerWindow::SaveProgress(int done, int total, const QString& current, int secondsLeft)
{
    FSaveBar->setRange(0, total);
    FSaveBar->setValue(done);
    QString text = current;
    if (secondsLeft >= 0)
        text += tr(" — %1:%2 left").arg(secondsLeft / 60).arg(secondsLeft % 60, 2, 10, QLatin1Char('0'));
    FSaveLabel->setText(text);
}

void TMakerWindow::SaveFinished(const QString& path, bool cancelled, const QString& error)
{
    ShowSaving(false);
    const bool ok = !cancelled && error.isEmpty();
    const QStringList& leftOut = FDocument->LeftOutAtSave();
    if (ok && !leftOut.isEmpty())
        ShowError(tr("Saved %1 without %n photo(s) that could not be read:\n%2", nullptr, int(leftOut.size()))
                      .arg(QFileInfo(path).fileName(), leftOut.join('\n')));
    else if (ok)
        statusBar()->showMessage(tr("Saved %1").arg(QFileInfo(path).fileName()), 5000);
    else if (!cancelled)
        ShowError(tr("The album was not saved: %1").arg(error));
    Q_EMIT Saved(ok, cancelled ? tr("cancelled") : error);
    if (FCloseAfterSave) {
        FCloseAfterSave = false;
        if (ok)
            close();
    }
}

void TMakerWindow::ShowError(const QString& text)
{
    statusBar()->showMessage(text, 15000);
    if (!qEnvironmentVariableIsSet("LUMENFOLD_UNATTENDED")) {
        QMessageBox box(QMessageBox::Warning, tr("Lumenfold album maker"), text, QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText); // it names files
        box.exec();
    }
}

void TMakerWindow::closeEvent(QCloseEvent* event)
{
    if (FDocument->Saving()) {
        FCloseAfterSave = true;
        event->ignore();
        return;
    }
    if (!FDocument->Modified()) {
        event->accept();
        return;
    }
    QMessageBox::StandardButton answer =
        FCloseQuestion
            ? FCloseQuestion()
            : QMessageBox::question(this, tr("Lumenfold album maker"),
                                    tr("The album has changes that are not saved. Save them?"),
                                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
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
        Photos().AddPaths(paths, true);
        event->acceptProposedAction();
    }
}

} // namespace lf::maker
