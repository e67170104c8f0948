// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker/ui/MakerWindow.h"

#include "maker/document/AlbumJob.h"
#include "maker/document/PhotoList.h"
#include "maker/document/Thumbnailer.h"
#include "maker/ui/PhotoDelegate.h"
#include "maker/ui/panes/MusicPane.h"
#include "maker/ui/panes/PreviewPane.h"
#include "maker/ui/panes/ScreenSaverSetup.h"
#include "maker/ui/panes/TransitionsPane.h"
#include "albumkit/AlbumInput.h"
#include "albumkit/PackError.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QUndoStack>
#include <QVBoxLayout>

namespace lf::maker {

namespace {

struct TSizeChoice {
    const char* Text;
    int Width, Height;
};
const TSizeChoice SizeChoices[] = {{"Keep their size", 0, 0},
                                   {"3840 × 2160 (4K)", 3840, 2160},
                                   {"2560 × 1440", 2560, 1440},
                                   {"1920 × 1080 (Full HD)", 1920, 1080}};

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

} // namespace

TMakerWindow::TMakerWindow(QWidget* parent)
    : QMainWindow(parent), FThumbnailer(std::make_unique<TThumbnailer>()), FOptions(DefaultOptions()),
      FSavedOptions(FOptions)
{
    setObjectName("MakerWindow");
    setAcceptDrops(true);
    FPhotos = new TPhotoList(*FThumbnailer, this);
    FPhotos->OnError = [this](const QString& text) { ShowError(text); };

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
    FView->setItemDelegate(new TPhotoDelegate(*FPhotos, FView));
    FView->setModel(FPhotos);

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
    dock->setWidget(BuildOptionsForm());
    dock->setMaximumWidth(340);
    addDockWidget(Qt::RightDockWidgetArea, dock);

    FStatus = new QLabel;
    FStatus->setObjectName("PhotoCount");
    FStatus->setAccessibleName(tr("Photo count and album size"));
    statusBar()->addWidget(FStatus, 1);
    FSaveLabel = new QLabel;
    FSaveLabel->setAccessibleName(tr("Photo being saved and time left"));
    FSaveBar = new QProgressBar;
    FSaveBar->setAccessibleName(tr("Saving progress"));
    FSaveBar->setMaximumWidth(200);
    FCancelButton = new QPushButton(tr("Cancel"));
    FCancelButton->setObjectName("CancelSave");
    FCancelButton->setAccessibleName(tr("Cancel saving"));
    connect(FCancelButton, &QPushButton::clicked, this, &TMakerWindow::CancelSave);
    for (QWidget* w :
         {static_cast<QWidget*>(FSaveLabel), static_cast<QWidget*>(FSaveBar), static_cast<QWidget*>(FCancelButton)}) {
        statusBar()->addPermanentWidget(w);
        w->hide();
    }

    BuildActions();
    connect(FPhotos, &TPhotoList::Changed, this, &TMakerWindow::Refresh);
    connect(&FPhotos->Undo(), &QUndoStack::cleanChanged, this, &TMakerWindow::Refresh);
    connect(this, &TMakerWindow::OptionsChanged, this, &TMakerWindow::Refresh);
    resize(1000, 680);
    Refresh();
}

TMakerWindow::~TMakerWindow()
{
    // The children go in QWidget's destructor, after this one: the undo
    // stack and the tabs then still signal, and must not reach this window.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
    QObject::disconnect(&FPhotos->Undo(), nullptr, this, nullptr); // a member of the list, not a child
    // The job's thread posts to the window; it ends first.
    FJob.reset();
    FThumbnailer->WaitForDone();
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

QWidget* TMakerWindow::BuildOptionsForm()
{
    auto* form = new QWidget;
    auto* layout = new QFormLayout(form);
    FMaxSize = new QComboBox;
    FMaxSize->setObjectName("MaxSize");
    FMaxSize->setAccessibleName(tr("Shrink large photos to"));
    for (const auto& c : SizeChoices)
        FMaxSize->addItem(tr(c.Text));
    layout->addRow(tr("&Shrink large photos to:"), FMaxSize);
    FQuality = new QSpinBox;
    FQuality->setObjectName("Quality");
    FQuality->setAccessibleName(tr("JPEG quality of changed photos"));
    FQuality->setRange(1, 100);
    layout->addRow(tr("&Quality:"), FQuality);
    FKeepMetadata = new QCheckBox(tr("&Keep the photos' metadata"));
    FKeepMetadata->setObjectName("KeepMetadata");
    FKeepMetadata->setAccessibleName(tr("Keep the photos' metadata"));
    layout->addRow(FKeepMetadata);
    auto* note =
        new QLabel(tr("Off: the place taken (GPS), camera serial numbers, thumbnails and comments are "
                      "removed."));
    note->setWordWrap(true);
    layout->addRow(note);
    FBackdrop = new QComboBox;
    FBackdrop->setObjectName("Backdrop");
    FBackdrop->setAccessibleName(tr("Around a photo of other proportions"));
    FBackdrop->addItems({tr("Black"), tr("A blurred copy of the photo")});
    layout->addRow(tr("Aro&und a photo:"), FBackdrop);
    FCaption = new QComboBox;
    FCaption->setObjectName("Caption");
    FCaption->setAccessibleName(tr("Caption in a corner of each photo"));
    // In TCaptionKind's order; the last only for an opened album's texts.
    FCaption->addItems({tr("None"), tr("The date taken"), tr("The file's name"), tr("The album's own texts")});
    layout->addRow(tr("Ca&ption:"), FCaption);
    ShowOptions();
    auto edited = [this] {
        TMakerOptions o = FOptions;
        const auto& c = SizeChoices[std::max(0, FMaxSize->currentIndex())];
        o.MaxWidth = c.Width, o.MaxHeight = c.Height;
        o.Quality = FQuality->value();
        o.KeepMetadata = FKeepMetadata->isChecked();
        o.Backdrop = TBackdrop(std::max(0, FBackdrop->currentIndex()));
        o.Caption = TCaptionKind(std::max(0, FCaption->currentIndex()));
        if (!(o == FOptions)) {
            FOptions = o;
            Q_EMIT OptionsChanged();
        }
    };
    connect(FMaxSize, &QComboBox::currentIndexChanged, this, edited);
    connect(FQuality, &QSpinBox::valueChanged, this, edited);
    connect(FKeepMetadata, &QCheckBox::toggled, this, edited);
    connect(FBackdrop, &QComboBox::currentIndexChanged, this, edited);
    connect(FCaption, &QComboBox::currentIndexChanged, this, edited);
    return form;
}

void TMakerWindow::ShowOptions()
{
    int size = 0;
    for (int i = 0; i < int(std::size(SizeChoices)); ++i)
        if (SizeChoices[i].Width == FOptions.MaxWidth && SizeChoices[i].Height == FOptions.MaxHeight)
            size = i;
    const QSignalBlocker b1(FMaxSize), b2(FQuality), b3(FKeepMetadata), b4(FBackdrop), b5(FCaption), b6(FTransitions),
        b7(FMusic);
    FMaxSize->setCurrentIndex(size);
    FQuality->setValue(FOptions.Quality);
    FKeepMetadata->setChecked(FOptions.KeepMetadata);
    FBackdrop->setCurrentIndex(int(FOptions.Backdrop));
    // The album's own texts can be kept, not chosen anew: they come with it.
    qobject_cast<QStandardItemModel*>(FCaption->model())
        ->item(int(TCaptionKind::Text))
        ->setEnabled(FOptions.Caption == TCaptionKind::Text);
    FCaption->setCurrentIndex(int(FOptions.Caption));
    FTransitions->SetChosenEffects(FOptions.Effects);
    FTransitions->SetEffectOrder(FOptions.EffectOrder);
    FTransitions->SetPhotoOrder(FOptions.PhotoOrder);
    if (QString::fromStdString(FOptions.Music) != FMusic->MusicFile())
        FMusic->SetMusicFile(QString::fromStdString(FOptions.Music));
}

void TMakerWindow::BuildActions()
{
    auto make = [this](QMenu* menu, const QString& text, const char* name, QList<QKeySequence> keys, auto slot) {
        auto* a = new QAction(text, this);
        a->setObjectName(name);
        a->setShortcuts(keys);
        connect(a, &QAction::triggered, this, slot);
        menu->addAction(a);
        addAction(a); // a shortcut works wherever the focus is
        return a;
    };
    QMenu* file = menuBar()->addMenu(tr("&File"));
    make(file, tr("&Open album…"), "OpenAlbum", StandardKeys(QKeySequence::Open, "Ctrl+O"),
         [this] { OpenFromDialog(); });
    make(file, tr("&Save"), "Save", StandardKeys(QKeySequence::Save, "Ctrl+S"), [this] { Save(); });
    make(file, tr("Save &as…"), "SaveAs", StandardKeys(QKeySequence::SaveAs, "Ctrl+Shift+S"), [this] { SaveAs(); });
    file->addSeparator();
    make(file, tr("&Use as screen saver…"), "UseAsScreenSaver", {QKeySequence(tr("Ctrl+Shift+U"))},
         [this] { UseAsScreenSaver(); });
    file->addSeparator();
    make(file, tr("&Quit"), "Quit", StandardKeys(QKeySequence::Quit, "Ctrl+Q"), [this] { close(); });

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    QAction* undo = FPhotos->Undo().createUndoAction(this, tr("&Undo"));
    undo->setObjectName("Undo");
    undo->setShortcuts(StandardKeys(QKeySequence::Undo, "Ctrl+Z"));
    QAction* redo = FPhotos->Undo().createRedoAction(this, tr("&Redo"));
    redo->setObjectName("Redo");
    redo->setShortcuts(StandardKeys(QKeySequence::Redo, "Ctrl+Shift+Z"));
    for (QAction* a : {undo, redo}) {
        edit->addAction(a);
        addAction(a);
    }
    edit->addSeparator();
    make(edit, tr("&Remove selected photos"), "Remove", StandardKeys(QKeySequence::Delete, "Del"),
         [this] { RemoveSelected(); });
    make(edit, tr("Select &all"), "SelectAll", StandardKeys(QKeySequence::SelectAll, "Ctrl+A"),
         [this] { FView->selectAll(); });

    QMenu* photos = menuBar()->addMenu(tr("&Photos"));
    make(photos, tr("Add &photos…"), "AddPhotos", {QKeySequence(tr("Ctrl+Shift+A"))},
         [this] { AddFromDialog(TChoice::Photos, false); });
    make(photos, tr("Add a &folder…"), "AddFolder", {QKeySequence(tr("Ctrl+Shift+F"))},
         [this] { AddFromDialog(TChoice::Folder, false); });
    make(photos, tr("Add a folder with its &subfolders…"), "AddFolderWithSubfolders",
         {QKeySequence(tr("Ctrl+Shift+D"))}, [this] { AddFromDialog(TChoice::Folder, true); });
    photos->addSeparator();
    make(photos, tr("Sort by &name"), "SortByName", {QKeySequence(tr("Ctrl+Shift+N"))},
         [this] { FPhotos->Sort(TPhotoList::TSort::Name); });
    make(photos, tr("Sort by &date taken"), "SortByDate", {QKeySequence(tr("Ctrl+Shift+T"))},
         [this] { FPhotos->Sort(TPhotoList::TSort::Date); });
}

void TMakerWindow::BuildPanes()
{
    FTransitions = new TTransitionsPane;
    FTransitions->setObjectName("TransitionsPane");
    FTabs->addTab(FTransitions, tr("T&ransitions"));
    connect(FTransitions, &TTransitionsPane::Changed, this, [this] {
        TMakerOptions o = FOptions;
        o.Effects = FTransitions->ChosenEffects();
        o.EffectOrder = FTransitions->EffectOrder();
        o.PhotoOrder = FTransitions->PhotoOrder();
        SetOptions(o);
    });
    FMusic = new TMusicPane;
    FMusic->setObjectName("MusicPane");
    FTabs->addTab(FMusic, tr("&Music"));
    connect(FMusic, &TMusicPane::Changed, this, [this] {
        TMakerOptions o = FOptions;
        o.Music = FMusic->MusicFile().toStdString();
        SetOptions(o);
    });
    FPreview = new TPreviewPane;
    FPreview->setObjectName("PreviewPane");
    FPreview->SetAlbumWriter([this](const std::string& path) { WritePreviewAlbum(path); });
    FTabs->addTab(FPreview, tr("Pre&view"));
    connect(FTabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (FTabs->widget(index) == FTransitions)
            ShowTransitionPhotos();
        else
            FPreview->Stop(); // a show playing out of sight costs for nothing
    });
}

void TMakerWindow::ShowTransitionPhotos()
{
    // The user's own first two photos, as far as their thumbnails are in;
    // the demo pictures stand in for the rest.
    QImage photos[2];
    for (int i = 0, row = 0; i < 2 && row < FPhotos->rowCount(); ++row) {
        QVariant v = FPhotos->data(FPhotos->index(row), Qt::DecorationRole);
        if (v.canConvert<QImage>() && !v.value<QImage>().isNull())
            photos[i++] = v.value<QImage>();
    }
    FTransitions->SetPhotos(photos[0], photos[1]);
}

void TMakerWindow::WritePreviewAlbum(const std::string& path)
{
    auto photos = FPhotos->Usable();
    if (photos.empty())
        throw std::runtime_error(tr("Add photos to see the show.").toStdString());
    // The same pipeline as saving, off the GUI thread; the window stays
    // live meanwhile.
    TSaveJob job(SaveOptions(QString::fromStdString(path), photos, FOptions));
    QEventLoop loop;
    QString failure;
    connect(&job, &TSaveJob::Finished, &loop, [&](bool cancelled, const QString& error) {
        failure = cancelled ? tr("The preview was stopped.") : error;
        loop.quit();
    });
    job.Start();
    loop.exec();
    if (!failure.isEmpty())
        throw std::runtime_error(failure.toStdString());
}

bool TMakerWindow::UseAsScreenSaver()
{
    if (FFileName.isEmpty() || Modified()) {
        ShowError(tr("Save the album first: the screen saver plays the saved file."));
        return false;
    }
    auto* setup = new TScreenSaverSetup(FFileName, this);
    setup->setAttribute(Qt::WA_DeleteOnClose);
    setup->show();
    return true;
}

QAction* TMakerWindow::FindAction(const QString& objectName) const { return findChild<QAction*>(objectName); }

bool TMakerWindow::Modified() const { return !FPhotos->Undo().isClean() || !(FOptions == FSavedOptions); }

bool TMakerWindow::Saving() const { return FJob && FJob->Running(); }

QString TMakerWindow::StatusText() const { return FStatus->text(); }

void TMakerWindow::SetOptions(const TMakerOptions& options)
{
    if (options == FOptions)
        return;
    FOptions = options;
    ShowOptions();
    Q_EMIT OptionsChanged();
}

void TMakerWindow::Refresh()
{
    const auto& items = FPhotos->Items();
    const size_t usable = FPhotos->Usable().size();
    QString text = PhotoCount(usable);
    if (usable > 0)
        text += tr(", album about %1").arg(Megabytes(FPhotos->UsableBytes()));
    if (items.size() > usable)
        text += tr("; %1 left out (see the red marks)").arg(items.size() - usable);
    FStatus->setText(text);
    FPages->setCurrentIndex(items.empty() ? 0 : 1);
    QString name = FFileName.isEmpty() ? tr("New album") : QFileInfo(FFileName).fileName();
    setWindowTitle(name + (Modified() ? QStringLiteral(" *") : QString()) + QStringLiteral(" — Lumenfold album maker"));
    if (QAction* save = FindAction("Save"))
        save->setEnabled(!Saving());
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
        QString path =
            QFileDialog::getSaveFileName(this, tr("Save the album"), FFileName, tr("Albums (*.scr);;All files (*)"));
        return path.isEmpty() ? QStringList() : QStringList{path};
    }
    }
    return {};
}

