// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker/ui/panes/OrderBox.h"

#include "platform/core/Order.h"

namespace lf {

namespace {

// Above every order code, so that no stored byte is taken for it.
constexpr uint ShuffleData = 0x100;

} // namespace

TOrderBox::TOrderBox(QWidget* parent) : QComboBox(parent)
{
    addItem(tr("Random"), OrderCode(TOrder::Random));
    addItem(tr("Forward"), OrderCode(TOrder::Forward));
    addItem(tr("Backward"), OrderCode(TOrder::Backward));
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

void TOrderBox::AddShuffle()
{
    insertItem(3, tr("Shuffle"), ShuffleData);
    setItemData(3, tr("Random, but every photo once before any repeats"), Qt::ToolTipRole);
}

uint8_t TOrderBox::Order() const { return Shuffled() ? OrderCode(TOrder::Random) : uint8_t(currentData().toUInt()); }

bool TOrderBox::Shuffled() const { return currentData().toUInt() == ShuffleData; }

void TOrderBox::SetOrder(uint8_t order, bool shuffled)
{
    int index = findData(shuffled && order == OrderCode(TOrder::Random) ? ShuffleData : uint(order));
    if (index < 0)
        index = findData(uint(order)); // a box without the shuffle
    if (index < 0) {
        // The show steps nowhere with this code; it stays as it was stored.
        addItem(tr("As stored (%1)").arg(order), uint(order));
        index = count() - 1;
    }
    setCurrentIndex(index);
}

} // namespace lf
