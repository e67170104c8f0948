// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker/ui/panes/OrderBox.h"

#include "platform/core/Order.h"

namespace lf {

TOrderBox::TOrderBox(QWidget* parent) : QComboBox(parent)
{
    addItem(tr("Random"), OrderCode(TOrder::Random));
    addItem(tr("Forward"), OrderCode(TOrder::Forward));
    addItem(tr("Backward"), OrderCode(TOrder::Backward));
}

uint8_t TOrderBox::Order() const { return uint8_t(currentData().toUInt()); }

void TOrderBox::SetOrder(uint8_t order)
{
    int index = findData(uint(order));
    if (index < 0) {
        // The show steps nowhere with this code; it stays as it was stored.
        addItem(tr("As stored (%1)").arg(order), uint(order));
        index = count() - 1;
    }
    setCurrentIndex(index);
}

} // namespace lf
