// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/pack/PackReport.h"

#include "album/AlbumExtension.h"
#include "albumkit/Places.h"
#include "albumkit/Printable.h"

#include <cstdio>

namespace lf::pack {

namespace {

// Decimal megabytes with one digit after the point: 2340000 bytes give "2.3 MB".
std::string Megabytes(int64_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / 1e6);
    return text;
}

// By TPhotoChange's bits, lowest first.
constexpr const char* ChangeNames[PhotoChangeKinds] = {"stripped of metadata", "turned upright", "resized",
                                                       "re-encoded upright", "converted to JPEG"};

} // namespace

// The count is taken from the first call only; totals passed later are ignored. The clock behind
// the time left starts here too, since TProgress reads it when constructed.
void TPackReport::Update(size_t done, size_t total, const std::string& current)
{
    if (!FProgress)
        FProgress.emplace(total);
    FProgress->Update(done, current);
}

// A run that ends before its first update has no progress to clear.
void TPackReport::Finish()
{
    if (FProgress)
        FProgress->Finish();
}

// Files must not be empty, because its first entry is quoted as the example.
void TPackReport::LeftOut(const std::vector<std::string>& files)
{
    std::fprintf(stderr, "lumenfold-pack: left out %zu file%s in the folders that %s, e.g. %s\n", files.size(),
                 files.size() == 1 ? "" : "s", files.size() == 1 ? "is not an image" : "are not images",
                 Printable(files.front()).c_str());
}

void TPackReport::CaptionCut(size_t line)
{
    std::fprintf(stderr, "lumenfold-pack: note: the caption on line %zu is longer than %zu bytes and is cut\n", line,
                 MaxCaptionBytes);
}

// The source itself is not used: the line consists of the reason alone, so the reason has to say
// which photo it means.
void TPackReport::StoredPhotoLeftOut(const TPhotoSource&, const std::string& why)
{
    std::fprintf(stderr, "lumenfold-pack: left out %s\n", Printable(why).c_str());
}

void TPackReport::AlbumMusicLeftOut(const std::string& album, const std::string& why)
{
    std::fprintf(stderr, "lumenfold-pack: note: the music of %s is left out: %s\n", Printable(album).c_str(),
                 Printable(why).c_str());
}

void TPackReport::MusicPlaysOnce(const std::string& music)
{
    std::fprintf(stderr,
                 "lumenfold-pack: note: only MIDI music loops; %s will play once and then the show "
                 "goes on in silence\n",
                 Printable(music).c_str());
}

// Silent when every photo has a place. The noun follows the total and the verb the missing ones: 4
// placed of 5 reads "1 of 5 photos has no place".
void TPackReport::PlacesFound(size_t placed, size_t photos)
{
    if (placed < photos)
        std::fprintf(stderr,
                     "lumenfold-pack: note: %zu of %zu photo%s %s no place: no GPS position, or none within %.0f km "
                     "of a city\n",
                     photos - placed, photos, photos == 1 ? "" : "s", photos - placed == 1 ? "has" : "have",
                     MaxPlaceKilometres);
}

void TPackReport::Packed(const TPackSummary& s)
{
    std::string details;
    // The index into Changes also picks the name, so Changes may not have more entries than
    // ChangeNames. Counts of 3, 0, 1, 0, 0 give "3 stripped of metadata, 1 resized".
    for (size_t bit = 0; bit < s.Changes.size(); ++bit)
        if (s.Changes[bit])
            details += (details.empty() ? "" : ", ") + std::to_string(s.Changes[bit]) + " " + ChangeNames[bit];
    const int64_t before = s.InputBytes, after = s.StoredBytes;
    // The division runs only when before is the larger, so two zero sizes never divide by zero. It
    // rounds down: 1000 bytes stored as 999 reads "0% smaller".
    std::string saving = before > after    ? std::to_string((before - after) * 100 / before) + "% smaller"
                         : before == after ? "the same size"
                                           : "larger";
    std::printf("%s: %zu photo%s%s%s%s; %s of photos stored in %s (%s)\n", Printable(s.Output).c_str(), s.Photos,
                s.Photos == 1 ? "" : "s", details.empty() ? "" : " (", details.c_str(), details.empty() ? "" : ")",
                Megabytes(before).c_str(), Megabytes(after).c_str(), saving.c_str());
}

} // namespace lf::pack
