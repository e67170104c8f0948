// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The album's music: its extension, and a check that the file is the kind
// of sound its extension says, by its opening bytes.
#include <string>
#include <vector>

namespace lf::pack {

enum class TMusicKind { Midi, Wave, Ogg, Mp3, Flac };

// The extension to store: Given when not empty (a dot is added), else the
// file name's. Raises EPackError when it is not one of a kind the player
// plays, or does not fit the header.
std::string MusicExtension(const std::string& path, const std::string& given);

// Raises EPackError naming Path when its bytes are not those of the kind
// that Ext names, or it is empty.
TMusicKind CheckMusic(const std::string& path, const std::string& ext);

// Whether the player plays music named with Ext (with its dot), by the
// rule for any music extension (album/AlbumContainer.h's IsMusicExt) and
// the kinds the player knows; what an album input's music must be named.
bool PlayerPlaysMusicExt(const std::string& ext);

// Every extension the packer accepts for music, with its dot.
std::vector<std::string> MusicExtensions();
// The same as one text: ".mid, .midi, ...".
std::string MusicExtensionList();

// What the player does with a kind of music: only MIDI loops.
bool MusicLoops(TMusicKind kind);
const char* MusicKindName(TMusicKind kind);

} // namespace lf::pack
