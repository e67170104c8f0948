// SPDX-License-Identifier: GPL-3.0-or-later
// lumenfold-maker: makes an album (the screen saver as one file) from
// photos picked by looking at them. Opens with the photos, folders and
// albums it is given, as a file manager passes them.
#include "maker/document/Termination.h"
#include "maker/ui/MakerWindow.h"
#include "albumkit/Photo.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char** argv)
{
    // Before anything else takes the signals for itself (SDL does).
    lf::maker::EndOnSignals();
    QApplication app(argc, argv);
    QApplication::setApplicationName("lumenfold-maker");
    QApplication::setApplicationDisplayName("Lumenfold album maker");
    QApplication::setDesktopFileName("lumenfold-maker");
    lf::pack::StartImageLibrary(argv[0]);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Makes a Lumenfold album: a single file that is the photo screen saver.\n\n"
        "The first FILE is opened for editing when it is an album (a file made by lumenfold-maker or "
        "lumenfold-pack); photos and folders (with their subfolders) are added, and any other album "
        "gives its photos as they are stored.");
    parser.addHelpOption();
    parser.addPositionalArgument("FILE", "a photo, a folder of photos or an album", "[PHOTO|FOLDER|ALBUM...]");
    parser.process(app);

    lf::maker::TMakerWindow window;
    window.OpenPaths(parser.positionalArguments());
    window.show();
    return app.exec();
}
