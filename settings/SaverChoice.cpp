// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SaverChoice.h"

#include "platform/core/IniFile.h"

#include <filesystem>

namespace lf {

namespace {
constexpr const char* Section = "Saver";
constexpr const char* AlbumKey = "Album";
constexpr const char* IdleKey = "IdleSeconds";
} // namespace

std::string SaverChoiceFileName() { return GetWindowsDir() + "lumenfold/saver.ini"; }

TSaverChoice LoadSaverChoice()
{
    const TIniFile ini(SaverChoiceFileName());
    TSaverChoice choice;
    choice.Album = ini.ReadString(Section, AlbumKey, "");
    int32_t idle = ini.ReadInteger(Section, IdleKey, DefaultIdleSeconds);
    choice.IdleSeconds = idle >= MinIdleSeconds && idle <= MaxIdleSeconds ? idle : DefaultIdleSeconds;
    return choice;
}

void SaveSaverChoice(const TSaverChoice& choice)
{
    // A daemon runs the saver from a folder of its own: a relative path
    // would name another file there.
    std::string album = choice.Album.empty() ? std::string() : std::filesystem::absolute(choice.Album).string();
    // Quoted: the reader takes one pair of quotes off, and with it keeps the
    // blanks a name may begin or end with.
    TIniFile(SaverChoiceFileName())
        .WriteEntries({{Section, AlbumKey, album.empty() ? album : '"' + album + '"'},
                       {Section, IdleKey, IniInteger(choice.IdleSeconds)}});
}

} // namespace lf
