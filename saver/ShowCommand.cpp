// SPDX-License-Identifier: GPL-3.0-or-later
#include "saver/ShowCommand.h"

#include "album/AlbumContainer.h"
#include "platform/core/Streams.h"
#include "platform/core/SysUtils.h"

#include <cerrno>
#include <filesystem>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace lf {

namespace {

// Settles which album the show plays and with which program. OwnInstallPlaces finds the service's
// own folder, from which TInstallPlaces looks up the demo album and the player. PickAlbum chooses
// among the command line's album, the user's and the demo, and ShowArgv builds the command from
// the results. IsAlbumFile is the deeper test that opens the file, which PickAlbum does not do.
bool ReadableFile(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), R_OK) == 0;
}

// Earlier entries win. The folder must end in '/', as the parts are simply joined: "/usr/bin/" and
// "../share/x" give "/usr/share/x" once normalised.
std::string FirstFile(const std::string& folder, std::initializer_list<const char*> relatives)
{
    for (const char* relative : relatives)
        if (ReadableFile(folder + relative))
            return std::filesystem::path(folder + relative).lexically_normal().string();
    return {};
}

} // namespace

std::string TInstallPlaces::DemoAlbum() const
{
    return FirstFile(OwnFolder, {"../share/lumenfold/Lumenfold-Demo.scr", "../demo/Lumenfold-Demo.scr"});
}

std::string TInstallPlaces::Player() const
{
    std::string player = FirstFile(OwnFolder, {"lumenfold", "../player/lumenfold"});
    // FirstFile asks only for a readable file, so the execute permission is tested here.
    return !player.empty() && access(player.c_str(), X_OK) == 0 ? player : std::string();
}

TInstallPlaces OwnInstallPlaces()
{
    std::string exe = ExeName();
    // The slash is kept for the joining in FirstFile: "/usr/bin/lumenfold-saver" gives
    // "/usr/bin/".
    return {exe.substr(0, exe.rfind('/') + 1)};
}

std::optional<TShowAlbum> PickAlbum(const std::string& commandLine, const TSaverChoice& choice, const std::string& demo)
{
    // Returned without a check, so a wrong path on the command line is not quietly replaced by the
    // demo.
    if (!commandLine.empty())
        return TShowAlbum{commandLine, TAlbumFrom::CommandLine, {}};
    std::string note;
    if (!choice.Album.empty()) {
        if (ReadableFile(choice.Album))
            return TShowAlbum{choice.Album, TAlbumFrom::Chosen, {}};
        note = "the chosen album " + choice.Album + " is not there (or not readable)";
    }
    if (demo.empty())
        return std::nullopt;
    return TShowAlbum{demo, TAlbumFrom::Demo, note.empty() ? "no album is chosen" : note};
}

const char* HowToChoose()
{
    return "choose one with `lumenfold-saver --choose FILE` or the album maker's File > Use as screen saver";
}

// Why is written only when the result is false. The plain file tests come first, so that the
// container is opened only for a regular file.
bool IsAlbumFile(const std::string& path, std::string& why)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        why = path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        why = path + " is not a file";
        return false;
    }
    try {
        TFileStream stream(path, TFileMode::OpenRead);
        TAlbumContainer album = ReadAlbumContainer(stream);
        if (!album.Valid) {
            why = path + " carries no album (make one with lumenfold-pack or the album maker)";
            return false;
        }
        if (album.Header.PhotoCount == 0) {
            why = path + "'s album holds no photos";
            return false;
        }
    } catch (const EStreamError& e) {
        why = path + ": " + e.TextWithReason();
        return false;
    } catch (const Exception& e) {
        why = path + ": " + e.what();
        return false;
    }
    return true;
}

std::vector<std::string> ShowArgv(const std::string& player, const std::string& album)
{
    // Each argument is an element of its own, so a path with spaces needs no quoting; the first
    // element is the program to run.
    return {player, "--album", album, "/s"};
}

} // namespace lf
