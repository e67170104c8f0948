// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Packing in three steps: the run planned (albumkit/PackPlan), the photos
// made ready in parallel into a spool, then the player, the photos, the
// music and the album's tail written into a temporary file that is renamed
// into place.
#include "albumkit/OutputFile.h"
#include "albumkit/PackListener.h"
#include "albumkit/PackPlan.h"
#include "albumkit/PhotoFacts.h"

#include <atomic>
#include <vector>

namespace lf::pack {

// A photo made ready, waiting in the spool; or a photo of an album input
// that the show could not decode, left out.
struct TStoredPhoto {
    int64_t SpoolOffset = 0, Size = 0, InputSize = 0;
    unsigned Changes = PhotoKept;
    std::string LeftOut{}; // why it is left out; empty when it is stored
    TPhotoFacts Facts{};   // what its presentation takes from it
};

// Makes Plan's photos ready on every core into Spool, Listener hearing the
// progress, then of each photo of an album input left out. On a refusal,
// stops and raises the first failing photo's error (first in the album's
// order); as soon as the photos made ready so far make the album too large,
// stops and says so; on Cancel, stops and raises EPackCancelled.
std::vector<TStoredPhoto> PreparePhotos(const TPackPlan& plan, TSpool& spool, TPackListener& listener,
                                        const std::atomic<bool>* cancel);

// Writes the player, Photos from Spool (those left out excepted, and their
// captions with them), the music and the album's tail (the plan's
// presentation completed from the photos' facts) into Out and
// commits it. Raises EPackError when the album would pass
// 2 GiB or a write fails (saying why), EPackCancelled on Cancel.
void WriteAlbum(const TPackPlan& plan, const std::vector<TStoredPhoto>& photos, const TSpool& spool, TOutputFile& out,
                const std::atomic<bool>* cancel);

// What a run of Plan that stored Photos tells at its end.
TPackSummary Summarise(const TPackPlan& plan, const std::vector<TStoredPhoto>& photos);

// Plans, prepares and writes. Raises EPackError (or a stream error) on any
// refusal or failure, and EPackCancelled when cancelled, leaving no output
// behind. It prints nothing: what there is to say goes to the options'
// listener.
void Pack(TPackOptions options);

} // namespace lf::pack
