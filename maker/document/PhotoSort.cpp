// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker/document/PhotoSort.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <memory>

namespace lf::maker {

// Orders photo records by file name or by date. Names are compared at once; dates are read on a
// pool thread by ReadPhotoDates, which hands them to a callback, and SortedByDate then applies
// them. Dates match records by position alone, so the list sorted must be the one whose dates were
// read.
bool NameBefore(const std::string& a, const std::string& b)
{
    // Folded to one case, then compared with the packer's natural order;
    // the names as they are and the folders break ties.
    const QFileInfo x(QString::fromStdString(a)), y(QString::fromStdString(b));
    const std::string foldedX = x.fileName().toCaseFolded().toStdString();
    const std::string foldedY = y.fileName().toCaseFolded().toStdString();
    if (foldedX != foldedY)
        return pack::NaturalLess(foldedX, foldedY);
    if (x.fileName() != y.fileName())
        return pack::NaturalLess(x.fileName().toStdString(), y.fileName().toStdString());
    return pack::NaturalLess(x.path().toStdString(), y.path().toStdString());
}

std::vector<TPhotoItem> SortedByName(std::vector<TPhotoItem> items)
{
    // Stable, so records with the same path, such as photos stored in one album, keep their order.
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return NameBefore(a.Source.Path, b.Source.Path); });
    return items;
}

void ReadPhotoDates(const std::vector<TPhotoItem>& items, QObject* context,
                    std::function<void(const TPhotoDates&)> done)
{
    std::vector<std::string> paths;
    for (const auto& item : items)
        paths.push_back(item.Source.Path);
    auto promise = std::make_shared<QPromise<TPhotoDates>>();
    auto* watcher = new QFutureWatcher<TPhotoDates>(context);
    // Connected before the future is set, so the finish cannot be missed. With context as the
    // receiver, the callback runs in context's thread, and not at all once context is gone.
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        done(watcher->result());
    });
    watcher->setFuture(promise->future());
    QThreadPool::globalInstance()->start([promise, paths = std::move(paths)] {
        promise->start();
        TPhotoDates dates;
        for (const auto& path : paths) {
            try {
                dates.push_back(pack::PhotoDate(path));
            } catch (const std::exception&) {
                // A failed read still adds an entry: without it every later date would shift onto
                // the wrong photo.
                dates.emplace_back(); // undated photos go first, as they came
            }
        }
        promise->addResult(std::move(dates));
        promise->finish();
    });
}

std::vector<TPhotoItem> SortedByDate(const std::vector<TPhotoItem>& items, const TPhotoDates& dates)
{
    // Positions are sorted, not records, because a date is found by its record's original place:
    // dates 3, 1, 2 give the order 1, 2, 0.
    std::vector<size_t> order(items.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return dates[a] < dates[b]; });
    std::vector<TPhotoItem> sorted;
    for (size_t i : order)
        sorted.push_back(items[i]);
    return sorted;
}

} // namespace lf::maker
