// SPDX-License-Identifier: GPL-3.0-or-later
// The maker as its main starts it, for the tests of how it ends: its window
// over a folder of photos, a sound played first when asked, and a save
// into TARGET under way (on one core, every photo shrunk: seconds of work)
// unless --idle. It prints the folders that must be gone once it has ended
// ("scratch PATH"), then "ready" once the save has done a photo.
//
//     maker_signal_probe FOLDER TARGET [--sound FILE] [--idle]
#include "maker/document/AlbumDocument.h"
#include "maker/document/Termination.h"
#include "maker/ui/MakerWindow.h"
#include "maker/ui/panes/MusicPane.h"
#include "maker/ui/panes/PreviewPane.h"
#include "albumkit/Photo.h"

#include <QApplication>

#include <cstdio>
#include <sched.h>

int main(int argc, char** argv)
{
    lf::maker::EndOnSignals();
    // One core: the save takes seconds, so the signal comes in the middle.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    ::sched_setaffinity(0, sizeof one, &one);
    qputenv("LUMENFOLD_UNATTENDED", "1");
    QApplication app(argc, argv);
    lf::pack::StartImageLibrary(argv[0]);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    lf::maker::TMakerWindow window;
    window.show();
    window.OpenPaths({args[1]});
    if (int at = int(args.indexOf("--sound")); at > 0 && at + 1 < args.size()) {
        window.Music().SetMusicFile(args[at + 1]);
        if (!window.Music().Play()) {
            std::printf("no sound: %s\n", qPrintable(window.Music().ErrorText()));
            return 3;
        }
    }
    std::printf("scratch %s\n", qPrintable(window.Preview().FolderPath()));
    std::fflush(stdout);
    if (args.contains("--idle")) {
        std::printf("ready\n");
        std::fflush(stdout);
        return app.exec();
    }
    lf::maker::TMakerOptions o = window.Document().Options();
    o.MaxWidth = 320, o.MaxHeight = 240;
    window.Document().SetOptions(o);
    QObject::connect(&window.Document(), &lf::maker::TAlbumDocument::SaveProgress, [](int done, int total) {
        static bool told = false;
        if (done > 0 && done < total && !told) {
            told = true;
            std::printf("ready\n");
            std::fflush(stdout);
        }
    });
    QObject::connect(&window.Document(), &lf::maker::TAlbumDocument::SaveFinished,
                     [](const QString&, bool, const QString& error) {
                         std::printf("saved %s\n", qPrintable(error));
                         std::fflush(stdout);
                     });
    if (!window.SaveTo(args[2]))
        return 4;
    return app.exec();
}
