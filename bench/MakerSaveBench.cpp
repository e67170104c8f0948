// SPDX-License-Identifier: GPL-3.0-or-later
// Saving in the album maker against lumenfold-pack, on the same photos with
// the same options (one library does the work in both), in one run:
//   - the maker's save job as its window runs it: the packer's library on
//     the job's own thread, the progress listener posting to the GUI
//     thread's event loop, the atomic write; timed from Start to Finished;
//   - the built lumenfold-pack with the options the maker passes, as a
//     command line; timed from its start to its exit, as a person running
//     it waits (its start-up included).
// Both the shrinking path (--max-size, every photo re-encoded) and the
// keeping one (photos stored as they are, metadata removed) are measured.
// The runs alternate, one unmeasured of each first to warm the page cache;
// the medians and their ratio are reported. Target: at most 1.00x, with up
// to 1.05x taken as the noise of a shared machine.
//
// MAKER_SAVE_BENCH_COUNT photos of 24 MP (default 10) are made by
// pack_bench_photos, or those in MAKER_SAVE_BENCH_DIR are taken;
// MAKER_SAVE_BENCH_RUNS (default 5) measured runs of each. One command:
//   build/release/bench/maker_save_bench
#include "maker/document/AlbumJob.h"
#include "maker/document/MakerOptions.h"
#include "maker/document/PhotoList.h"
#include "tests/support/TempFolder.h"
#include "albumkit/Photo.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace lf;

