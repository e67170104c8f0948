// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The album's photos as a list model: one row per photo, plain records,
// the thumbnails kept apart by photo so that an undo step costs a copy of
// the records only. Every edit (add, remove, move, sort) is an undo
// command on the document's stack; a drop of files (text/uri-list) adds,
// a drag inside the view moves. Reading the model asks for nothing: the
// view asks for the thumbnails of the rows it shows.
#include "maker/document/FactReader.h"
#include "maker/document/PhotoItem.h"

#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QTimer>
#include <QUndoStack>

#include <functional>
#include <memory>

namespace lf::maker {

class TThumbnailer;

class TPhotoList : public QAbstractListModel {
    Q_OBJECT
public:
    // Edits are pushed onto Undo.
    TPhotoList(TThumbnailer& thumbnailer, QUndoStack& undo, QObject* parent = nullptr);

    // The view's role for a problem mark.
    static constexpr int ProblemRole = Qt::UserRole + 1;
    // The place its captions will show (a QString; empty: none), while
    // places are shown.
    static constexpr int PlaceRole = Qt::UserRole + 2;
    // Its part in a portrait pair (TPairPart as an int), while pairs are
    // shown: as saving would choose them over the usable photos, from the
    // facts read so far.
    static constexpr int PairRole = Qt::UserRole + 3;
    enum TPairPart { Alone = 0, PairFirst = 1, PairSecond = 2 };

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    const std::vector<TPhotoItem>& Items() const { return *FItems; }
    QUndoStack& Undo() { return FUndo; }

    // Each an undo step; one that changes nothing is not pushed.
    void Add(std::vector<TPhotoItem> items, int row = -1);
    void AddPaths(const QStringList& paths, bool recursive, int row = -1);
    void Remove(QList<int> rows);
    // Rows, in their order, to before To; returns the row the first of
    // them lands on.
    int Move(QList<int> rows, int to);
    // Rows turned by Quarters clockwise (negative: anticlockwise), on top
    // of what they were turned already.
    void Turn(QList<int> rows, int quarters);
    enum class TSort { Name, Date };
    // By date, the dates are read off the GUI thread: the step is pushed
    // when they come.
    void Sort(TSort by);
    // Replaces the list (opening an album) and forgets the undo history.
    void Reset(std::vector<TPhotoItem> items);

    // The photos that go into the album, and what they hold before any
    // change (the estimate of the album's size starts from it).
    std::vector<pack::TPhotoSource> Usable() const;
    qint64 UsableBytes() const;
    // The usable photos' sizes in bytes and, where a thumbnail told it,
    // their own sizes upright (empty: not known).
    struct TUsableSize {
        qint64 Bytes;
        QSize Pixels;
    };
    std::vector<TUsableSize> UsableSizes() const;

    // Source was found unusable (a save could not read it): it is marked
    // and left out from now on, as one found by its thumbnail.
    void MarkProblem(const pack::TPhotoSource& source, const QString& problem);

    // Whether Row's thumbnail (or the reason there is none) is in.
    bool Thumbnailed(int row) const;

    // Row is on screen: its thumbnail goes before the rest.
    void RequestThumbnail(int row);
    // Asks for every thumbnail still missing, after those on screen.
    void RequestAll();

    // What the grid shows beside the thumbnails: the places (for a place
    // caption) and the pairs (for portrait pairs); each photo's facts are
    // read off the GUI thread once either is on.
    void ShowFacts(bool places, bool pairs);
    bool PlacesShown() const { return FShowPlaces; }
    // One undo step: the rows' photos that have a place show none and save
    // none.
    void ClearPlace(QList<int> rows);
    // Waits for the facts asked for (tests).
    void WaitForFacts() { FFactReader.WaitForDone(); }

    // Where a folder's listing error is shown.
    std::function<void(const QString&)> OnError;
    // Files dropped onto the list, to add before Row; unset: added at once.
    // The window asks about photos added twice and says what was skipped.
    std::function<void(const QStringList& paths, int row)> OnDropFiles;

Q_SIGNALS:
    void Changed();

private:
    friend class TSetListCommand;
    // The list as it is after each edit, shared with the undo steps that
    // lead to it and from it: the history costs one copy per step, not two.
    using TSnapshot = std::shared_ptr<const std::vector<TPhotoItem>>;
    void SetItems(TSnapshot items);
    void SortByDate();
    void Push(std::vector<TPhotoItem> after, const QString& text);
    // Usable as far as is known, and no thumbnail in yet.
    bool Wanted(const TPhotoItem& item) const;
    void ThumbnailReady(const QString& key, const QImage& image, const QString& problem, QSize photoSize, bool final);
    void LetGoOfRemoved();
    QString ShownPlace(const TPhotoItem& item) const;
    void RequestFacts();
    void FactsReady(const QString& key, const TShownFacts& facts);
    // Works the pair parts out again; the rows whose part changed are told.
    void ChoosePairs();

    TThumbnailer& FThumbnailer;
    TSnapshot FItems = std::make_shared<const std::vector<TPhotoItem>>();
    QHash<QString, QList<int>> FRows; // of each key, to repaint only its rows
    // Of the photos in the list only: a removed photo's go (an undo asks
    // again, from the cache), so memory follows the list.
    QHash<QString, QImage> FThumbnails;
    QHash<QString, QString> FProblems; // found while thumbnailing or saving
    QHash<QString, QSize> FPhotoSizes;
    QTimer FSizesChanged;
    QUndoStack& FUndo;
    bool FShowPlaces = false, FShowPairs = false;
    QHash<QString, TShownFacts> FFacts;
    std::vector<TPairPart> FPairParts; // per row
    TFactReader FFactReader;
};

} // namespace lf::maker