void TMakerWindow::AddFromDialog(TChoice choice, bool recursive)
{
    QStringList paths = Choose(choice);
    if (!paths.isEmpty())
        FPhotos->AddPaths(paths, recursive);
}

void TMakerWindow::OpenFromDialog()
{
    QStringList paths = Choose(TChoice::Album);
    if (!paths.isEmpty())
        OpenAlbumFile(paths.front());
}

void TMakerWindow::OpenPaths(const QStringList& paths)
{
    QStringList rest = paths;
    if (FPhotos->Items().empty() && !rest.isEmpty() && !pack::LooksLikeImage(rest.front().toStdString()) &&
        QFileInfo(rest.front()).isFile() && pack::CarriesAlbum(rest.front().toStdString())) {
        if (!OpenAlbumFile(rest.takeFirst()))
            return;
    }
    if (!rest.isEmpty())
        FPhotos->AddPaths(rest, true);
}

bool TMakerWindow::OpenAlbumFile(const QString& path)
{
    try {
        TOpenedAlbum album = OpenAlbum(path);
        FPhotos->Reset(std::move(album.Photos));
        album.Options.MaxWidth = FOptions.MaxWidth, album.Options.MaxHeight = FOptions.MaxHeight;
        album.Options.Quality = FOptions.Quality, album.Options.KeepMetadata = FOptions.KeepMetadata;
        FFileName = QFileInfo(path).absoluteFilePath();
        FSavedOptions = album.Options;
        FOptions = album.Options;
        ShowOptions();
        Q_EMIT OptionsChanged();
        return true;
    } catch (const std::exception& e) {
        ShowError(QString::fromStdString(e.what()));
        return false;
    }
}

