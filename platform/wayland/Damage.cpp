// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/Damage.h"

#include <algorithm>

namespace lf {

void TDamage::Add(const TRect& area)
{
    if (area.Empty())
        return;
    const TSpan span{area.Left, area.Right};
    std::vector<TBand> out;
    out.reserve(FBands.size() + 3);
    // Rows of Area above Row are placed already.
    int32_t row = area.Top;
    for (TBand& band : FBands) {
        // Area's rows between the bands so far and this one.
        if (row < band.Top && row < area.Bottom) {
            Append(out, row, std::min(band.Top, area.Bottom), {span});
            row = std::min(band.Top, area.Bottom);
        }
        const int32_t top = std::max(band.Top, area.Top), bottom = std::min(band.Bottom, area.Bottom);
        if (top >= bottom) {
            Append(out, band.Top, band.Bottom, std::move(band.Spans));
            continue;
        }
        // The band cut where Area begins and ends, its middle with Area's span.
        Append(out, band.Top, top, band.Spans);
        Append(out, top, bottom, WithSpan(band.Spans, span));
        Append(out, bottom, band.Bottom, std::move(band.Spans));
        row = bottom;
    }
    if (row < area.Bottom)
        Append(out, row, area.Bottom, {span});
    FBands = std::move(out);
}

void TDamage::Append(std::vector<TBand>& out, int32_t top, int32_t bottom, std::vector<TSpan> spans)
{
    if (top >= bottom)
        return;
    if (!out.empty() && out.back().Bottom == top && out.back().Spans == spans)
        out.back().Bottom = bottom;
    else
        out.push_back({top, bottom, std::move(spans)});
}

std::vector<TDamage::TSpan> TDamage::WithSpan(std::vector<TSpan> spans, TSpan span)
{
    spans.insert(std::upper_bound(spans.begin(), spans.end(), span,
                                  [](const TSpan& a, const TSpan& b) { return a.Left < b.Left; }),
                 span);
    spans.resize(JoinTouching(spans.data(), spans.size()));
    return spans;
}

} // namespace lf
