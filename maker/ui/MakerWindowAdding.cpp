// SPDX-License-Identifier: GPL-3.0-or-later
// Photos coming in: from the dialogs, dropped onto the window, from the
// command line; and the notice that says what an addition left out.
#include "maker/ui/MakerWindow.h"

#include "maker/document/AlbumDocument.h"
#include "maker/document/PhotoList.h"
#include "maker/ui/panes/LiveText.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include <set>

namespace lf::maker {

namespace {

// Names for a list in a sentence: the first few, then how many more.
QString SomeNames(const QStringList& names)
{
    // With ten names the result is the first eight joined by commas and then " and 2 more"; with
    // exactly eight there is no tail. The number is put into the tail alone before it is joined
    // on, so a "%1" inside a file name stays as it is.
    constexpr qsizetype Shown = 8;
    QString text = names.mid(0, Shown).join(QStringLiteral(", "));
    if (names.size() > Shown)
        text += QStringLiteral(" and %1 more").arg(names.size() - Shown);
    return text;
}

// NoDotAndDotDot matters: with "." and ".." counted, every folder would seem to have subfolders.
// Hidden folders are not listed, so they alone raise no question.
bool HasSubfolders(const QString& path)
{
    return QFileInfo(path).isDir() && !QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty();
}

} // namespace

// A line above the photos that says what an addition left out, until it
// is closed or the next addition says something else.
QWidget* TMakerWindow::BuildNotice()
{
    // The frame is made without a parent, so the caller has to put the returned widget into a
    // layout or another widget that then owns it.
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
    // Closing goes through ShowNotice with an empty text, so the label is emptied as well as the
    // frame hidden.
    connect(close, &QPushButton::clicked, this, [this] { ShowNotice({}); });
    auto* row = new QHBoxLayout(FNotice);
    row->addWidget(FNoticeText, 1);
    row->addWidget(close, 0, Qt::AlignTop);
    FNotice->hide();
    return FNotice;
}

// An empty choice ends here, so the notice of an earlier addition stays as it was.
void TMakerWindow::AddFromDialog(TChoice choice)
{
    QStringList paths = Choose(choice);
    if (!paths.isEmpty())
        AddPaths(paths, TFolders::Ask);
}

// The order is: ask about subfolders, collect, ask about duplicates, add, then tell what was left
// out. Each early return comes before Add, so a cancelled or failed addition leaves both the album
// and the present notice untouched.
void TMakerWindow::AddPaths(const QStringList& paths, TFolders folders, int row)
{
    bool recursive = folders == TFolders::WithSubfolders;
    if (!recursive) {
        // The folders are gathered first so that one question covers them all, however many were
        // chosen.
        QStringList nested;
        for (const QString& p : paths)
            if (HasSubfolders(p))
                nested.append(QFileInfo(p).fileName());
        if (!nested.isEmpty()) {
            const auto answer = Ask(TQuestion::Subfolders,
                                    tr("%1 has folders inside. Add the photos in them too?").arg(SomeNames(nested)));
            if (answer == QMessageBox::Cancel)
                return;
            // Answering No goes on with the addition, leaving out what lies in the subfolders;
            // only Cancel gives it up.
            recursive = answer == QMessageBox::Yes;
        }
    }
    QStringList skipped;
    std::vector<TPhotoItem> items;
    try {
        items = CollectItems(paths, recursive, &skipped);
    } catch (const std::exception& e) {
        ShowError(QString::fromStdString(e.what()));
        return;
    }
    // The same photo twice is most often a folder added again.
    std::set<QString> inAlbum;
    // The keys are taken from the album before anything is added, so the new photos are compared
    // with the album and not with each other.
    for (const auto& item : Photos().Items())
        inAlbum.insert(PhotoKey(item.Source));
    QStringList twice;
    for (const auto& item : items)
        if (inAlbum.count(PhotoKey(item.Source)))
            twice.append(QFileInfo(QString::fromStdString(item.Source.Path)).fileName());
    if (!twice.isEmpty()) {
        // The count is filled in before the names, because each arg() replaces the lowest marker
        // still in the text: a file name holding "%1" would otherwise be taken for a marker.
        const QString text = twice.size() == 1 ? tr("%1 is in the album already. Add it again?").arg(twice.front())
                                               : tr("%1 of these photos are in the album already: %2. Add them again?")
                                                     .arg(twice.size())
                                                     .arg(SomeNames(twice));
        const auto answer = Ask(TQuestion::Duplicates, text);
        if (answer == QMessageBox::Cancel)
            return;
        // Yes needs no step of its own, as the items then go in whole. After No the list may be
        // empty, and Add is still called with it.
        if (answer == QMessageBox::No)
            std::erase_if(items, [&](const TPhotoItem& item) { return inAlbum.count(PhotoKey(item.Source)) > 0; });
    }
    Photos().Add(std::move(items), row);
    // A complete addition clears what an earlier one reported. Duplicates dropped by the answer No
    // are not in this list, so the notice does not name them.
    if (skipped.isEmpty()) {
        ShowNotice({});
        return;
    }
    QStringList reasons;
    for (const QString& path : skipped)
        reasons.append(QStringLiteral("%1 (%2)").arg(QFileInfo(path).fileName(), SkipReason(path)));
    // Each reason already carries its file name, so SomeNames shortens both together: after ten
    // skipped files the notice gives the number 10, eight names with their reasons, and "and 2
    // more".
    ShowNotice(skipped.size() == 1 ? tr("1 file was left out: %1.").arg(reasons.front())
                                   : tr("%1 files were left out: %2.").arg(skipped.size()).arg(SomeNames(reasons)));
}

void TMakerWindow::ShowNotice(const QString& text)
{
    SetLiveText(*FNoticeText, text);
    FNotice->setVisible(!text.isEmpty());
}

// Only the first path is used, since the window holds one album.
void TMakerWindow::OpenFromDialog()
{
    QStringList paths = Choose(TChoice::Album);
    if (!paths.isEmpty())
        FDocument->Open(paths.front());
}

void TMakerWindow::OpenPaths(const QStringList& paths) { FDocument->OpenPaths(paths); }

// Qt sends the drop only if the entering drag was accepted. Web links pass this test too;
// dropEvent sorts them out.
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
        // A drop takes subfolders along without asking, but photos already in the album still
        // raise their question.
        AddPaths(paths, TFolders::WithSubfolders);
        event->acceptProposedAction();
    }
}

} // namespace lf::maker
