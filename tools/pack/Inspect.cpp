// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/pack/Inspect.h"

#include "album/AlbumContainer.h"
#include "album/AlbumExtension.h"
#include "albumkit/Inputs.h"
#include "albumkit/PackError.h"
#include "albumkit/Printable.h"
#include "tools/pack/PackArgs.h"

#include <cstdio>

namespace lf::pack {

namespace {

// Texts are 8-bit bytes: control characters, quotes, backslashes and bytes
// above 0x7E are escaped, the high ones as their Latin-1 code points.
std::string JsonString(const std::string& s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c > 0x7E) {
            // Six characters and the terminator: a byte never needs more than two hex digits, and
            // the format pads them to four.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// Captions come from the reader as UTF-8 without control characters: only
// quotes and backslashes need escaping, and the rest stays readable.
std::string JsonUtf8(const std::string& s)
{
    // Going byte by byte is fine for UTF-8, since the bytes of a multi-byte character are all 0x80
    // or above and can't match a quote or backslash. A control character would pass through
    // unescaped and break the JSON, so this must not be used for raw header texts.
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// Anything other than Blur is reported as black.
const char* BackdropName(TBackdrop backdrop) { return backdrop == TBackdrop::Blur ? "blur" : "black"; }

const char* CaptionName(TCaptionKind kind)
{
    // There is no default case, so a compiler can warn when a new kind is left out. None, and any
    // value outside the enum, reaches the return at the end.
    switch (kind) {
    case TCaptionKind::Date:
        return "date";
    case TCaptionKind::Name:
        return "name";
    case TCaptionKind::Text:
        return "file";
    case TCaptionKind::Place:
        return "place";
    case TCaptionKind::DatePlace:
        return "date+place";
    case TCaptionKind::None:
        break;
    }
    return "none";
}

// The first photo of every pair.
std::vector<size_t> PairStarts(const TPresentation& p)
{
    // A set flag at i joins photos i and i + 1, so the flags false, true, false give the single
    // start 1. PrintJson writes that as 1, PrintText as 1+2.
    std::vector<size_t> starts;
    for (size_t i = 0; i < p.PairedWithNext.size(); ++i)
        if (p.PairedWithNext[i])
            starts.push_back(i);
    return starts;
}

const char* YesNo(bool value) { return value ? "yes" : "no"; }
const char* TrueFalse(bool value) { return value ? "true" : "false"; }

const char* ShownOrder(uint8_t code)
{
    // OrderName gives null for a code it has no name for, and null must not reach printf's %s.
    const char* name = OrderName(code);
    return name ? name : "unknown";
}

void PrintJson(const TAlbumContainer& a, const TPresentation& p)
{
    // The lists vary in length, so each is first joined into a string of its own; a single printf
    // then writes the whole object around them.
    const TAlbumHeader& h = a.Header;
    std::string effects, photos, captions, places, pairs, interest;
    // The separator goes before each item, and only the first goes without a comma, so no comma
    // trails. JSON has no room for one.
    for (size_t i = 0; i < p.Captions.size(); ++i)
        captions += std::string(i ? ",\n    " : "\n    ") + JsonUtf8(p.Captions[i]);
    for (size_t i = 0; i < p.Places.size(); ++i)
        places += std::string(i ? ",\n    " : "\n    ") + JsonUtf8(p.Places[i]);
    for (size_t start : PairStarts(p))
        pairs += (pairs.empty() ? "" : ", ") + std::to_string(start);
    for (size_t i = 0; i < p.Interest.size(); ++i)
        interest += std::string(i ? ", " : "") + "[" + std::to_string(p.Interest[i].X) + ", " +
                    std::to_string(p.Interest[i].Y) + "]";
    // EffectCount sets how many entries of EffectList are printed; what lies beyond it in the list
    // is left out.
    for (int i = 0; i < h.EffectCount; ++i)
        effects += (i ? "," : "") + std::to_string(h.EffectList[size_t(i)]);
    for (size_t i = 0; i < a.Photos.size(); ++i)
        photos += std::string(i ? ",\n    " : "\n    ") + "{\"Offset\": " + std::to_string(a.Photos[i].Offset) +
                  ", \"Size\": " + std::to_string(a.Photos[i].Size) + "}";
    // The arguments must follow the order of the placeholders exactly, so a new field has to go
    // into the same place in both. The multi-line lists are followed by a line break and indent
    // only when they hold something, which leaves an empty one as []. The strings behind the
    // c_str() calls live until printf returns.
    std::printf(
        "{\n"
        "  \"Valid\": %s,\n"
        "  \"HeaderOffset\": %u,\n  \"Signature\": %u,\n"
        "  \"Reserved\": %u,\n  \"PhotoOrder\": %u,\n  \"HeaderValue\": %u,\n"
        "  \"MusicOffset\": %u,\n  \"MusicSize\": %u,\n  \"MusicExt\": %s,\n"
        "  \"EffectCount\": %u,\n  \"EffectList\": [%s],\n  \"EffectOrder\": %u,\n"
        "  \"PhotoCount\": %u,\n  \"Padding\": %u,\n"
        "  \"GeneratorName\": %s,\n  \"GeneratorMaker\": %s,\n"
        "  \"Photos\": [%s%s],\n"
        "  \"Backdrop\": \"%s\",\n  \"Caption\": \"%s\",\n  \"Captions\": [%s%s],\n"
        "  \"Places\": [%s%s],\n  \"Pairs\": [%s],\n  \"Shuffle\": %s,\n  \"EveryScreen\": %s,\n"
        "  \"Motion\": %s,\n  \"Interest\": [%s]\n}\n",
        a.Valid ? "true" : "false", a.Trailer.HeaderOffset, a.Trailer.Signature, h.Reserved, h.PhotoOrder,
        h.HeaderValue, h.MusicOffset, h.MusicSize, JsonString(MusicExtText(h)).c_str(), h.EffectCount, effects.c_str(),
        h.EffectOrder, h.PhotoCount, h.Padding, JsonString(a.GeneratorName).c_str(),
        JsonString(a.GeneratorMaker).c_str(), photos.c_str(), photos.empty() ? "" : "\n  ", BackdropName(p.Backdrop),
        CaptionName(p.Caption), captions.c_str(), captions.empty() ? "" : "\n  ", places.c_str(),
        places.empty() ? "" : "\n  ", pairs.c_str(), TrueFalse(p.Shuffle), TrueFalse(p.EveryScreen),
        TrueFalse(p.Motion), interest.c_str());
}

void PrintText(const std::string& path, int64_t fileSize, const TAlbumContainer& a, const TPresentation& p)
{
    const TAlbumHeader& h = a.Header;
    // int64_t is not long long on every platform, so the cast makes the argument match %lld.
    std::printf("%s: %lld bytes\n", Printable(path).c_str(), (long long)fileSize);
    std::printf("Trailer\n  HeaderOffset   %u\n  Signature      0x%08X\n", a.Trailer.HeaderOffset, a.Trailer.Signature);
    std::printf("Header\n  Reserved       %u\n  PhotoOrder     %u (%s)\n  HeaderValue    %u\n", h.Reserved,
                h.PhotoOrder, ShownOrder(h.PhotoOrder), h.HeaderValue);
    std::printf("  MusicOffset    %u\n  MusicSize      %u\n  MusicExt       %s\n", h.MusicOffset, h.MusicSize,
                JsonString(MusicExtText(h)).c_str());
    std::printf("  EffectCount    %u\n  EffectList    ", h.EffectCount);
    for (int i = 0; i < h.EffectCount; ++i)
        std::printf(" %u", h.EffectList[size_t(i)]);
    std::printf("\n  EffectOrder    %u (%s)\n  PhotoCount     %u\n  Padding        %u\n", h.EffectOrder,
                ShownOrder(h.EffectOrder), h.PhotoCount, h.Padding);
    // The names go through JsonString here too, which puts them in quotes and keeps control bytes
    // from reaching the terminal raw.
    std::printf("GeneratorName    %s\nGeneratorMaker   %s\n", JsonString(a.GeneratorName).c_str(),
                JsonString(a.GeneratorMaker).c_str());
    std::printf("Photos\n");
    // Photos are numbered from 0, and the pairs below use the same numbering.
    for (size_t i = 0; i < a.Photos.size(); ++i)
        std::printf("  %5zu  Offset %10u  Size %10u\n", i, a.Photos[i].Offset, a.Photos[i].Size);
    std::printf("Presentation\n  Backdrop       %s\n  Caption        %s\n", BackdropName(p.Backdrop),
                CaptionName(p.Caption));
    for (size_t i = 0; i < p.Captions.size(); ++i)
        std::printf("  %5zu  %s\n", i, JsonUtf8(p.Captions[i]).c_str());
    // The heading appears only when there are places; captions have no heading and follow the
    // Caption line directly.
    if (!p.Places.empty())
        std::printf("  Places\n");
    for (size_t i = 0; i < p.Places.size(); ++i)
        std::printf("  %5zu  %s\n", i, JsonUtf8(p.Places[i]).c_str());
    std::printf("  Pairs         ");
    // start + 1 is the partner, as a pair is always two neighbours in the photo list.
    for (size_t start : PairStarts(p))
        std::printf(" %zu+%zu", start, start + 1);
    std::printf("\n  Shuffle        %s\n  EveryScreen    %s\n  Motion         %s\n  Interest      ", YesNo(p.Shuffle),
                YesNo(p.EveryScreen), YesNo(p.Motion));
    for (const TInterest& i : p.Interest)
        std::printf(" %u,%u", i.X, i.Y);
    std::printf("\n");
}

} // namespace

// Reads the album container and then its extension from one open stream, and prints both as JSON
// or as text. With JSON the object is printed even when there is no album, with "Valid" false, so
// a script always gets something to parse; the text form prints a single line instead. Exceptions
// from opening or reading are left to the caller.
int Inspect(const std::string& path, bool json)
{
    auto stream = OpenInput(path);
    TAlbumContainer album = ReadAlbumContainer(*stream);
    // The extension is read with the container's result in hand, so this order can't be swapped.
    TPresentation presentation = ReadAlbumExtension(*stream, album);
    if (json)
        PrintJson(album, presentation);
    else if (album.Valid)
        PrintText(path, stream->Size(), album, presentation);
    else
        std::printf("%s carries no album\n", Printable(path).c_str());
    // The exit code depends on the album alone, not on the output form, so scripts can test for an
    // album without reading the output.
    return album.Valid ? 0 : ExitNoAlbum;
}

} // namespace lf::pack