namespace {

// A positive number from the environment, else Fallback.
int EnvInt(const char* name, int fallback)
{
    const int value = qEnvironmentVariableIntValue(name);
    return value > 0 ? value : fallback;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The maker's save, as TMakerWindow::SaveTo runs it; seconds, or -1 on an error.
double MakerSave(const QString& output, const std::vector<pack::TPhotoSource>& photos,
                 const maker::TMakerOptions& options)
{
    maker::TSaveJob job(maker::SaveOptions(output, photos, options));
    QEventLoop loop;
    QString error;
    int shown = 0; // the window's progress bar and label take these
    QObject::connect(&job, &maker::TSaveJob::Progress, [&](int, int, const QString&, int) { ++shown; });
    QObject::connect(&job, &maker::TSaveJob::Finished, &loop, [&](bool cancelled, const QString& e) {
        error = cancelled ? QStringLiteral("cancelled") : e;
        loop.quit();
    });
    QElapsedTimer clock;
    clock.start();
    job.Start();
    loop.exec();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (!error.isEmpty() || shown == 0) {
        std::fprintf(stderr, "maker_save_bench: the maker's save failed: %s\n", qPrintable(error));
        return -1;
    }
    return seconds;
}

// The same choices as lumenfold-pack's command line.
QStringList PackArguments(const QString& output, const QString& photos, const maker::TMakerOptions& o)
{
    QStringList effects;
    for (uint8_t e : o.Effects)
        effects << QString::number(e);
    QStringList args{"-o", output};
    args << "--quality" << QString::number(o.Quality) << "--effects" << effects.join(',');
    args << "--photo-order" << QString::number(o.PhotoOrder) << "--effect-order" << QString::number(o.EffectOrder);
    args << "--backdrop" << (o.Backdrop == TBackdrop::Blur ? "blur" : "black");
    args += {"--caption", "none", "--generator-name", "lumenfold-maker"};
    if (o.MaxWidth > 0)
        args << "--max-size" << QStringLiteral("%1x%2").arg(o.MaxWidth).arg(o.MaxHeight);
    if (o.KeepMetadata)
        args << "--keep-metadata";
    return args << photos;
}

double PackSave(const QStringList& args)
{
    QProcess pack;
    pack.setStandardOutputFile(QProcess::nullDevice()); // its summary
    QElapsedTimer clock;
    clock.start();
    pack.start(LUMENFOLD_PACK, args);
    const bool ended = pack.waitForFinished(-1);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (!ended || pack.exitStatus() != QProcess::NormalExit || pack.exitCode() != 0) {
        std::fprintf(stderr, "maker_save_bench: lumenfold-pack failed: %s\n", pack.readAllStandardError().data());
        return -1;
    }
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    pack::StartImageLibrary(argv[0]);
    const int runs = EnvInt("MAKER_SAVE_BENCH_RUNS", 5);
    test::TTempFolder scratch("lumenfold-maker-save-bench");
    QString dir = qEnvironmentVariable("MAKER_SAVE_BENCH_DIR");
    if (dir.isEmpty()) {
        dir = QString::fromStdString(scratch.File("photos"));
        QDir().mkpath(dir);
        const int count = EnvInt("MAKER_SAVE_BENCH_COUNT", 10);
        std::fprintf(stderr, "maker_save_bench: writing %d photos of 6000x4000...\n", count);
        if (QProcess::execute(PACK_BENCH_PHOTOS, {dir, QString::number(count)}) != 0)
            return 2;
    }
    // Both find the same player: the build's stripped copy, as an album
    // made from a build tree carries.
    if (qEnvironmentVariableIsEmpty("LUMENFOLD_PLAYER"))
        qputenv("LUMENFOLD_PLAYER", QFile::encodeName(PLAYER_STRIPPED));

    // The photos as the maker's list holds them after adding the folder.
    std::vector<pack::TPhotoSource> photos;
    for (const maker::TPhotoItem& item : maker::CollectItems({dir}, false))
        if (item.Problem.isEmpty())
            photos.push_back(item.Source);
    if (photos.empty()) {
        std::fprintf(stderr, "maker_save_bench: no photos in %s\n", qPrintable(dir));
        return 2;
    }

    struct TCase {
        const char* Name;
        int MaxWidth, MaxHeight;
    };
    const TCase cases[] = {{"shrunk to 3840x2160", 3840, 2160}, {"kept as they are", 0, 0}};
    QFile load("/proc/loadavg");
    const QByteArray loadBefore =
        load.open(QIODevice::ReadOnly) ? load.readAll().split(' ').mid(0, 3).join(' ') : QByteArray("unknown");
    std::printf("saving %zu photos from %s, %d runs of each, medians (load before: %s)\n", photos.size(),
                qPrintable(dir), runs, loadBefore.constData());
    for (const TCase& c : cases) {
        maker::TMakerOptions options = maker::DefaultOptions();
        options.MaxWidth = c.MaxWidth;
        options.MaxHeight = c.MaxHeight;
        const QString makerOut = QString::fromStdString(scratch.File("maker.scr"));
        const QString packOut = QString::fromStdString(scratch.File("pack.scr"));
        const QStringList args = PackArguments(packOut, dir, options);
        std::vector<double> maker, packer;
        for (int run = 0; run <= runs; ++run) {
            QFile::remove(makerOut);
            QFile::remove(packOut);
            const double m = MakerSave(makerOut, photos, options), p = PackSave(args);
            if (m < 0 || p < 0)
                return 1;
            if (run > 0) { // the first of each warms the page cache
                maker.push_back(m);
                packer.push_back(p);
            }
        }
        // The same library with the same choices writes the same album.
        QFile a(makerOut), b(packOut);
        const bool same = a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) && a.readAll() == b.readAll();
        const double ratio = Median(maker) / Median(packer);
        std::printf("  %s:\n", c.Name);
        std::printf("    lumenfold-pack     %7.3f s\n", Median(packer));
        std::printf("    maker's save job   %7.3f s\n", Median(maker));
        std::printf("    ratio              %7.2fx (target <= 1.00x; up to 1.05x is noise) %s\n", ratio,
                    ratio <= 1.05 ? "ok" : "SLOWER");
        std::printf("    albums identical    %s\n", same ? "yes" : "no");
    }
    return 0;
}
