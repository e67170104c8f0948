// SPDX-License-Identifier: GPL-3.0-or-later
// The window itself: its parts laid out, the status bar, the dialogs it
// opens. Its commands are in MakerWindowMenus.cpp, photos coming in in
// MakerWindowAdding.cpp, the save in MakerWindowSave.cpp and the tabs
// beside the photos in MakerWindowPanes.cpp.
#include "maker/ui/MakerWindow.h"

#include "maker/document/AlbumDocument.h"
#include "maker/document/PhotoList.h"
#include "maker/document/Thumbnailer.h"
#include "maker/ui/PhotoDelegate.h"
#include "maker/ui/PhotoGrid.h"
#include "maker/ui/panes/LiveText.h"
#include "maker/ui/panes/OptionsPane.h"

#include <QAction>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace lf::maker {

namespace {

QString Megabytes(qint64 bytes)
{
    if (bytes < 1000000)
        return QString::number((bytes + 999) / 1000) + QStringLiteral(" kB");
    return QString::number(double(bytes) / 1e6, 'f', 1) + QStringLiteral(" MB");
}

QString PhotoCount(size_t n) { return n == 1 ? QStringLiteral("1 photo") : QStringLiteral("%1 photos").arg(n); }

} // namespace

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
    Photos().OnDropFiles = [this](const QStringList& paths, int row) {
        AddPaths(paths, TFolders::WithSubfolders, row);
    };
    FitScreen();
    Refresh();
}

TMakerWindow::~TMakerWindow()
{
    Photos().OnDropFiles = nullptr;
    // The children go in QWidget's destructor, after this one, and the
    // document before them: the tabs and the document then still signal,
    // and must not reach this window.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
    QObject::disconnect(FDocument.get(), nullptr, this, nullptr);
}

// 1000 x 680 where the screen has room, else nine tenths of what it has:
// at twice the scale a 1920 x 1080 screen holds 960 x 540 points.
void TMakerWindow::FitScreen()
{
    const QScreen* where = screen() ? screen() : QGuiApplication::primaryScreen();
    QSize size(1000, 680);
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
    FView->setModel(&Photos());
    connect(FView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TMakerWindow::UpdateSelectionActions);
    connect(&Photos(), &QAbstractItemModel::modelReset, this, &TMakerWindow::UpdateSelectionActions);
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
    // The live texts are their own names: a screen reader reads (and hears
    // again) what they say, not a fixed label.
    FStatus = new QLabel;
    FStatus->setObjectName("PhotoCount");
    FStatus->setTextFormat(Qt::PlainText);
    FStatus->setAccessibleDescription(tr("Photo count and album size"));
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
    connect(FCancelButton, &QPushButton::clicked, FDocument.get(), &TAlbumDocument::CancelSave);
    for (QWidget* w :
         {static_cast<QWidget*>(FSaveLabel), static_cast<QWidget*>(FSaveBar), static_cast<QWidget*>(FCancelButton)}) {
        statusBar()->addPermanentWidget(w);
        w->hide();
    }
}

TPhotoList& TMakerWindow::Photos() { return FDocument->Photos(); }
QListView& TMakerWindow::PhotoView() { return *FView; }

QAction* TMakerWindow::FindAction(const QString& objectName) const { return findChild<QAction*>(objectName); }

QString TMakerWindow::StatusText() const { return FStatus->text(); }
QString TMakerWindow::NoticeText() const { return FNotice->isVisible() ? FNoticeText->text() : QString(); }

void TMakerWindow::Refresh()
{
    const auto& items = Photos().Items();
    const size_t usable = Photos().Usable().size();
    QString text = PhotoCount(usable);
    if (usable > 0)
        text += tr(", album about %1").arg(Megabytes(FDocument->EstimatedBytes()));
    if (items.size() > usable)
        text += tr("; %1 left out (see the red marks)").arg(items.size() - usable);
    SetLiveText(*FStatus, text);
    FPages->setCurrentIndex(items.empty() ? 0 : 1);
    const QString& file = FDocument->FileName();
    QString name = file.isEmpty() ? tr("New album") : QFileInfo(file).fileName();
    setWindowTitle(name + (FDocument->Modified() ? QStringLiteral(" *") : QString()) +
                   QStringLiteral(" — Lumenfold album maker"));
    if (QAction* save = FindAction("Save"))
        save->setEnabled(!FDocument->Saving() && usable > 0);
    if (QAction* saveAs = FindAction("SaveAs"))
        saveAs->setEnabled(!FDocument->Saving() && usable > 0);
    UpdateSelectionActions();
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
        // The dialog adds .scr itself, and asks about a file of that name.
        QFileDialog dialog(this, tr("Save the album"), SuggestedPath(), tr("Albums (*.scr);;All files (*)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("scr"));
        dialog.selectFile(SuggestedPath());
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().mid(0, 1) : QStringList();
    }
    }
    return {};
}

QMessageBox::StandardButton TMakerWindow::Ask(TQuestion question, const QString& text)
{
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
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.button(QMessageBox::Yes)->setText(tr("&With subfolders"));
        box.button(QMessageBox::No)->setText(tr("&This folder only"));
        box.setDefaultButton(QMessageBox::Yes);
        break;
    case TQuestion::Duplicates:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.button(QMessageBox::Yes)->setText(tr("Add them &again"));
        box.button(QMessageBox::No)->setText(tr("&Skip them"));
        box.setDefaultButton(QMessageBox::No);
        break;
    case TQuestion::Replace:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.button(QMessageBox::Yes)->setText(tr("&Replace"));
        box.setDefaultButton(QMessageBox::No);
        break;
    }
    return QMessageBox::StandardButton(box.exec());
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

} // namespace lf::maker
