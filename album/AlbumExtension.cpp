// SPDX-License-Identifier: GPL-3.0-or-later
#include "album/AlbumExtension.h"

#include "album/AlbumContainer.h"
#include "platform/core/Streams.h"
#include "platform/core/Utf8.h"

#include <exception>
#include <limits>

namespace lf {

namespace {

// Turns a TPresentation into the records and footer that stand before the album's header, and
// reads them back. EncodePresentation drops useless pair marks, appends records in tag order and
// closes with the footer. ReadAlbumExtension goes the other way: it checks the footer, loads the
// records before it and hands them to DecodePresentation, which walks them with TPayloadReader.
// Texts pass through CleanCaption and marks through CleanPairs in both directions, so a
// hand-altered block obeys the same rules as a written one. The tag numbers are stored in files,
// so an existing one must keep its value.
enum TRecordTag : uint16_t {
    BackdropTag = 1,
    CaptionTag = 2,
    CaptionsTag = 3,
    PlacesTag = 4,
    PairsTag = 5,
    ShuffleTag = 6,
    ScreensTag = 7,
    MotionTag = 8,
    InterestTag = 9,
};
constexpr size_t RecordHeadSize = 6; // tag u16, length u32

uint32_t Get32(const uint8_t* p)
{
    // Each byte is widened before its shift: a top byte of 0x80 or more shifted as a signed int
    // would reach the sign bit.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
void Append16(std::vector<uint8_t>& out, uint16_t v) { out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)}); }
void Append32(std::vector<uint8_t>& out, uint32_t v)
{
    out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}

// The length stands before the payload so that a reader can step over a tag it does not know. Tag
// 6 with the payload {1} becomes 06 00 01 00 00 00 01.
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
    // Hands out a pointer into the payload, not a copy. When too few bytes are left, neither the
    // position nor At changes, so the caller may still ask for a smaller piece, as
    // DecodePresentation does at its end.
    bool Take(size_t count, const uint8_t*& at)
    {
        // FPos never passes FSize, so the difference cannot wrap; FPos + count could, for a huge
        // count from the file where size_t has 32 bits.
        if (count > FSize - FPos)
            return false;
        at = FData + FPos;
        FPos += count;
        return true;
    }

private:
    // Borrowed: the buffer must outlive the reader and every pointer Take gave out.
    const uint8_t* FData;
    size_t FSize, FPos = 0;
};

// The count of a per-photo list whose entries take at least EntrySize bytes:
// a count the payload cannot hold is refused before anything is sized by it.
bool TakeCount(TPayloadReader& in, size_t size, size_t entrySize, uint32_t& count)
{
    const uint8_t* at;
    if (!in.Take(4, at))
        return false;
    count = Get32(at);
    // Size is at least 4 here because the count itself was just taken from the start of the
    // payload. With 10 bytes and entries of at least 2, a count of 3 passes and 4 is refused.
    return count <= (size - 4) / entrySize;
}

// Replaces the list, so a repeated record overrides the earlier one. A text that runs past the
// payload fails midway with the list half filled; DecodePresentation then gives up the whole
// result. Bytes after the last text are ignored.
bool DecodeTexts(const uint8_t* data, size_t size, std::vector<std::string>& captions)
{
    TPayloadReader in(data, size);
    const uint8_t* at;
    uint32_t count;
    if (!TakeCount(in, size, 2, count))
        return false;
    captions.clear();
    captions.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (!in.Take(2, at))
            return false;
        uint16_t length = Get16(at);
        if (!in.Take(length, at))
            return false;
        // The stored length may be up to 65535, so cleaning also brings a long text down to
        // MaxCaptionBytes before it is kept.
        captions.push_back(CleanCaption(std::string_view(reinterpret_cast<const char*>(at), length)));
    }
    return true;
}

bool DecodePairs(const uint8_t* data, size_t size, std::vector<uint8_t>& pairs)
{
    TPayloadReader in(data, size);
    const uint8_t* at;
    uint32_t count;
    if (!TakeCount(in, size, 1, count) || !in.Take(count, at))
        return false;
    pairs.assign(at, at + count);
    return true;
}

