// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker/document/PhotoList.h"

#include "maker/document/PhotoDrag.h"
#include "maker/document/PhotoSort.h"
#include "maker/document/Thumbnailer.h"

#include <QTransform>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace lf::maker {

// Every list edit is a swap between two whole lists of records: simple, and
// cheap next to the thumbnails, which are not part of them.
class TSetListCommand : public QUndoCommand {
public:
    TSetListCommand(TPhotoList& list, std::vector<TPhotoItem> after, const QString& text)
        : QUndoCommand(text), FList(list), FBefore(list.FItems),
          FAfter(std::make_shared<const std::vector<TPhotoItem>>(std::move(after)))
    {}
    void undo() override { FList.SetItems(FBefore); }
    void redo() override { FList.SetItems(FAfter); }

private:
    TPhotoList& FList;
    TPhotoList::TSnapshot FBefore, FAfter;
};

TPhotoList::TPhotoList(TThumbnailer& thumbnailer, QUndoStack& undo, QObject* parent)
    : QAbstractListModel(parent), FThumbnailer(thumbnailer), FUndo(undo)
{
    connect(&FThumbnailer, &TThumbnailer::Ready, this, &TPhotoList::ThumbnailReady);
    FSizesChanged.setSingleShot(true);
    FSizesChanged.setInterval(250);
    connect(&FSizesChanged, &QTimer::timeout, this, &TPhotoList::Changed);
    FFactReader.OnReady = [this](const QString& key, const TShownFacts& facts) { FactsReady(key, facts); };
}

int TPhotoList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(Items().size()); }

QVariant TPhotoList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TPhotoItem& item = Items()[size_t(index.row())];
    const QString key = PhotoKey(item.Source);
    const QString problem = !item.Problem.isEmpty() ? item.Problem : FProblems.value(key);
    const QString& name = item.Name;
    switch (role) {
    case Qt::DisplayRole:
        return name;
    case Qt::AccessibleTextRole:
        return problem.isEmpty() ? name : name + QStringLiteral(", left out: ") + problem;
    case Qt::ToolTipRole: {
        QString where = QString::fromStdString(item.Source.Path);
        if (item.Source.Stored)
            where = name + QStringLiteral("\n") + tr("stored in %1").arg(where);
        // A tooltip that looks like markup is shown as markup: a file named
        // "<h1>..." must show as its name.
        return Qt::convertFromPlainText(problem.isEmpty() ? where : where + QStringLiteral("\nLeft out: ") + problem,
                                        Qt::WhiteSpaceNormal);
    }
    case ProblemRole:
        return problem;
    case PlaceRole:
        return FShowPlaces ? ShownPlace(item) : QString();
    case PairRole:
        return FShowPairs && size_t(index.row()) < FPairParts.size() ? int(FPairParts[size_t(index.row())])
                                                                     : int(Alone);
    case Qt::DecorationRole: {
        auto found = FThumbnails.find(key);
        if (found == FThumbnails.end())
            return {};
        // Turned by the user: shown as it will be stored.
        if (item.Source.QuarterTurns % 4 != 0)
            return found->transformed(QTransform().rotate(90 * (item.Source.QuarterTurns % 4)));
        return *found;
    }
    default:
        return {};
    }
}

Qt::ItemFlags TPhotoList::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractListModel::flags(index) | Qt::ItemIsDropEnabled;
    return index.isValid() ? f | Qt::ItemIsDragEnabled : f;
}

Qt::DropActions TPhotoList::supportedDropActions() const { return Qt::MoveAction | Qt::CopyAction; }

QStringList TPhotoList::mimeTypes() const { return PhotoDragFormats(); }

QMimeData* TPhotoList::mimeData(const QModelIndexList& indexes) const { return RowsDrag(indexes); }

bool TPhotoList::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex&) const
{
    return TakesDrop(data);
}

