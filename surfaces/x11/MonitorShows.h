// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every screen on X11: where the album asks for it, the show window plays
// on the primary monitor and every other monitor gets a show of its own
// (TMonitorShow) instead of a black cover, all in one group (one order, one
// pacing). Monitors that show the same area (clones, or one inside a
// bigger one) get one show, as they would get one cover.
#include "settings/Settings.h"
#include "show/ShowGroup.h"

#include <memory>
#include <string>
#include <vector>

class QScreen;

namespace lf {

class TMonitorShow;
class TShow;

class TMonitorShows {
public:
    // The group of the show window's show First (at its monitor's size,
    // Width x Height), which it joins now; no other monitor plays yet.
    TMonitorShows(const std::string& albumFile, const TSettings& settings, TShow& first, int32_t width, int32_t height);
    ~TMonitorShows();
    TMonitorShows(const TMonitorShows&) = delete;
    TMonitorShows& operator=(const TMonitorShows&) = delete;

    // A show on every monitor but Primary, as the monitors are now: a new
    // monitor's starts, a gone one's ends, a changed one's follows it.
    void Place(QScreen* primary);
    // Every show but the first ends.
    void Clear();

private:
    std::string FAlbumFile;
    TSettings FSettings;
    TShowGroup FGroup;
    std::vector<std::unique_ptr<TMonitorShow>> FShows;
};

} // namespace lf
