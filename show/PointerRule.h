// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The show's pointer rule: a move of more than 5 pixels from where the
// pointer was first seen ends it. The reference is where the pointer stood
// when the show came up, where the surface can ask (StartsAt); else each
// coordinate takes it at the first position reported, on its own.
#include <cstdint>
#include <cstdlib>

namespace lf {

class TPointerRule {
public:
    // The pointer stands at X, Y as the show comes up: the reference of
    // both coordinates, so that the first move reported is measured too.
    void StartsAt(int32_t x, int32_t y)
    {
        FX = x;
        FY = y;
        FHaveX = FHaveY = true;
    }
    // Whether the pointer, now at X, Y (desktop pixels), has moved too far.
    bool Moved(int32_t x, int32_t y)
    {
        bool moved = false;
        if (!FHaveX) {
            FX = x;
            FHaveX = true;
        } else {
            moved = std::abs(x - FX) > 5;
        }
        if (!FHaveY) {
            FY = y;
            FHaveY = true;
        } else {
            moved = moved || std::abs(y - FY) > 5;
        }
        return moved;
    }

private:
    int32_t FX = 0, FY = 0;
    bool FHaveX = false, FHaveY = false;
};

} // namespace lf