bool TPhotoList::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int, const QModelIndex& parent)
{
    if (action == Qt::IgnoreAction)
        return true;
    if (row < 0)
        row = parent.isValid() ? parent.row() : rowCount();
    if (std::optional<QList<int>> rows = DraggedRows(data)) {
        Move(*rows, row);
        // Moved here already: the view must not remove the rows it dragged.
        return false;
    }
    const QStringList paths = DroppedFiles(data);
    if (OnDropFiles)
        OnDropFiles(paths, row);
    else
        AddPaths(paths, true, row); // a dropped folder brings its subfolders, as the window's drop area does
    return !paths.isEmpty();
}

void TPhotoList::Push(std::vector<TPhotoItem> after, const QString& text)
{
    if (after != Items())
        FUndo.push(new TSetListCommand(*this, std::move(after), text));
}

void TPhotoList::Add(std::vector<TPhotoItem> items, int row)
{
    if (items.empty())
        return;
    std::vector<TPhotoItem> after = Items();
    size_t at = row < 0 || size_t(row) > after.size() ? after.size() : size_t(row);
    after.insert(after.begin() + long(at), items.begin(), items.end());
    Push(std::move(after), items.size() == 1 ? tr("Add photo") : tr("Add %1 photos").arg(items.size()));
    // The rest of the thumbnails after the ones on screen, which ask as they are painted.
    QTimer::singleShot(0, this, &TPhotoList::RequestAll);
}

void TPhotoList::AddPaths(const QStringList& paths, bool recursive, int row)
{
    try {
        Add(CollectItems(paths, recursive), row);
    } catch (const std::exception& e) {
        if (OnError)
            OnError(QString::fromStdString(e.what()));
    }
}

void TPhotoList::Remove(QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<TPhotoItem> after;
    for (size_t i = 0; i < Items().size(); ++i)
        if (!std::binary_search(rows.begin(), rows.end(), int(i)))
            after.push_back(Items()[i]);
    Push(std::move(after), rows.size() == 1 ? tr("Remove photo") : tr("Remove %1 photos").arg(rows.size()));
}

int TPhotoList::Move(QList<int> rows, int to)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<TPhotoItem> moved, rest;
    int before = 0; // moved rows above the target shift it up
    for (size_t i = 0; i < Items().size(); ++i) {
        if (std::binary_search(rows.begin(), rows.end(), int(i))) {
            moved.push_back(Items()[i]);
            before += int(i) < to;
        } else {
            rest.push_back(Items()[i]);
        }
    }
    size_t at = size_t(std::clamp(to - before, 0, int(rest.size())));
    rest.insert(rest.begin() + long(at), moved.begin(), moved.end());
    Push(std::move(rest), moved.size() == 1 ? tr("Move photo") : tr("Move %1 photos").arg(moved.size()));
    return int(at);
}

void TPhotoList::Turn(QList<int> rows, int quarters)
{
    std::vector<TPhotoItem> after = Items();
    int turned = 0;
    for (int row : rows)
        if (row >= 0 && size_t(row) < after.size()) {
            uint8_t& turns = after[size_t(row)].Source.QuarterTurns;
            turns = uint8_t(((turns + quarters) % 4 + 4) % 4);
            ++turned;
        }
    const QString way = quarters > 0 ? tr("right") : tr("left");
    Push(std::move(after),
         turned == 1 ? tr("Rotate photo %1").arg(way) : tr("Rotate %1 photos %2").arg(turned).arg(way));
}

void TPhotoList::Sort(TSort by)
{
    if (by == TSort::Date)
        return SortByDate();
    Push(SortedByName(Items()), tr("Sort by name"));
}

// The order is applied as one undo step when the dates come. A list edited
// meanwhile is sorted again as it is then.
void TPhotoList::SortByDate()
{
    ReadPhotoDates(Items(), this, [this, before = FItems](const TPhotoDates& dates) {
        if (FItems != before) // edited meanwhile
            return SortByDate();
        Push(SortedByDate(Items(), dates), tr("Sort by date taken"));
    });
}