void TMakerWindow::RemoveSelected()
{
    QList<int> rows;
    for (const auto& index : FView->selectionModel()->selectedIndexes())
        rows.append(index.row());
    if (!rows.isEmpty())
        FPhotos->Remove(rows);
}

bool TMakerWindow::Save() { return FFileName.isEmpty() ? SaveAs() : SaveTo(FFileName); }

bool TMakerWindow::SaveAs()
{
    QStringList paths = Choose(TChoice::SaveAs);
    return !paths.isEmpty() && SaveTo(paths.front());
}

bool TMakerWindow::SaveTo(const QString& path)
{
    if (Saving())
        return false;
    auto photos = FPhotos->Usable();
    if (photos.empty()) {
        ShowError(tr("There are no photos to save yet."));
        return false;
    }
    const QString target = QFileInfo(path).absoluteFilePath();
    FJob = std::make_unique<TSaveJob>(SaveOptions(target, photos, FOptions));
    connect(FJob.get(), &TSaveJob::Progress, this, [this](int done, int total, const QString& current, int left) {
        FSaveBar->setRange(0, total);
        FSaveBar->setValue(done);
        QString text = current;
        if (left >= 0)
            text += tr(" — %1:%2 left").arg(left / 60).arg(left % 60, 2, 10, QLatin1Char('0'));
        FSaveLabel->setText(text);
    });
    connect(FJob.get(), &TSaveJob::Finished, this,
            [this, target](bool cancelled, const QString& error) { SaveFinished(cancelled, error, target); });
    for (QWidget* w :
         {static_cast<QWidget*>(FSaveLabel), static_cast<QWidget*>(FSaveBar), static_cast<QWidget*>(FCancelButton)})
        w->show();
    FSaveBar->setRange(0, 0);
    FSaveLabel->setText(tr("Saving…"));
    FJob->Start();
    Refresh();
    return true;
}

