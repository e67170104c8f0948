// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The maker's main window over its album document: the photo grid (or,
// while it is empty, a drop area that says what to do first), the panes of
// the album's other choices as tabs beside the photos, the options pane,
// the menus, and the dialogs that ask for files. What the album is, holds
// and does on a save is the document's (TAlbumDocument).
#include <QMainWindow>
#include <QMessageBox>

#include <functional>
#include <memory>

class QAction;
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
class TTransitionsPane;
} // namespace lf

namespace lf::maker {

class TAlbumDocument;
class TPhotoList;

class TMakerWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit TMakerWindow(QWidget* parent = nullptr);
    ~TMakerWindow() override;

    // What a file dialog is asked for; tests answer through the chooser.
    enum class TChoice { Photos, Folder, Album, SaveAs };
    using TFileChooser = std::function<QStringList(TChoice)>;
    using TCloseQuestion = std::function<QMessageBox::StandardButton()>;
    void SetFileChooser(TFileChooser chooser) { FChooser = std::move(chooser); }
    void SetCloseQuestion(TCloseQuestion question) { FCloseQuestion = std::move(question); }

    // The command line, as the document takes it (TAlbumDocument::OpenPaths).
    void OpenPaths(const QStringList& paths);
    // Starts saving into Path; false when a save is running or nothing is
    // to be saved. Saved() tells the end.
    bool SaveTo(const QString& path);
    bool Save();
    bool SaveAs();

    TAlbumDocument& Document() { return *FDocument; }
    TPhotoList& Photos();
    QListView& PhotoView() { return *FView; }
    TTransitionsPane& Transitions() { return *FTransitions; }
    TMusicPane& Music() { return *FMusic; }
    TPreviewPane& Preview() { return *FPreview; }
    // "Use as screen saver" for the saved album; false (with the reason
    // shown) while there is none or it has unsaved changes.
    bool UseAsScreenSaver();
    QString StatusText() const;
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
    void BuildStatusBar();
    void BuildActions();
    void BuildEditMenu();
    void BuildPhotosMenu();
    void BuildPanes();
    void ShowOptions();
    void ShowTransitionPhotos();
    void Refresh();
    void AddFromDialog(TChoice choice, bool recursive);
    void OpenFromDialog();
    void RemoveSelected();
    QList<int> SelectedRows() const;
    void ShowSaving(bool saving);
    void SaveProgress(int done, int total, const QString& current, int secondsLeft);
    void SaveFinished(const QString& path, bool cancelled, const QString& error);
    void ShowError(const QString& text);
    QStringList Choose(TChoice choice);
    QAction* AddAction(QMenu* menu, const QString& text, const char* name, const QList<QKeySequence>& keys,
                       std::function<void()> slot);

    std::unique_ptr<TAlbumDocument> FDocument;
    bool FCloseAfterSave = false;
    TFileChooser FChooser;
    TCloseQuestion FCloseQuestion;

    QStackedWidget* FPages = nullptr;
    QTabWidget* FTabs = nullptr;
    QListView* FView = nullptr;
    QLabel *FStatus = nullptr, *FSaveLabel = nullptr;
    QProgressBar* FSaveBar = nullptr;
    QPushButton* FCancelButton = nullptr;
    TTransitionsPane* FTransitions = nullptr;
    TMusicPane* FMusic = nullptr;
    TPreviewPane* FPreview = nullptr;
};

} // namespace lf::maker
