// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/Damage.h"

#include <algorithm>

namespace lf {

// Keeps an area as bands of rows from top to bottom, each with its own sorted spans. Adding one
// rectangle walks the bands once and cuts those it crosses; adding many rebuilds the area in a
// sweep over the rows where rectangles begin or end. Both build a new list through Append, which
// must receive rows in ascending order, and replace FBands at the end.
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
        // The rows shared by both. A band of rows 0 to 10 and an area of rows 4 to 20 give 4 and
        // 10: rows 0 to 4 keep their spans, 4 to 10 gain the new one, and 10 to 20 are left for
        // later bands or the final Append.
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

void TDamage::Add(const TDamage& other)
{
    // Copied out before anything changes, so an area can also be added to itself.
    std::vector<TRect> rects;
    other.ForEach([&rects](const TRect& r) { rects.push_back(r); });
    Add(rects);
}

void TDamage::Add(const std::vector<TRect>& rects)
{
    std::vector<TRect> all;
    all.reserve(rects.size());
    ForEach([&all](const TRect& r) { all.push_back(r); });
    for (const TRect& r : rects)
        if (!r.Empty())
            all.push_back(r);
    if (all.empty())
        return;
    // The rows where some rectangle starts or ends cut the area into
    // stretches of rows with the same rectangles over them.
    std::vector<int32_t> edges;
    edges.reserve(all.size() * 2);
    for (const TRect& r : all) {
        edges.push_back(r.Top);
        edges.push_back(r.Bottom);
    }
    // Rectangles over rows 0 to 10 and 5 to 15 give the edges 0, 5, 10 and 15, hence three
    // stretches.
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::sort(all.begin(), all.end(), [](const TRect& a, const TRect& b) { return a.Top < b.Top; });
    std::vector<TBand> out;
    // Points into all, which must not be changed or sorted again from here on.
    std::vector<const TRect*> active;
    std::vector<TSpan> spans;
    size_t next = 0;
    for (size_t e = 0; e + 1 < edges.size(); ++e) {
        const int32_t top = edges[e], bottom = edges[e + 1];
        // Bottom is exclusive: a rectangle ending at row 5 has no part in the stretch that starts
        // there. Those that remain cover the whole stretch, since their own ends are edges too.
        std::erase_if(active, [top](const TRect* r) { return r->Bottom <= top; });
        while (next < all.size() && all[next].Top <= top)
            active.push_back(&all[next++]);
        // A gap between rectangles makes no band.
        if (active.empty())
            continue;
        spans.clear();
        for (const TRect* r : active)
            spans.push_back({r->Left, r->Right});
        std::sort(spans.begin(), spans.end(), [](const TSpan& a, const TSpan& b) { return a.Left < b.Left; });
        spans.resize(JoinTouching(spans.data(), spans.size()));
        Append(out, top, bottom, spans);
    }
    FBands = std::move(out);
}

void TDamage::Append(std::vector<TBand>& out, int32_t top, int32_t bottom, std::vector<TSpan> spans)
{
    // Callers pass empty runs freely, as when a cut falls on a band's own edge.
    if (top >= bottom)
        return;
    // Rows 0 to 5 and 5 to 10 with equal spans become one band, 0 to 10.
    if (!out.empty() && out.back().Bottom == top && out.back().Spans == spans)
        out.back().Bottom = bottom;
    else
        out.push_back({top, bottom, std::move(spans)});
}

std::vector<TDamage::TSpan> TDamage::WithSpan(std::vector<TSpan> spans, TSpan span)
{
    // Inserted in order of Left, so that the list is sorted when JoinTouching gets it.
    spans.insert(std::upper_bound(spans.begin(), spans.end(), span,
                                  [](const TSpan& a, const TSpan& b) { return a.Left < b.Left; }),
                 span);
    spans.resize(JoinTouching(spans.data(), spans.size()));
    return spans;
}

} // namespace lf
