// SPDX-License-Identifier: GPL-3.0-or-later
// Screenshots of the album maker's transitions grid and preview pane
// alone, made from the demo album in a real X session (the window's own,
// which the README shows, come from tests/maker/screenshots.sh):
//   xvfb-run -a -s "-screen 0 1280x800x24" maker_pane_shots OUT_DIR
#include "maker/ui/panes/PreviewPane.h"
#include "maker/ui/panes/TransitionsPane.h"
#include "surfaces/qt/ShowWidget.h"
#include "tests/support/PumpUntil.h"

#include <QApplication>
#include <QFile>
#include <QImage>

#include <cstdio>
#include <stdexcept>

using namespace lf;
using namespace std::chrono_literals;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);

    TTransitionsPane transitions;
    transitions.SetChosenEffects({1, 2, 3, 5, 8, 12, 13, 14, 20, 21, 27, 30, 33, 35});
    transitions.SetEffectOrder(1);
    transitions.resize(1060, 720);
    transitions.show();
    test::PumpUntil([] { return false; }, 300ms);
    // From the start, every preview just before halfway, with no event
    // loop (and so no timer tick) in between: both photos in each.
    transitions.SetPhotos(QImage(DEMO_PHOTOS "/01-dusk-mountains.jpg"), QImage(DEMO_PHOTOS "/04-sea-sunset.jpg"));
    for (int i = 0; i < 10; ++i)
        transitions.Tick();
    transitions.grab().save(out + "/maker-transitions.png");

    TPreviewPane preview;
    struct TCopied : TPreviewPane::TBuild {
        void Cancel() override {}
    };
    preview.SetAlbumBuilder([](const std::string& path, TPreviewPane::TBuildProgress, TPreviewPane::TBuildDone done) {
        done(QFile::copy(DEMO_ALBUM, QString::fromStdString(path)) ? QString() : QStringLiteral("no demo album"));
        return std::make_unique<TCopied>();
    });
    TShowSettings settings;
    settings.PhotoDelay = 60;
    settings.EffectDelay = 10;
    preview.SetSettings(settings);
    preview.resize(800, 520);
    preview.show();
    if (!preview.Play()) {
        std::fprintf(stderr, "%s\n", preview.ErrorText().toLocal8Bit().constData());
        return 1;
    }
    test::PumpUntil([] { return false; }, 1s);
    preview.Pause();
    test::PumpUntil([] { return false; }, 300ms);
    preview.grab().save(out + "/maker-preview.png");
    preview.Stop();
    return 0;
}
