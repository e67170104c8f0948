// SPDX-License-Identifier: GPL-3.0-or-later
#include "album/AlbumExtension.h"

#include "album/AlbumContainer.h"
#include "platform/core/Streams.h"
#include "platform/core/Utf8.h"

#include <exception>
#include <limits>

namespace lf {

namespace {

enum TRecordTag : uint16_t {
    BackdropTag = 1,
    CaptionTag = 2,
    CaptionsTag = 3,
};
constexpr size_t RecordHeadSize = 6; // tag u16, length u32

uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
void Append16(std::vector<uint8_t>& out, uint16_t v) { out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)}); }
void Append32(std::vector<uint8_t>& out, uint32_t v)
{
    out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}

void AppendRecord(std::vector<uint8_t>& out, uint16_t tag, const std::vector<uint8_t>& payload)
{
    Append16(out, tag);
    Append32(out, uint32_t(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
}

// Reads fields from one record's payload; a field past its end spoils it.
class TPayloadReader {
public:
    TPayloadReader(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
    bool Take(size_t count, const uint8_t*& at)
    {
        if (count > FSize - FPos)
            return false;
        at = FData + FPos;
        FPos += count;
        return true;
    }

private:
    const uint8_t* FData;
    size_t FSize, FPos = 0;
};

bool DecodeCaptions(const uint8_t* data, size_t size, std::vector<std::string>& captions)
{
    TPayloadReader in(data, size);
    const uint8_t* at;
    if (!in.Take(4, at))
        return false;
    uint32_t count = Get32(at);
    // Each caption needs at least its length, so a count the payload cannot
    // hold is refused before anything is sized by it.
    if (count > (size - 4) / 2)
        return false;
    captions.clear();
    captions.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (!in.Take(2, at))
            return false;
        uint16_t length = Get16(at);
        if (!in.Take(length, at))
            return false;
        captions.push_back(CleanCaption(std::string_view(reinterpret_cast<const char*>(at), length)));
    }
    return true;
}

} // namespace

std::string CleanCaption(std::string_view text)
{
    static constexpr std::string_view Replacement = "\xEF\xBF\xBD"; // U+FFFD
    std::string out;
    auto append = [&](std::string_view piece) {
        if (out.size() + piece.size() > MaxCaptionBytes)
            return false;
        out.append(piece);
        return true;
    };
    for (size_t i = 0; i < text.size();) {
        uint8_t b = uint8_t(text[i]);
        if (b < 0x80) {
            bool kept = b == '\t' ? append(" ") : b < 0x20 || b == 0x7F ? true : append(text.substr(i, 1));
            if (!kept)
                break;
            ++i;
            continue;
        }
        size_t length = Utf8Length(text, i);
        if (length == 0) {
            if (!append(Replacement))
                break;
            ++i;
            continue;
        }
        bool control = length == 2 && b == 0xC2 && uint8_t(text[i + 1]) <= 0x9F; // U+0080 to U+009F
        if (!control && !append(text.substr(i, length)))
            break;
        i += length;
    }
    return out;
}

std::vector<uint8_t> EncodePresentation(const TPresentation& p)
{
    std::vector<uint8_t> out;
    if (p == TPresentation{})
        return out;
    AppendRecord(out, BackdropTag, {uint8_t(p.Backdrop)});
    AppendRecord(out, CaptionTag, {uint8_t(p.Caption)});
    if (!p.Captions.empty()) {
        std::vector<uint8_t> payload;
        Append32(payload, uint32_t(p.Captions.size()));
        for (const auto& caption : p.Captions) {
            std::string clean = CleanCaption(caption);
            Append16(payload, uint16_t(clean.size()));
            payload.insert(payload.end(), clean.begin(), clean.end());
        }
        AppendRecord(out, CaptionsTag, payload);
    }
    uint32_t length = uint32_t(out.size());
    Append32(out, length);
    out.insert(out.end(), {ExtensionVersion, 0, 0, 0});
    Append32(out, ExtensionMagic);
    return out;
}

std::optional<TPresentation> DecodePresentation(const uint8_t* records, size_t size)
{
    TPresentation p;
    TPayloadReader in(records, size);
    const uint8_t* at;
    while (in.Take(RecordHeadSize, at)) {
        uint16_t tag = Get16(at);
        uint32_t length = Get32(at + 2);
        const uint8_t* payload;
        if (!in.Take(length, payload))
            return std::nullopt;
        // A value this reader does not know presents as the default.
        switch (tag) {
        case BackdropTag:
            if (length >= 1 && payload[0] <= uint8_t(TBackdrop::Blur))
                p.Backdrop = TBackdrop(payload[0]);
            break;
        case CaptionTag:
            if (length >= 1 && payload[0] <= uint8_t(TCaptionKind::Text))
                p.Caption = TCaptionKind(payload[0]);
            break;
        case CaptionsTag:
            if (!DecodeCaptions(payload, length, p.Captions))
                return std::nullopt;
            break;
        default:
            break; // a later writer's record
        }
    }
    // Bytes too few for a record head are left over only from a cut block.
    const uint8_t* rest;
    if (in.Take(1, rest))
        return std::nullopt;
    return p;
}

TPresentation ReadAlbumExtension(TStream& stream, const TAlbumContainer& album)
{
    if (!album.Valid)
        return {};
    try {
        int64_t headerPos = album.Trailer.HeaderOffset;
        if (headerPos > std::numeric_limits<int32_t>::max() || headerPos < ExtensionFooterSize ||
            headerPos > stream.Size())
            return {};
        uint8_t footer[ExtensionFooterSize];
        stream.SetPosition(headerPos - ExtensionFooterSize);
        if (stream.Read(footer, ExtensionFooterSize) != ExtensionFooterSize)
            return {};
        uint32_t length = Get32(footer);
        if (Get32(footer + 8) != ExtensionMagic || footer[4] != ExtensionVersion || length > MaxExtensionSize ||
            length > headerPos - ExtensionFooterSize)
            return {};
        std::vector<uint8_t> records(length);
        stream.SetPosition(headerPos - ExtensionFooterSize - length);
        if (length > 0 && stream.Read(records.data(), int32_t(length)) != int32_t(length))
            return {};
        return DecodePresentation(records.data(), records.size()).value_or(TPresentation{});
    } catch (const std::exception&) {
        // The presentation is a nicety: a file that fails here fails the
        // show where the photos are read, with its own message.
        return {};
    }
}

} // namespace lf
