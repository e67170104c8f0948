// SPDX-License-Identifier: GPL-3.0-or-later
#include "albumkit/Music.h"

#include "album/AlbumContainer.h"
#include "albumkit/Inputs.h"
#include "albumkit/PackError.h"

#include <cstring>
#include <optional>

namespace lf::pack {

namespace {

// Settles which kind of music a file is in two independent ways, by its extension and by its
// opening bytes, and refuses the file when they disagree. One table ties each accepted extension
// to its kind; the lookup, the extension list and the error texts that quote it draw on that
// table. An extension goes through MusicExtension first, then with the path to CheckMusic, which
// relies on it being in the table. Refusals are raised as EPackError.
struct TExtension {
    const char* Ext;
    TMusicKind Kind;
};

const TExtension Extensions[] = {
    {".mid", TMusicKind::Midi}, {".midi", TMusicKind::Midi}, {".smf", TMusicKind::Midi},  {".kar", TMusicKind::Midi},
    {".wav", TMusicKind::Wave}, {".wave", TMusicKind::Wave}, {".ogg", TMusicKind::Ogg},   {".oga", TMusicKind::Ogg},
    {".opus", TMusicKind::Ogg}, {".mp3", TMusicKind::Mp3},   {".flac", TMusicKind::Flac},
};

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

std::optional<TMusicKind> KindOfExtension(const std::string& ext)
{
    for (const auto& e : Extensions)
        if (Lower(ext) == e.Ext)
            return e.Kind;
    return std::nullopt;
}

std::optional<TMusicKind> KindOfBytes(const uint8_t* b, size_t n)
{
    // The length test comes first, so a file shorter than the signature fails to match instead of
    // being read past its end.
    auto is = [&](size_t at, const char* text) {
        return n >= at + std::strlen(text) && std::memcmp(b + at, text, std::strlen(text)) == 0;
    };
    if (is(0, "MThd"))
        return TMusicKind::Midi;
    // Bytes 4 to 7 hold the RIFF chunk's size and are passed over; other RIFF files, such as AVI,
    // differ at byte 8.
    if (is(0, "RIFF") && is(8, "WAVE"))
        return TMusicKind::Wave;
    if (is(0, "OggS"))
        return TMusicKind::Ogg;
    if (is(0, "fLaC"))
        return TMusicKind::Flac;
    // An ID3 tag, or an MPEG audio frame: 11 sync bits, a version other than
    // the reserved one and a layer.
    if (is(0, "ID3") ||
        (n >= 2 && b[0] == 0xFF && (b[1] & 0xE0) == 0xE0 && (b[1] & 0x18) != 0x08 && (b[1] & 0x06) != 0))
        return TMusicKind::Mp3;
    return std::nullopt;
}

} // namespace

bool PlayerPlaysMusicExt(const std::string& ext) { return IsMusicExt(ext) && KindOfExtension(ext).has_value(); }

std::string MusicExtensionList()
{
    std::string list;
    for (const std::string& ext : MusicExtensions())
        list += (list.empty() ? "" : ", ") + ext;
    return list;
}

std::vector<std::string> MusicExtensions()
{
    std::vector<std::string> list;
    for (const TExtension& e : Extensions)
        list.emplace_back(e.Ext);
    return list;
}

// The letter case is kept: "MID" comes back as ".MID", since only the table lookup ignores case.
std::string MusicExtension(const std::string& path, const std::string& given)
{
    std::string ext = given;
    if (ext.empty()) {
        size_t slash = path.rfind('/');
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        size_t dot = name.rfind('.');
        // A leading dot marks a hidden file, not an extension, so ".mid" alone is refused while
        // "a.b.mid" gives ".mid".
        if (dot == std::string::npos || dot == 0)
            throw EPackError("the music file " + path + " has no extension; give one with --music-ext");
        ext = name.substr(dot);
    }
    // Here ext holds at least one character, so ext[0] exists.
    if (ext[0] != '.')
        ext = std::string(".") + ext;
    if (ext.size() > size_t(MusicExtSize))
        throw EPackError("the music extension \"" + ext + "\" is longer than 10 characters");
    // A lone dot, from a name such as "song.", stops here.
    if (ext.size() < 2 || ext.find('/') != std::string::npos)
        throw EPackError("the music extension \"" + ext + "\" is not a file extension");
    if (!KindOfExtension(ext))
        throw EPackError("the music extension \"" + ext + "\" is not one the player plays (" + MusicExtensionList() +
                         ")");
    return ext;
}

TMusicKind CheckMusic(const std::string& path, const std::string& ext)
{
    auto stream = OpenInput(path);
    if (stream->Size() == 0)
        throw EPackError("the music file " + path + " is empty");
    // Twelve bytes are just enough for the longest test, "WAVE" at offset 8.
    uint8_t head[12] = {};
    int32_t n = stream->Read(head, sizeof head);
    // Ext must already have passed MusicExtension or PlayerPlaysMusicExt; an unknown one would
    // dereference an empty optional.
    TMusicKind expected = *KindOfExtension(ext);
    // Only the bytes really read are compared; a negative count becomes 0 and matches no kind.
    auto found = KindOfBytes(head, size_t(std::max(n, 0)));
    if (!found)
        throw EPackError("the music file " + path + " is not " + MusicKindName(expected) +
                         " music: its opening bytes are not those of any kind the player plays");
    if (*found != expected)
        throw EPackError("the music file " + path + " holds " + MusicKindName(*found) + " music, not the " +
                         MusicKindName(expected) + " music its extension \"" + ext + "\" says");
    return *found;
}

bool MusicLoops(TMusicKind kind) { return kind == TMusicKind::Midi; }

const char* MusicKindName(TMusicKind kind)
{
    switch (kind) {
    case TMusicKind::Midi:
        return "MIDI";
    case TMusicKind::Wave:
        return "WAVE";
    case TMusicKind::Ogg:
        return "Ogg";
    case TMusicKind::Mp3:
        return "MP3";
    case TMusicKind::Flac:
        return "FLAC";
    }
    return "unknown";
}

} // namespace lf::pack
