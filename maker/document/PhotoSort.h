// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The photo list's two orders: by name, as a person reads file names, and
// by the date each photo was taken. The dates are in every photo's EXIF,
// which for a large folder takes seconds to read: they are read on a
// worker and handed back on the GUI thread.
#include "maker/document/PhotoItem.h"

#include <QObject>

#include <functional>
#include <string>
#include <vector>

namespace lf::maker {

// The order of Sort by name: file names as a person reads them, capitals
// or not, "IMG_2" before "IMG_10"; the folder breaks ties.
bool NameBefore(const std::string& a, const std::string& b);
// Items in that order; photos of the same name stay as they were.
std::vector<TPhotoItem> SortedByName(std::vector<TPhotoItem> items);

// Each photo's date taken, as text that sorts in time; empty: undated.
using TPhotoDates = std::vector<std::string>;
// Items' dates, read on a worker and brought to Done on Context's thread
// (not at all once Context has gone).
void ReadPhotoDates(const std::vector<TPhotoItem>& items, QObject* context,
                    std::function<void(const TPhotoDates&)> done);
// Items in the order of their Dates: the undated first, photos of the same
// date as they were.
std::vector<TPhotoItem> SortedByDate(const std::vector<TPhotoItem>& items, const TPhotoDates& dates);

} // namespace lf::maker
