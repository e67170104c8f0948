// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The maker's main window over its album document: the photo grid (or,
// while it is empty, a drop area that says what to do first), the panes of
// the album's other choices as tabs beside the photos, the options pane,
// the tool bar and the menus, the notice of what an addition left out, and
// the dialogs that ask for files. What the album is, holds and does on a
// save is the document's (TAlbumDocument).
#include <QMainWindow>
#include <QMessageBox>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QListView;
class QMenu;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTabWidget;

namespace lf {
class TMusicPane;
class TPreviewPane;
class TTimingBox;
class TTransitionsPane;
} // namespace lf

namespace lf::maker {

class TAlbumDocument;
class TPhotoGrid;
class TPhotoList;

class TMakerWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit TMakerWindow(QWidget* parent = nullptr);
    ~TMakerWindow() override;

    // What a file dialog is asked for; tests answer through the chooser.
    enum class TChoice { Photos, Folder, Album, SaveAs };
    using TFileChooser = std::function<QStringList(TChoice)>;
    // What the window asks before it acts; tests answer through the hook.
    //   Close: unsaved changes (Save, Discard, Cancel);
    //   Subfolders: a chosen folder has some (Yes: with them, No: without, Cancel);
    //   Duplicates: photos in the album already (Yes: add again, No: skip them, Cancel);
    //   Replace: the name with .scr added is taken (Yes, No).
    enum class TQuestion { Close, Subfolders, Duplicates, Replace };
    using TAsker = std::function<QMessageBox::StandardButton(TQuestion, const QString& text)>;
    void SetFileChooser(TFileChooser chooser) { FChooser = std::move(chooser); }
    void SetAsker(TAsker asker) { FAsker = std::move(asker); }

    // The command line, as the document takes it (TAlbumDocument::OpenPaths).
    void OpenPaths(const QStringList& paths);
    // Photos, folders and albums added as a person adds them: a folder
    // with subfolders asks about them (unless Recursive is given), photos
    // in the album already ask, and the notice says what was left out.
    enum class TFolders { Ask, WithSubfolders };
    void AddPaths(const QStringList& paths, TFolders folders, int row = -1);
    // Starts saving into Path; false when a save is running or nothing is
    // to be saved. Saved() tells the end.
    bool SaveTo(const QString& path);
    bool Save();
    bool SaveAs();
    // Where Save as proposes to save: the album's own file, else beside
    // the first photo's folder, named after it.
    QString SuggestedPath() const;
    // Path as an album's name: ".scr" added when it has no extension.
    static QString AlbumFileName(const QString& path);

    TAlbumDocument& Document() { return *FDocument; }
    TPhotoList& Photos();
    QListView& PhotoView();
    TPhotoGrid& Grid() { return *FView; }
    TTransitionsPane& Transitions() { return *FTransitions; }
    TMusicPane& Music() { return *FMusic; }
    TPreviewPane& Preview() { return *FPreview; }
    TTimingBox& Timing() { return *FTiming; }
    QTabWidget& Tabs() { return *FTabs; }
    QCheckBox& PreviewMusic() { return *FPreviewMusic; }
    // "Use as screen saver" for the saved album; false (with the reason
    // shown) while there is none or it has unsaved changes.
    bool UseAsScreenSaver();
    QString StatusText() const;
    // What the last addition left out, or empty.
    QString NoticeText() const;
    QAction* FindAction(const QString& objectName) const;

Q_SIGNALS:
    void Saved(bool ok, const QString& error);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildPhotoGrid();
    QWidget* BuildDropArea();
    QWidget* BuildNotice();
    void BuildStatusBar();
    void BuildActions();
    void BuildEditMenu();
    void BuildPhotosMenu();
    void BuildToolBar();
    void BuildPanes();
    void FitScreen();
    void ShowOptions();
    void ShowTransitionPhotos();
    void UpdatePreviewSettings();
    void Refresh();
    void UpdateSelectionActions();
    void AddFromDialog(TChoice choice);
    void OpenFromDialog();
    void RemoveSelected();
    void MoveSelected(int by);
    void TurnSelected(int quarters);
    void SelectRows(int first, int count);
    QList<int> SelectedRows() const;
    void ShowNotice(const QString& text);
    void ShowSaving(bool saving);
    void SaveProgress(int done, int total, const QString& current, int secondsLeft);
    void SaveFinished(const QString& path, bool cancelled, const QString& error);
    void ShowError(const QString& text);
    QStringList Choose(TChoice choice);
    QMessageBox::StandardButton Ask(TQuestion question, const QString& text);
    QAction* AddAction(QMenu* menu, const QString& text, const char* name, const QList<QKeySequence>& keys,
                       std::function<void()> slot);

    std::unique_ptr<TAlbumDocument> FDocument;
    bool FCloseAfterSave = false;
    TFileChooser FChooser;
    TAsker FAsker;

    QStackedWidget* FPages = nullptr;
    QTabWidget* FTabs = nullptr;
    TPhotoGrid* FView = nullptr;
    QFrame* FNotice = nullptr;
    QLabel *FNoticeText = nullptr, *FStatus = nullptr, *FSaveLabel = nullptr;
    QProgressBar* FSaveBar = nullptr;
    QPushButton* FCancelButton = nullptr;
    TTransitionsPane* FTransitions = nullptr;
    TTimingBox* FTiming = nullptr;
    TMusicPane* FMusic = nullptr;
    TPreviewPane* FPreview = nullptr;
    QCheckBox* FPreviewMusic = nullptr;
};

} // namespace lf::maker
