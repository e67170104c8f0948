// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Several shows of one album played together, one per monitor, when the
// album asks for every screen: one order dealt out, one pacing.
//
// The order. The group keeps a browser of its own that only steps (it loads
// nothing): each slide change it deals the next slide of the album's order
// to each show in turn, so that with enough slides no two screens show the
// same one at once (a random draw that repeats one already dealt is drawn
// again). At the start the first show has the album's first slide and
// each one joining later the next one in the order.
//
// The pacing. Every show keeps its own pacing thread (it loads and plays
// its own transitions, at its own size), but no show changes its slide
// alone: a pacing thread whose countdown has run out waits at the group
// until every show's has (the deal), then loads its slide and waits again
// until every show dealt one has loaded it (so that the transitions start
// together, whatever a load took), then plays. A show that ends, or whose
// pacing ends, leaves the group and is waited for no more.
//
//     show A pacing:  countdown ... Deal ---- load ---- Loaded  transitions  countdown
//     show B pacing:  countdown ...... Deal - load -------- Loaded transitions  countdown
//                                       ^ all here           ^ all here
#include "album/Slides.h"
#include "settings/Settings.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lf {

class TAlbumBrowser;
class TShow;

class TShowGroup {
public:
    // The order of the album AlbumFile carries, as Settings set it, its
    // slides as a view of Width x Height (the first screen's) makes them.
    TShowGroup(const std::string& albumFile, const TSettings& settings, int32_t width, int32_t height);
    ~TShowGroup();
    TShowGroup(const TShowGroup&) = delete;
    TShowGroup& operator=(const TShowGroup&) = delete;

    // GUI thread, before Show starts: Show becomes a member. The first one
    // keeps the slide it has (the album's first); every later one is given
    // the next slide in the order (the photo to go to), or -1 to stay.
    int32_t Join(TShow& show);
    // Show takes no more part (it is ending, or its pacing ended); any
    // thread, idempotent.
    void Leave(TShow& show);
    // The pacing thread of Show, its countdown run out: waits for the deal
    // and returns the first photo of the slide to go to, or -1 for none (its
    // slide stays, as a lone photo in forward order stays; or the show is
    // ending).
    int32_t Deal(TShow& show);
    // The pacing thread of Show, after it has loaded the slide dealt to it:
    // waits until every show dealt one has.
    void Loaded(TShow& show);
    // A member is ending: its waits end at once.
    void Wake();

private:
    struct TMember {
        TShow* Show;
        bool Arrived = false;
        int32_t Photo = -1;   // dealt in this round (-1: none)
        bool Loading = false; // dealt one, not loaded yet
        TSlide Slide{};       // what it shows (joined with, or dealt last)
    };
    // Under FMutex: everyone here deals the round (the order steps once
    // for each member); everyone loaded ends the round's load.
    void DealIfAllArrived();
    void EndLoadIfAllLoaded();
    TSlide NextSlide(const std::vector<TSlide>& dealt);
    TMember* Find(TShow& show);

    std::unique_ptr<TAlbumBrowser> FOrder;
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::vector<TMember> FMembers;
    uint64_t FDeals = 0, FLoads = 0; // rounds dealt, rounds loaded
    std::vector<TSlide> FShown;      // the slides dealt last (or joined with)
};

} // namespace lf
