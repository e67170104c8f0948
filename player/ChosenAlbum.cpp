// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/ChosenAlbum.h"

#include "album/AlbumContainer.h"
#include "platform/core/Streams.h"
#include "platform/core/SysUtils.h"

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace lf {

namespace {

// Decides which album the screen saver plays and words a note for the user when it is not the
// chosen one. The chosen file is tried first, then the demo, and with neither playable the file
// comes back empty. Problems are returned as text, not thrown.
constexpr const char* HowToChoose =
    "choose yours in the album maker (File > Use as screen saver) or with "
    "'lumenfold-saver --choose ALBUM'";

// Why File cannot be played, or empty when it can.
std::string Unplayable(const std::string& file)
{
    struct stat st;
    if (::stat(file.c_str(), &st) != 0)
        return "no such file";
    if (!S_ISREG(st.st_mode))
        return "not a regular file";
    if (::access(file.c_str(), R_OK) != 0)
        return "cannot be read";
    // An album that is absent and one that is broken arrive differently: the first as a result
    // that is not Valid, the second as an exception.
    try {
        TFileStream stream(file, TFileMode::OpenRead);
        if (!ReadAlbumContainer(stream).Valid)
            return "carries no album";
    } catch (const Exception&) {
        return "carries a damaged album";
    }
    return {};
}

} // namespace

TSaverAlbum ChooseSaverAlbum(const std::string& chosen, const std::string& demo)
{
    std::string why;
    if (!chosen.empty()) {
        why = Unplayable(chosen);
        if (why.empty())
            return {chosen, {}};
    }
    // Unplayable's reasons are phrased to follow the file's name, as in "the chosen album /a/b
    // carries no album".
    std::string note = chosen.empty() ? "no album chosen" : "the chosen album " + chosen + " " + why;
    if (demo.empty() || !Unplayable(demo).empty())
        return {{}, note + ", and the demo album is not installed; " + HowToChoose};
    return {demo, note + "; playing the demo album: " + HowToChoose};
}

std::string InstalledDemoAlbum()
{
    // Found from the program's own place, not from the environment: what a
    // daemon runs is decided by the installed files alone.
    const std::filesystem::path here = std::filesystem::path(ExeName()).parent_path();
    // The installed place wins over the build tree's. Only the file's presence is tested here;
    // ChooseSaverAlbum checks that it plays.
    for (const char* relative : {LUMENFOLD_DEMO_INSTALLED, LUMENFOLD_DEMO_BUILT}) {
        std::filesystem::path demo = (here / relative).lexically_normal();
        // With an error code, a place that cannot be examined counts as absent instead of
        // throwing.
        std::error_code error;
        if (std::filesystem::is_regular_file(demo, error))
            return demo.string();
    }
    return {};
}

} // namespace lf
