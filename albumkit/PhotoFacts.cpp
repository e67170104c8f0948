// SPDX-License-Identifier: GPL-3.0-or-later
#include "albumkit/PhotoFacts.h"

#include "albumkit/Captions.h"
#include "albumkit/ExifGps.h"
#include "albumkit/Interest.h"
#include "albumkit/PackPlan.h"
#include "albumkit/Places.h"

#include <algorithm>

namespace lf::pack {

// Works out what a plan needs to know about its photos, gathers it one photo at a time, and folds
// the results into the presentation. ShowsPlaces is the shared test of whether places matter, so
// the check for the city list, the gathering and the final records agree. GatherFacts changes none
// of its arguments; CompletePresentation runs once the facts of the photos are together in album
// order, because its records are matched to photos by position.
bool ShowsPlaces(const TPackPlan& plan)
{
    const TCaptionKind kind = plan.Presentation.Caption;
    return kind == TCaptionKind::Place || kind == TCaptionKind::DatePlace;
}

bool NeedsGazetteer(const TPackPlan& plan)
{
    // Mirrors the lookup in GatherFacts: stored photos and photos with a given place never reach
    // the gazetteer, so a plan made only of those can do without it.
    return ShowsPlaces(plan) && std::any_of(plan.Photos.begin(), plan.Photos.end(),
                                            [](const TPhotoSource& p) { return !p.Stored && !p.Place; });
}

TPhotoFacts GatherFacts(const TPackPlan& plan, const TPhotoSource& source, const TBytes& jpeg,
                        const TGazetteer* gazetteer)
{
    TPhotoFacts facts;
    // Facts set before an exception are kept; the steps after it are skipped and stay at their
    // defaults.
    try {
        if (plan.Pairs) {
            if (auto header = ReadJpegHeader(jpeg))
                facts.Pair.Width = header->Width, facts.Pair.Height = header->Height;
            // A stored photo's metadata is gone: its date caption, if any, is its date.
            facts.Pair.Date = source.Stored
                                  ? (SameCaptions(source.CaptionKind, TCaptionKind::Date) ? source.Caption : "")
                                  : ExifOriginalDate(source.Path);
        }
        if (ShowsPlaces(plan)) {
            // A given place wins even when it is an empty string: no lookup follows then.
            if (source.Place)
                facts.Place = *source.Place;
            else if (!source.Stored && gazetteer)
                if (auto position = PhotoGps(source.Path))
                    facts.Place = gazetteer->PlaceName(*position);
        }
        if (plan.Presentation.Motion)
            facts.Interest = FindInterest(jpeg);
    } catch (const std::exception&) {
        // The photo itself was read and stored; what is not known of it is
        // left out of its presentation, not a reason to refuse it.
    }
    return facts;
}

TPresentation CompletePresentation(const TPackPlan& plan, const std::vector<TPhotoFacts>& facts)
{
    TPresentation p = plan.Presentation;
    // Cleared first, so that the records appended below start at the first photo and a feature
    // that is off leaves none.
    p.Places.clear();
    p.PairedWithNext.clear();
    p.Interest.clear();
    if (ShowsPlaces(plan)) {
        for (const auto& f : facts)
            p.Places.push_back(f.Place);
        // One named photo keeps the whole list, with empty strings holding the positions of the
        // others; the list goes only when no photo has a name.
        if (std::all_of(p.Places.begin(), p.Places.end(), [](const std::string& s) { return s.empty(); }))
            p.Places.clear();
    }
    if (plan.Pairs) {
        std::vector<TPairFacts> pairs;
        for (const auto& f : facts)
            pairs.push_back(f.Pair);
        p.PairedWithNext = ChoosePairs(pairs);
    }
    if (p.Motion)
        for (const auto& f : facts)
            p.Interest.push_back(f.Interest);
    return p;
}

} // namespace lf::pack