void TPhotoList::Reset(std::vector<TPhotoItem> items)
{
    FUndo.clear();
    SetItems(std::make_shared<const std::vector<TPhotoItem>>(std::move(items)));
    FUndo.setClean();
    QTimer::singleShot(0, this, &TPhotoList::RequestAll);
}

void TPhotoList::SetItems(TSnapshot items)
{
    beginResetModel();
    FItems = std::move(items);
    FRows.clear();
    for (size_t row = 0; row < Items().size(); ++row)
        FRows[PhotoKey(Items()[row].Source)].append(int(row));
    FPairParts.assign(Items().size(), Alone);
    LetGoOfRemoved();
    endResetModel();
    RequestFacts();
    ChoosePairs();
    Q_EMIT Changed();
    // An undone removal brings photos back without their thumbnails.
    QTimer::singleShot(0, this, &TPhotoList::RequestAll);
}

void TPhotoList::LetGoOfRemoved()
{
    qsizetype freed = 0;
    for (auto i = FThumbnails.begin(); i != FThumbnails.end();) {
        if (FRows.contains(i.key())) {
            ++i;
            continue;
        }
        freed += i->sizeInBytes();
        i = FThumbnails.erase(i);
    }
    const auto removed = [this](const auto& entry) { return !FRows.contains(entry.key()); };
    FProblems.removeIf(removed);
    FPhotoSizes.removeIf(removed);
    FFacts.removeIf(removed);
    // Freed memory lies between what is still in use: handed back once much
    // has gone.
    if (freed > (16 << 20))
        FThumbnailer.HandBackMemory();
}

std::vector<pack::TPhotoSource> TPhotoList::Usable() const
{
    std::vector<pack::TPhotoSource> sources;
    for (const auto& item : Items())
        if (item.Problem.isEmpty() && !FProblems.contains(PhotoKey(item.Source)))
            sources.push_back(item.Source);
    return sources;
}

std::vector<TPhotoList::TUsableSize> TPhotoList::UsableSizes() const
{
    std::vector<TUsableSize> sizes;
    for (const auto& item : Items()) {
        const QString key = PhotoKey(item.Source);
        if (item.Problem.isEmpty() && !FProblems.contains(key))
            sizes.push_back({item.Bytes, FPhotoSizes.value(key)});
    }
    return sizes;
}

qint64 TPhotoList::UsableBytes() const
{
    qint64 bytes = 0;
    for (const auto& item : Items())
        if (item.Problem.isEmpty() && !FProblems.contains(PhotoKey(item.Source)))
            bytes += item.Bytes;
    return bytes;
}

void TPhotoList::MarkProblem(const pack::TPhotoSource& source, const QString& problem)
{
    const QString key = PhotoKey(source);
    FProblems.insert(key, problem); // its thumbnail stays: it shows which photo
    for (int row : FRows.value(key))
        Q_EMIT dataChanged(index(row), index(row), {Qt::DecorationRole, Qt::ToolTipRole, ProblemRole});
    Q_EMIT Changed();
}

bool TPhotoList::Wanted(const TPhotoItem& item) const
{
    const QString key = PhotoKey(item.Source);
    return item.Problem.isEmpty() && !FThumbnails.contains(key) && !FProblems.contains(key);
}

bool TPhotoList::Thumbnailed(int row) const { return !Wanted(Items().at(size_t(row))); }

void TPhotoList::RequestThumbnail(int row)
{
    const TPhotoItem& item = Items().at(size_t(row));
    if (Wanted(item))
        FThumbnailer.Request(PhotoKey(item.Source), item.Source, true);
}

void TPhotoList::RequestAll()
{
    for (const auto& item : Items())
        if (Wanted(item))
            FThumbnailer.Request(PhotoKey(item.Source), item.Source, false);
}

