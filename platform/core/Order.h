// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The order codes of the show: how the photos follow each other and how the
// effect numbers are taken from the album's list. The album container and
// the settings file ("Photo Seq", "Effect Seq") both store them as one
// unsigned byte; any other byte is kept as it is and steps nowhere.
#include <cstdint>

namespace lf {

enum class TOrder : uint8_t {
    Random = 0,
    Forward = 1,  // wraps from the last to the first
    Backward = 2, // wraps from the first to the last
};

// The byte stored for an order.
constexpr uint8_t OrderCode(TOrder order) { return static_cast<uint8_t>(order); }

} // namespace lf