void TMakerWindow::CancelSave()
{
    if (FJob)
        FJob->Cancel();
}

void TMakerWindow::SaveFinished(bool cancelled, const QString& error, const QString& path)
{
    // Called from the job's own signal: it goes once that has returned.
    FJob.release()->deleteLater();
    for (QWidget* w :
         {static_cast<QWidget*>(FSaveLabel), static_cast<QWidget*>(FSaveBar), static_cast<QWidget*>(FCancelButton)})
        w->hide();
    const bool ok = !cancelled && error.isEmpty();
    if (ok) {
        // Photos stored in the file just replaced now lie elsewhere in it:
        // the list is read again from the new album.
        bool stale = false;
        for (const auto& item : FPhotos->Items())
            stale |= item.Source.Stored && QString::fromStdString(item.Source.Path) == path;
        stale |= QString::fromStdString(FOptions.MusicAlbum) == path;
        if (stale) {
            OpenAlbumFile(path);
        } else {
            FFileName = path;
            FSavedOptions = FOptions;
            FPhotos->Undo().setClean();
        }
        statusBar()->showMessage(tr("Saved %1").arg(QFileInfo(path).fileName()), 5000);
    } else if (!cancelled) {
        ShowError(tr("The album was not saved: %1").arg(error));
    }
    Refresh();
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
    if (!qEnvironmentVariableIsSet("LUMENFOLD_UNATTENDED"))
        QMessageBox::warning(this, tr("Lumenfold album maker"), text);
}

void TMakerWindow::closeEvent(QCloseEvent* event)
{
    if (Saving()) {
        FCloseAfterSave = true;
        event->ignore();
        return;
    }
    if (!Modified()) {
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
        FPhotos->AddPaths(paths, true);
        event->acceptProposedAction();
    }
}

} // namespace lf::maker
