// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/Usage.h"

namespace lf {

// Builds the two texts that RunMode writes to stdout for --help and --version, before its
// descriptor check and before a mode opens a window. Neither function keeps state.
std::string UsageText()
{
    // Adjacent literals join into one string, so a line ends only where \n is written. The forms
    // listed repeat what the argument parsing accepts and must change together with it.
    return "Usage: ALBUM [MODE]\n"
           "       lumenfold --album FILE [MODE]\n"
           "A photo-slideshow screen saver: the album is the program file itself.\n"
           "\n"
           "  --album FILE     play the album carried by FILE (an album made for another\n"
           "                   machine, or any file with an album appended) in any mode;\n"
           "                   it comes first, the mode after it\n"
           "  /c               the options dialog (also with no argument)\n"
           "  /s               the full-screen show; a key or a mouse move ends it\n"
           "  /p ID            a preview painted into the host window ID\n"
           "  --root, -root    the show for a screen-saver daemon, in $XSCREENSAVER_WINDOW\n"
           "                   or the root window\n"
           "  --window-id ID, -window-id ID\n"
           "                   the show in window ID, without music\n"
           "  --help           this text\n"
           "  --version        the version\n"
           "\n"
           "The letter of a mode may stand first or second, in either case (/s, -S, s).\n"
           "SIGTERM and SIGINT end every mode cleanly. See lumenfold(1).\n";
}

// Starting from a std::string makes + append text; two bare literals cannot be added.
std::string VersionText() { return std::string("lumenfold ") + LUMENFOLD_VERSION + "\n"; }

} // namespace lf