void TPhotoList::ThumbnailReady(const QString& key, const QImage& image, const QString& problem, QSize photoSize,
                                bool final)
{
    if (!FRows.contains(key))
        return; // removed meanwhile
    if (photoSize.isValid())
        FPhotoSizes.insert(key, photoSize);
    if (image.isNull()) {
        FProblems.insert(key, problem);
        FThumbnails.remove(key);
    } else {
        // Copied into the GUI thread's heap: a worker's keeps what is freed
        // in it (the album kit sets malloc's trim far above a thread heap's
        // size), so thumbnails let go of there would never be handed back.
        FThumbnails.insert(key, image.copy());
    }
    // The photo's rows only: a change over the whole list costs the icon
    // view a pass over every row, per thumbnail.
    for (int row : FRows.value(key))
        Q_EMIT dataChanged(index(row), index(row), {Qt::DecorationRole, Qt::ToolTipRole, ProblemRole});
    if (image.isNull()) {
        ChoosePairs();    // a photo left out pairs with no other
        Q_EMIT Changed(); // the count of usable photos fell
    } else if (final && photoSize.isValid() && !FSizesChanged.isActive()) {
        FSizesChanged.start(); // the estimate knows more: told now and then, not per photo
    }
}

// The places and the pairs. The facts come in any order, a few at a time:
// the pairs are chosen again over the whole list at each, which for the
// largest grids is a pass over some thousand records, and only the rows
// whose part changed are repainted.

void TPhotoList::ShowFacts(bool places, bool pairs)
{
    if (places == FShowPlaces && pairs == FShowPairs)
        return;
    const bool relayout = places != FShowPlaces; // the cells grow a line, or lose it
    if (relayout)
        Q_EMIT layoutAboutToBeChanged();
    FShowPlaces = places, FShowPairs = pairs;
    RequestFacts();
    if (relayout)
        Q_EMIT layoutChanged();
    else if (!Items().empty())
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {PairRole});
}

QString TPhotoList::ShownPlace(const TPhotoItem& item) const
{
    return QString::fromStdString(item.Source.Place ? *item.Source.Place : FFacts.value(PhotoKey(item.Source)).Place);
}

void TPhotoList::RequestFacts()
{
    if (!FShowPlaces && !FShowPairs)
        return;
    for (const auto& item : Items())
        if (item.Problem.isEmpty())
            FFactReader.Request(PhotoKey(item.Source), item.Source);
}

void TPhotoList::FactsReady(const QString& key, const TShownFacts& facts)
{
    FFacts.insert(key, facts);
    for (int row : FRows.value(key))
        Q_EMIT dataChanged(index(row), index(row), {PlaceRole});
    ChoosePairs();
}

void TPhotoList::ChoosePairs()
{
    std::vector<size_t> rows; // the usable ones, as saving takes them
    std::vector<pack::TPairFacts> facts;
    for (size_t row = 0; row < Items().size(); ++row) {
        const TPhotoItem& item = Items()[row];
        const QString key = PhotoKey(item.Source);
        if (!item.Problem.isEmpty() || FProblems.contains(key))
            continue;
        rows.push_back(row);
        facts.push_back(FFacts.value(key).Pair);
    }
    std::vector<TPairPart> parts(Items().size(), Alone);
    const std::vector<uint8_t> pairs = pack::ChoosePairs(facts);
    for (size_t i = 0; i < pairs.size(); ++i)
        if (pairs[i] && i + 1 < rows.size())
            parts[rows[i]] = PairFirst, parts[rows[i + 1]] = PairSecond;
    for (size_t row = 0; row < parts.size(); ++row)
        if (row < FPairParts.size() && parts[row] != FPairParts[row]) {
            FPairParts[row] = parts[row];
            if (FShowPairs)
                Q_EMIT dataChanged(index(int(row)), index(int(row)), {PairRole});
        }
    FPairParts = std::move(parts);
}

void TPhotoList::ClearPlace(QList<int> rows)
{
    std::vector<TPhotoItem> after = Items();
    for (int row : rows)
        if (row >= 0 && size_t(row) < after.size() && !ShownPlace(after[size_t(row)]).isEmpty())
            after[size_t(row)].Source.Place = std::string();
    Push(std::move(after), rows.size() == 1 ? tr("Clear the place") : tr("Clear %1 places").arg(rows.size()));
}

} // namespace lf::maker
