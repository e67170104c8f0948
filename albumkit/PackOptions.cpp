// SPDX-License-Identifier: GPL-3.0-or-later
#include "albumkit/PackOptions.h"

#include "effects/EffectNumbers.h"

namespace lf::pack {

// Only the effect list is filled here, 1 to EffectCount ascending; the rest keeps TAlbumChoices'
// initialisers.
TAlbumChoices DefaultAlbumChoices()
{
    TAlbumChoices choices;
    for (int e = 1; e <= EffectCount; ++e)
        choices.Effects.push_back(uint8_t(e));
    return choices;
}

} // namespace lf::pack
