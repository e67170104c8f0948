// SPDX-License-Identifier: GPL-3.0-or-later
#include "surfaces/x11/ScreenCovers.h"

namespace lf {

namespace {

bool Inside(const TRect& inner, const TRect& outer)
{
    return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
           inner.Bottom <= outer.Bottom;
}

// R less Hole: up to four bands (above, below, left of, right of the hole).
void Subtract(const TRect& r, const TRect& hole, std::vector<TRect>& out)
{
    const TRect cut = Intersection(r, hole);
    if (cut.Empty()) {
        out.push_back(r);
        return;
    }
    const TRect parts[] = {
        {r.Left, r.Top, r.Right, cut.Top},
        {r.Left, cut.Bottom, r.Right, r.Bottom},
        {r.Left, cut.Top, cut.Left, cut.Bottom},
        {cut.Right, cut.Top, r.Right, cut.Bottom},
    };
    for (const TRect& p : parts)
        if (!p.Empty())
            out.push_back(p);
}

} // namespace

std::vector<TRect> ScreenCovers(const std::vector<TRect>& screens, size_t primary)
{
    std::vector<TRect> covers;
    if (primary >= screens.size())
        return covers;
    std::vector<TRect> pieces;
    for (size_t i = 0; i < screens.size(); ++i)
        if (i != primary && !screens[i].Empty())
            Subtract(screens[i], screens[primary], pieces);
    // One cover where two monitors show the same area (clones, or one
    // inside a bigger one).
    for (size_t i = 0; i < pieces.size(); ++i) {
        bool redundant = false;
        for (size_t j = 0; j < pieces.size() && !redundant; ++j)
            redundant = j != i && Inside(pieces[i], pieces[j]) && (pieces[i] != pieces[j] || j < i);
        if (!redundant)
            covers.push_back(pieces[i]);
    }
    return covers;
}

} // namespace lf
