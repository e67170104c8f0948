// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a packing run tells its caller. The album kit prints nothing:
// lumenfold-pack prints what it hears, the maker shows what it needs.
#include "albumkit/Inputs.h"
#include "albumkit/Photo.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lf::pack {

// What a finished run stored: the closing line's figures.
struct TPackSummary {
    std::string Output;
    size_t Photos = 0;
    int64_t InputBytes = 0, StoredBytes = 0; // the photos before and after
    // How many photos had each change, by TPhotoChange's bits, lowest first.
    std::array<size_t, PhotoChangeKinds> Changes{};
};

// Every call comes on the thread that runs Pack, never two at once.
class TPackListener {
public:
    virtual ~TPackListener() = default;
    // Done photos of Total are finished and Current is being worked on:
    // at the start, and at every photo's start and end.
    virtual void Update(size_t /*done*/, size_t /*total*/, const std::string& /*current*/) {}
    // The photos are all done (or the run stopped).
    virtual void Finish() {}

    // Notes: the run goes on, the user may want to know.
    // Files in the folders given that are not images, left out.
    virtual void LeftOut(const std::vector<std::string>& /*files*/) {}
    // Line (from 1) of the caption file is longer than a caption may be.
    virtual void CaptionCut(size_t /*line*/) {}
    // Photo, taken from an album input, is one the show could not decode
    // (Why says which and why): it is left out of the album, its caption
    // with it. Heard once the photos are done.
    virtual void StoredPhotoLeftOut(const TPhotoSource& /*photo*/, const std::string& /*why*/) {}
    // The music of Album, the first album input, is named so that the
    // player would not play it (Why says how): the new album has none.
    virtual void AlbumMusicLeftOut(const std::string& /*album*/, const std::string& /*why*/) {}
    // Placed of Photos have a place for their captions; the others carry
    // no GPS position (or none near a city). Heard once the album is in
    // place, when the captions show places.
    virtual void PlacesFound(size_t /*placed*/, size_t /*photos*/) {}
    // The music file given is not MIDI: the show plays it once, not in a
    // loop. Heard once the album is in place.
    virtual void MusicPlaysOnce(const std::string& /*music*/) {}

    // The album is in place.
    virtual void Packed(const TPackSummary& /*summary*/) {}
};

} // namespace lf::pack
