// SPDX-License-Identifier: GPL-3.0-or-later
#include "surfaces/x11/MonitorShows.h"

#include "show/Show.h"
#include "surfaces/x11/MonitorShow.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace lf {

TMonitorShows::TMonitorShows(const std::string& albumFile, const TSettings& settings, TShow& first, int32_t width,
                             int32_t height)
    : FAlbumFile(albumFile), FSettings(settings), FGroup(albumFile, settings, width, height)
{
    first.JoinGroup(FGroup);
}

TMonitorShows::~TMonitorShows() { Clear(); }

void TMonitorShows::Clear() { FShows.clear(); }

void TMonitorShows::Place(QScreen* primary)
{
    // The monitors to play on: each area once, none inside the primary's
    // or one taken already.
    std::vector<QScreen*> monitors;
    std::vector<QRect> taken;
    if (primary)
        taken.push_back(primary->geometry());
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->geometry();
        if (screen == primary || area.isEmpty() ||
            std::any_of(taken.begin(), taken.end(), [&](const QRect& t) { return t.contains(area); }))
            continue;
        taken.push_back(area);
        monitors.push_back(screen);
    }
    // Gone (or now covered by another) first, then the ones that stay
    // follow theirs, then the new ones start.
    std::erase_if(FShows, [&](const auto& show) {
        return std::find(monitors.begin(), monitors.end(), show->Monitor()) == monitors.end();
    });
    for (QScreen* screen : monitors) {
        auto at =
            std::find_if(FShows.begin(), FShows.end(), [&](const auto& show) { return show->Monitor() == screen; });
        if (at != FShows.end())
            (*at)->Follow();
        else
            FShows.push_back(std::make_unique<TMonitorShow>(screen, FAlbumFile, FSettings, FGroup));
    }
}

} // namespace lf
