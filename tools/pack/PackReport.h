// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What lumenfold-pack prints of a run: the progress and the notes on
// stderr, the closing line on stdout.
#include "albumkit/PackListener.h"
#include "tools/pack/Progress.h"

#include <optional>

namespace lf::pack {

class TPackReport : public TPackListener {
public:
    void Update(size_t done, size_t total, const std::string& current) override;
    void Finish() override;
    void LeftOut(const std::vector<std::string>& files) override;
    void CaptionCut(size_t line) override;
    void StoredPhotoLeftOut(const TPhotoSource& photo, const std::string& why) override;
    void AlbumMusicLeftOut(const std::string& album, const std::string& why) override;
    void MusicPlaysOnce(const std::string& music) override;
    void PlacesFound(size_t placed, size_t photos) override;
    // What was done to the photos, and how much smaller they became.
    void Packed(const TPackSummary& summary) override;

private:
    std::optional<TProgress> FProgress; // from the first update, which brings the count
};

} // namespace lf::pack