bool DecodeInterest(const uint8_t* data, size_t size, std::vector<TInterest>& interest)
{
    TPayloadReader in(data, size);
    const uint8_t* at;
    uint32_t count;
    if (!TakeCount(in, size, 4, count))
        return false;
    interest.clear();
    interest.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (!in.Take(4, at))
            return false;
        interest.push_back({Get16(at), Get16(at + 2)});
    }
    return true;
}

// Marks that can name a partner: a photo already shown with the one before
// it cannot take the next one too. (Whether a next photo exists is the
// browser's to tell: the block does not know the photo count.)
std::vector<uint8_t> CleanPairs(std::vector<uint8_t> pairs)
{
    // Works in place from left to right, so the mark before is already cleaned when it is tested:
    // 1 1 1 becomes 1 0 1, not 1 0 0. Any nonzero byte counts as a mark.
    for (size_t i = 0; i < pairs.size(); ++i)
        pairs[i] = pairs[i] != 0 && (i == 0 || pairs[i - 1] == 0) ? 1 : 0;
    // A list of zeros alone ends up empty and so writes no pairs record.
    while (!pairs.empty() && pairs.back() == 0)
        pairs.pop_back();
    return pairs;
}

std::vector<uint8_t> EncodeTexts(const std::vector<std::string>& texts)
{
    std::vector<uint8_t> payload;
    Append32(payload, uint32_t(texts.size()));
    for (const auto& text : texts) {
        std::string clean = CleanCaption(text);
        // The length is taken after cleaning, which can shorten or lengthen a text. It fits 16
        // bits because CleanCaption returns at most MaxCaptionBytes.
        Append16(payload, uint16_t(clean.size()));
        payload.insert(payload.end(), clean.begin(), clean.end());
    }
    return payload;
}

void AppendFlag(std::vector<uint8_t>& out, uint16_t tag, bool value)
{
    if (value)
        AppendRecord(out, tag, {1});
}

} // namespace

std::string CleanCaption(std::string_view text)
{
    static constexpr std::string_view Replacement = "\xEF\xBF\xBD"; // U+FFFD
    std::string out;
    // Takes a piece whole or not at all, which keeps the cut between characters. The first refusal
    // ends the loop: with 199 bytes held, a two-byte character stops the text even if a one-byte
    // character follows it.
    auto append = [&](std::string_view piece) {
        if (out.size() + piece.size() > MaxCaptionBytes)
            return false;
        out.append(piece);
        return true;
    };
    for (size_t i = 0; i < text.size();) {
        uint8_t b = uint8_t(text[i]);
        if (b < 0x80) {
            // Dropped control characters count as kept, so that they are passed over without
            // ending the loop; only a full buffer gives false.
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
            // Moves on by a single byte, so the next one is judged afresh and may begin a valid
            // character.
            ++i;
            continue;
        }
        // These control characters are encoded as C2 80 to C2 9F. The length is tested first, so
        // the second byte is known to exist when it is read; C2 A0 and above are kept.
        bool control = length == 2 && b == 0xC2 && uint8_t(text[i + 1]) <= 0x9F; // U+0080 to U+009F
        if (!control && !append(text.substr(i, length)))
            break;
        i += length;
    }
    return out;
}

