// SPDX-License-Identifier: GPL-3.0-or-later
// The installed screen saver, /usr/libexec/xscreensaver/lumenfold: the
// player, playing the album the user chose (player/ChosenAlbum.h) in
// whatever mode the daemon asks for (--root, --window-id, /s, /p, /c). An
// album named first with --album plays instead, as with the player.
#include "player/ChosenAlbum.h"
#include "player/ProcessGuards.h"
#include "player/ScreenSaver.h"
#include "settings/SaverChoice.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    lf::OpenStandardStreams(); // before any library opens a descriptor of its own
    if (argc >= 2 && std::strcmp(argv[1], "--album") == 0)
        return lf::RunScreenSaver(argc, argv);
    const lf::TSaverAlbum album = lf::ChooseSaverAlbum(lf::LoadSaverChoice().Album, lf::InstalledDemoAlbum());
    if (!album.Note.empty())
        std::fprintf(stderr, "lumenfold: %s\n", album.Note.c_str());
    if (album.File.empty())
        return 1;
    // Handed over as --album's file: one argument, never read by a shell.
    std::string albumOption = "--album";
    std::string file = album.File;
    std::vector<char*> args{argv[0], albumOption.data(), file.data()};
    args.insert(args.end(), argv + 1, argv + argc);
    args.push_back(nullptr);
    return lf::RunScreenSaver(int(args.size() - 1), args.data());
}
