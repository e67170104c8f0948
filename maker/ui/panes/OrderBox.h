// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A choice of order (random, forward, backward) that keeps any other code
// an album stored, so that opening and saving an album changes nothing.
#include <QComboBox>

#include <cstdint>

namespace lf {

class TOrderBox : public QComboBox {
public:
    explicit TOrderBox(QWidget* parent = nullptr);
    uint8_t Order() const;
    void SetOrder(uint8_t order);
};

} // namespace lf
