// SPDX-License-Identifier: GPL-3.0-or-later
#include "albumkit/Captions.h"

#include "album/AlbumExtension.h"
#include "platform/core/Utf8.h"
#include "albumkit/Inputs.h"
#include "albumkit/PackError.h"
#include "albumkit/Printable.h"

#include <filesystem>

namespace lf::pack {

namespace {

// "YYYY:MM:DD HH:MM:SS" as cameras write it, "YYYY-MM-DD HH:MM:SS" as the
// album stores it; the show formats it for the viewer's locale.
std::string StoredDate(std::string exifDate)
{
    if (!exifDate.empty())
        exifDate[4] = exifDate[7] = '-';
    return exifDate;
}

// The caption of Kind a photo gets when no caption file gives it. A photo
// stored in an album input keeps its album's caption when that was of Kind
// (its file name and metadata are not at hand), else it has none. A photo
// file gets its date or name; with Text (the maker saving an opened album
// again) it has none.
std::string CaptionOf(const TPhotoSource& photo, TCaptionKind kind)
{
    if (photo.Stored)
        return SameCaptions(photo.CaptionKind, kind) ? photo.Caption : std::string();
    switch (kind) {
    case TCaptionKind::Date:
    case TCaptionKind::DatePlace:
        return StoredDate(ExifOriginalDate(photo.Path));
    case TCaptionKind::Name:
        return CleanCaption(std::filesystem::path(photo.Path).stem().string());
    case TCaptionKind::None:
    case TCaptionKind::Text:
    case TCaptionKind::Place: // the place is the photo's Places entry
        break;
    }
    return {};
}

} // namespace

bool SameCaptions(TCaptionKind a, TCaptionKind b)
{
    auto dated = [](TCaptionKind k) { return k == TCaptionKind::Date || k == TCaptionKind::DatePlace; };
    return a == b || (dated(a) && dated(b));
}

std::vector<std::string> ReadCaptionLines(const std::string& path)
{
    TBytes bytes = ReadInput(path);
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::vector<std::string> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!IsValidUtf8(line))
            throw EPackError("line " + std::to_string(lines.size() + 1) + " of the caption file " + Printable(path) +
                             " is not UTF-8");
        lines.emplace_back(line);
    }
    return lines;
}

std::vector<std::string> MakeCaptions(TCaptionKind kind, const std::vector<TPhotoSource>& photos,
                                      const std::string& captionsFile, std::vector<size_t>& cutLines)
{
    std::vector<std::string> captions;
    if (kind == TCaptionKind::None || kind == TCaptionKind::Place)
        return captions;
    if (kind != TCaptionKind::Text || captionsFile.empty()) {
        for (const auto& photo : photos)
            captions.push_back(CaptionOf(photo, kind));
        return captions;
    }
    captions = ReadCaptionLines(captionsFile);
    if (captions.size() != photos.size())
        throw EPackError("the caption file " + Printable(captionsFile) + " has " + std::to_string(captions.size()) +
                         " line" + (captions.size() == 1 ? "" : "s") + " for " + std::to_string(photos.size()) +
                         " photo" + (photos.size() == 1 ? "" : "s") +
                         "; give one line per photo, in the album's order");
    for (size_t i = 0; i < captions.size(); ++i) {
        if (captions[i].size() > MaxCaptionBytes)
            cutLines.push_back(i + 1);
        captions[i] = CleanCaption(captions[i]);
    }
    return captions;
}

} // namespace lf::pack
