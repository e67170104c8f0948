// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the idle service plays and with what: the album (the one the command
// line names, else the user's chosen one, else the demo album the package
// installs) and the installed player that shows it, `lumenfold --album
// FILE /s`.
#include "settings/SaverChoice.h"

#include <optional>
#include <string>
#include <vector>

namespace lf {

enum class TAlbumFrom { CommandLine, Chosen, Demo };

struct TShowAlbum {
    std::string Path;
    TAlbumFrom From = TAlbumFrom::Chosen;
    // Said beside it: why the demo plays ("the chosen album ... is gone").
    std::string Note;
};

// Where the places below are looked for: the service's own folder (with a
// trailing '/'), as the package installs it or a build tree holds it.
struct TInstallPlaces {
    std::string OwnFolder;
    // <bin>/../share/lumenfold/Lumenfold-Demo.scr, else a build tree's
    // ../demo/Lumenfold-Demo.scr; empty when neither is there.
    std::string DemoAlbum() const;
    // <bin>/lumenfold, else a build tree's ../player/lumenfold; empty when
    // neither is there.
    std::string Player() const;
};
TInstallPlaces OwnInstallPlaces();

// The album to play: CommandLine's, else Choice's, else Demo (when not
// empty). A chosen album that is no longer a readable file gives the demo,
// with a note saying so; nothing when there is nothing to play.
std::optional<TShowAlbum> PickAlbum(const std::string& commandLine, const TSaverChoice& choice,
                                    const std::string& demo);

// What a person is told when there is nothing to play.
const char* HowToChoose();

// Whether Path is a regular file that carries an album with photos; Why says
// what it is instead.
bool IsAlbumFile(const std::string& path, std::string& why);

// The show's command: Player --album Album /s.
std::vector<std::string> ShowArgv(const std::string& player, const std::string& album);

} // namespace lf
