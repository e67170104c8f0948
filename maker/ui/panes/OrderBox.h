// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A choice of order (random, forward, backward) that keeps any other code
// an album stored, so that opening and saving an album changes nothing.
// The photo order adds the fair shuffle: random, every photo once a round.
#include <QComboBox>

#include <cstdint>

namespace lf {

class TOrderBox : public QComboBox {
public:
    explicit TOrderBox(QWidget* parent = nullptr);
    // Offers "Shuffle" after the three orders.
    void AddShuffle();
    // The shuffle is the random order's code, with Shuffled().
    uint8_t Order() const;
    bool Shuffled() const;
    void SetOrder(uint8_t order, bool shuffled = false);
};

} // namespace lf
