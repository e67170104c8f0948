// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The maker's main window: the photo grid (or, while it is empty, a drop
// area that says what to do first), the album's options, and the file
// commands. The panes of the album's other choices go in as tabs beside
// the photos and edit the same TMakerOptions record.
#include "maker/document/MakerOptions.h"

#include <QMainWindow>
#include <QMessageBox>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QListView;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;

namespace lf {
class TMusicPane;
class TPreviewPane;
class TTransitionsPane;
} // namespace lf

namespace lf::maker {

class TPhotoList;
class TSaveJob;
class TThumbnailer;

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

    // The command line: the first album given (when nothing else came
    // before it) is opened for editing; photos, folders and other albums'
    // photos are added.
    void OpenPaths(const QStringList& paths);
    bool OpenAlbumFile(const QString& path);
    // Starts saving into Path; false when a save is running or nothing is
    // to be saved. Saved() tells the end.
    bool SaveTo(const QString& path);
    bool Save();
    bool SaveAs();
    void CancelSave();

    TPhotoList& Photos() { return *FPhotos; }
    QListView& PhotoView() { return *FView; }
    TTransitionsPane& Transitions() { return *FTransitions; }
    TMusicPane& Music() { return *FMusic; }
    TPreviewPane& Preview() { return *FPreview; }
    // "Use as screen saver" for the saved album; false (with the reason
    // shown) while there is none or it has unsaved changes.
    bool UseAsScreenSaver();
    const TMakerOptions& Options() const { return FOptions; }
    void SetOptions(const TMakerOptions& options);
    const QString& FileName() const { return FFileName; }
    bool Modified() const;
    bool Saving() const;
    QString StatusText() const;
    QAction* FindAction(const QString& objectName) const;

Q_SIGNALS:
    void OptionsChanged();
    void Saved(bool ok, const QString& error);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildActions();
    QWidget* BuildDropArea();
    QWidget* BuildOptionsForm();
    void ShowOptions();
    void BuildPanes();
    void ShowTransitionPhotos();
    void WritePreviewAlbum(const std::string& path);
    void Refresh();
    void AddFromDialog(TChoice choice, bool recursive);
    void OpenFromDialog();
    void RemoveSelected();
    void SaveFinished(bool cancelled, const QString& error, const QString& path);
    void ShowError(const QString& text);
    QStringList Choose(TChoice choice);

    std::unique_ptr<TThumbnailer> FThumbnailer;
    TPhotoList* FPhotos = nullptr;
    TMakerOptions FOptions, FSavedOptions;
    QString FFileName;
    std::unique_ptr<TSaveJob> FJob;
    bool FCloseAfterSave = false;
    TFileChooser FChooser;
    TCloseQuestion FCloseQuestion;

    QStackedWidget* FPages = nullptr;
    QTabWidget* FTabs = nullptr;
    QListView* FView = nullptr;
    QLabel *FStatus = nullptr, *FSaveLabel = nullptr;
    QProgressBar* FSaveBar = nullptr;
    QPushButton* FCancelButton = nullptr;
    QComboBox* FMaxSize = nullptr;
    QSpinBox* FQuality = nullptr;
    QCheckBox* FKeepMetadata = nullptr;
    QComboBox *FBackdrop = nullptr, *FCaption = nullptr;
    TTransitionsPane* FTransitions = nullptr;
    TMusicPane* FMusic = nullptr;
    TPreviewPane* FPreview = nullptr;
};

} // namespace lf::maker