std::vector<uint8_t> EncodePresentation(const TPresentation& given)
{
    std::vector<uint8_t> out;
    TPresentation p = given;
    // Cleaned before the comparison, so that marks which all fall away do not cause a block by
    // themselves.
    p.PairedWithNext = CleanPairs(p.PairedWithNext);
    if (p == TPresentation{})
        return out;
    // The first two records stand in every block, as the first players'
    // blocks had them.
    AppendRecord(out, BackdropTag, {uint8_t(p.Backdrop)});
    AppendRecord(out, CaptionTag, {uint8_t(p.Caption)});
    if (!p.Captions.empty())
        AppendRecord(out, CaptionsTag, EncodeTexts(p.Captions));
    if (!p.Places.empty())
        AppendRecord(out, PlacesTag, EncodeTexts(p.Places));
    if (!p.PairedWithNext.empty()) {
        std::vector<uint8_t> payload;
        Append32(payload, uint32_t(p.PairedWithNext.size()));
        payload.insert(payload.end(), p.PairedWithNext.begin(), p.PairedWithNext.end());
        AppendRecord(out, PairsTag, payload);
    }
    AppendFlag(out, ShuffleTag, p.Shuffle);
    AppendFlag(out, ScreensTag, p.EveryScreen);
    AppendFlag(out, MotionTag, p.Motion);
    if (!p.Interest.empty()) {
        std::vector<uint8_t> payload;
        Append32(payload, uint32_t(p.Interest.size()));
        for (const TInterest& i : p.Interest) {
            Append16(payload, i.X);
            Append16(payload, i.Y);
        }
        AppendRecord(out, InterestTag, payload);
    }
    // Taken before the footer is appended, since it counts the records alone. With just Shuffle
    // set on a default presentation there are three records of 7 bytes: the length is 21 and the
    // whole block 33 bytes.
    uint32_t length = uint32_t(out.size());
    Append32(out, length);
    // Version and padding fill four bytes, so length, version and magic together make
    // ExtensionFooterSize.
    out.insert(out.end(), {ExtensionVersion, 0, 0, 0});
    Append32(out, ExtensionMagic);
    return out;
}

// Starts from the defaults and lets each record overwrite its field, so an absent record leaves
// the default and the order of records does not matter. Structural damage discards everything read
// so far; an unknown value in a sound record does not.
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
            // The length test comes first because an empty payload has no byte to read. Blur is
            // the highest value accepted, so an enumerator added after it is ignored until this
            // bound is raised.
            if (length >= 1 && payload[0] <= uint8_t(TBackdrop::Blur))
                p.Backdrop = TBackdrop(payload[0]);
            break;
        case CaptionTag:
            if (length >= 1 && payload[0] <= uint8_t(TCaptionKind::DatePlace))
                p.Caption = TCaptionKind(payload[0]);
            break;
        case CaptionsTag:
            if (!DecodeTexts(payload, length, p.Captions))
                return std::nullopt;
            break;
        case PlacesTag:
            if (!DecodeTexts(payload, length, p.Places))
                return std::nullopt;
            break;
        case PairsTag:
            if (!DecodePairs(payload, length, p.PairedWithNext))
                return std::nullopt;
            p.PairedWithNext = CleanPairs(std::move(p.PairedWithNext));
            break;
        case ShuffleTag:
            // Just the value 1 sets a flag; an empty payload or any other byte clears it.
            p.Shuffle = length >= 1 && payload[0] == 1;
            break;
        case ScreensTag:
            p.EveryScreen = length >= 1 && payload[0] == 1;
            break;
        case MotionTag:
            p.Motion = length >= 1 && payload[0] == 1;
            break;
        case InterestTag:
            if (!DecodeInterest(payload, length, p.Interest))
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

// Moves the stream's position and does not restore it, so a caller must set its own position
// before reading on.
TPresentation ReadAlbumExtension(TStream& stream, const TAlbumContainer& album)
{
    if (!album.Valid)
        return {};
    try {
        int64_t headerPos = album.Trailer.HeaderOffset;
        // At least a footer's length must lie before the header, or the seek below would go to a
        // negative position.
        if (headerPos > std::numeric_limits<int32_t>::max() || headerPos < ExtensionFooterSize ||
            headerPos > stream.Size())
            return {};
        uint8_t footer[ExtensionFooterSize];
        stream.SetPosition(headerPos - ExtensionFooterSize);
        if (stream.Read(footer, ExtensionFooterSize) != ExtensionFooterSize)
            return {};
        uint32_t length = Get32(footer);
        // The length is checked against both limits before the buffer is sized by it and before it
        // is subtracted from the position. For a header at 5000 and a length of 21, the footer
        // starts at 4988 and the records at 4967.
        if (Get32(footer + 8) != ExtensionMagic || footer[4] != ExtensionVersion || length > MaxExtensionSize ||
            length > headerPos - ExtensionFooterSize)
            return {};
        std::vector<uint8_t> records(length);
        stream.SetPosition(headerPos - ExtensionFooterSize - length);
        // The cast cannot overflow, as the length is at most MaxExtensionSize. An empty block
        // skips the read and decodes to the default.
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
