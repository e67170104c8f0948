// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What an album's presentation takes from each photo beyond its caption,
// found while the photo is made ready (on the worker that converts it, so
// in parallel): its stored size and date taken for the portrait pairs, its
// place name, its centre of interest for the pan. Only what the plan asks
// for is looked at. Then the plan's presentation gets its per-photo
// records from them.
#include "album/Presentation.h"
#include "albumkit/Inputs.h"
#include "albumkit/Pairs.h"

#include <string>
#include <vector>

namespace lf::pack {

class TGazetteer;
struct TPackPlan;

struct TPhotoFacts {
    TPairFacts Pair{};    // with Pairs
    std::string Place{};  // with a place caption
    TInterest Interest{}; // with Motion
    bool operator==(const TPhotoFacts&) const = default;
};

// Whether Plan's captions show places.
bool ShowsPlaces(const TPackPlan& plan);

// The facts of Source, stored as Jpeg, that Plan asks for. A photo file's
// place is its GPS position's nearest city in Gazetteer (needed then),
// unless Source gives its place; a stored photo's is the one its album
// gave it. Never raises: what cannot be read is not known.
TPhotoFacts GatherFacts(const TPackPlan& plan, const TPhotoSource& source, const TBytes& jpeg,
                        const TGazetteer* gazetteer);

// Plan's presentation with the records made from Facts (one per photo in
// the album's order): the places, the pairs, the centres of interest.
TPresentation CompletePresentation(const TPackPlan& plan, const std::vector<TPhotoFacts>& facts);

// Whether Plan needs the list of cities: places are shown, and a photo
// file does not give its own.
bool NeedsGazetteer(const TPackPlan& plan);

} // namespace lf::pack
