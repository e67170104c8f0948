// SPDX-License-Identifier: GPL-3.0-or-later
// The album maker's thumbnails, GUI latency and memory, in one run:
//   - cold: a fresh thumbnail cache; the time from adding the folder to the
//     first screenful (every photo the grid shows in the window at its
//     opening size) and to all thumbnails, against
//     the reference: one `vipsthumbnail --size 256` process over the same
//     photos one after another, writing PNGs at the cache's zlib level (the
//     kind of file the cache holds), start-up counted once. Both the wall
//     time ratio and the CPU time ratio are shown: the first is the target,
//     the second says what each photo costs whatever the machine's load;
//   - warm: the same folder again with the cache filled;
//   - the GUI thread's worst lateness (a 10 ms timer) while adding,
//     thumbnailing and saving;
//   - the preview: its first build of MAKER_BENCH_PREVIEW_COUNT photos
//     (default 200) shrunk to 4/5 of their size (every one converted), then
//     the time from a caption change to the preview playing it, with every
//     photo converted before;
//   - peak RSS after a grid of MAKER_BENCH_MEMORY_COUNT photos (default
//     2000) has all its thumbnails (in a process of its own: --grid);
//   - memory following the list: in a process of its own (this program
//     with --removal), the RSS of the empty window, with
//     MAKER_BENCH_REMOVAL_COUNT photos (default 5000) thumbnailed, and
//     after they are all removed.
// MAKER_BENCH_COUNT photos (default 48) of MAKER_BENCH_SIZE (default
// 1600x1200) are generated once, on every core, into a folder beside this
// program and reused; MAKER_BENCH_DIR reads photos from elsewhere.
// `maker_bench --large` is the 500 photos of 24 MP case. Not run by the
// tests.
#include "maker/ui/MakerWindow.h"
#include "maker/document/AlbumDocument.h"
#include "maker/document/PhotoList.h"
#include "maker/document/Thumbnailer.h"
#include "maker/ui/panes/PreviewPane.h"
#include "album/Presentation.h"
#include "tests/support/JpegFixture.h"
#include "tests/support/TempFolder.h"
#include "albumkit/Photo.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QListView>
#include <QElapsedTimer>
#include <QProcess>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>
#include <thread>
#include <vector>

using namespace lf;

namespace {

int EnvInt(const char* name, int fallback)
{
    bool ok = false;
    int value = qEnvironmentVariable(name).toInt(&ok);
    return ok && value > 0 ? value : fallback;
}

// COUNT photos of WIDTHxHEIGHT in a folder beside the program, made once
// and kept: a half-made folder is never taken for a made one. Up to 32
// distinct photos are encoded, on every core; the rest are copies of them
// (encoding 500 of 24 MP would take most of an hour), each its own file for
// the cache and the decoder.
QString Photos(const QString& root, int count, int width, int height)
{
    const QString dir = QStringLiteral("%1/maker-bench-photos/%2x%3-%4").arg(root).arg(width).arg(height).arg(count);
    if (QFileInfo(dir).isDir())
        return dir;
    const QString part = dir + ".part";
    QDir(part).removeRecursively();
    QDir().mkpath(part);
    std::printf("making %d photos of %dx%d in %s\n", count, width, height, qPrintable(dir));
    std::fflush(stdout);
    const int distinct = std::min(count, 32);
    auto name = [&](int i) { return QStringLiteral("%1/IMG_%2.jpg").arg(part).arg(i + 1, 4, 10, QChar('0')); };
    std::atomic<int> next = 0;
    auto work = [&] {
        for (int i = next++; i < distinct; i = next++) {
            auto jpeg =
                test::EncodeJpeg({.Width = width, .Height = height, .Quality = 92}, [&](int32_t y, uint8_t* rgb) {
                    test::PhotoLikeRow(width, height, (y + i * 37) % height, rgb);
                });
            std::ofstream(name(i).toStdString(), std::ios::binary)
                .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
        }
    };
    std::vector<std::jthread> workers;
    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t)
        workers.emplace_back(work);
    workers.clear();
    for (int i = distinct; i < count; ++i)
        QFile::copy(name(i % distinct), name(i));
    QDir().rename(part, dir);
    return dir;
}

// The GUI thread's worst lateness of a 10 ms timer while it runs.
class TLatencyProbe {
public:
    TLatencyProbe()
    {
        FTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            qint64 late = FClock.nsecsElapsed() / 1000000 - 10;
            FWorst = std::max(FWorst, late);
            FClock.restart();
        });
    }
    void Start()
    {
        FWorst = 0;
        FClock.start();
        FTimer.start(10);
    }
    qint64 Stop()
    {
        FTimer.stop();
        return FWorst;
    }

private:
    QTimer FTimer;
    QElapsedTimer FClock;
    qint64 FWorst = 0;
};

// Asks nothing of the thumbnailer: the order the view asks in is what is
// measured.
bool Done(maker::TPhotoList& list, int rows)
{
    for (int row = 0; row < std::min(rows, list.rowCount()); ++row)
        if (!list.Thumbnailed(row))
            return false;
    return true;
}

// The rows the grid shows in the window, with whether each is thumbnailed:
// the screenful a person waits for.
std::vector<bool> Shown(maker::TMakerWindow& window)
{
    auto* view = window.findChild<QListView*>(QStringLiteral("PhotoGrid"));
    maker::TPhotoList& list = window.Photos();
    const QRect area = view->viewport()->rect();
    std::vector<bool> shown;
    for (int row = 0; row < list.rowCount(); ++row)
        if (view->visualRect(list.index(row)).intersects(area))
            shown.push_back(list.Thumbnailed(row));
    return shown;
}

bool ScreenDone(maker::TMakerWindow& window)
{
    std::vector<bool> shown = Shown(window);
    return !shown.empty() && std::find(shown.begin(), shown.end(), false) == shown.end();
}

// CPU seconds of this process (Who RUSAGE_SELF) or of its waited-for
// children (RUSAGE_CHILDREN).
double CpuSeconds(int who)
{
    rusage usage{};
    ::getrusage(who, &usage);
    auto s = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return s(usage.ru_utime) + s(usage.ru_stime);
}

// Runs the event loop until Condition holds; the milliseconds it took.
// Sleeps between events (the probe's timer wakes it at least every 10 ms):
// a loop that spins would take a core from the thumbnailer it measures.
// What has not come after ten minutes never will: the run ends, saying so.
template <class F>
qint64 Until(F condition)
{
    QElapsedTimer clock;
    clock.start();
    QTimer wake;
    wake.start(10);
    while (!condition()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (clock.elapsed() > 600000) {
            std::fprintf(stderr, "maker_bench: waited ten minutes for what did not come\n");
            std::exit(1);
        }
    }
    return clock.elapsed();
}

// The resident memory now, in MiB.
double RssMiB()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Memory: a large grid of small photos, every thumbnail made.
int Grid(const QString& fixtures)
{
    const int many = EnvInt("MAKER_BENCH_MEMORY_COUNT", 2000);
    const QString manyDir = Photos(fixtures, many, 400, 300);
    maker::TMakerWindow window;
    window.show();
    window.OpenPaths({manyDir});
    Until([&] { return Done(window.Photos(), many); });
    // The peak of this program image (VmHWM): getrusage's maxrss would
    // keep the parent's from before the exec.
    double peak = 0;
    QFile status("/proc/self/status");
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                peak = line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    std::printf("memory: %d photos in the grid, peak RSS %.1f MiB\n", many, peak);
    return 0;
}

// Memory follows the list: the RSS of the empty window as it opens, and
// again once a few photos have come and gone (what the thumbnail machinery
// costs whatever the list: its libraries' code, its threads' heaps); then
// with Count photos thumbnailed, and after they are all removed: at once,
// and once the idle workers have ended.
int Removal(const QString& fixtures)
{
    const int count = EnvInt("MAKER_BENCH_REMOVAL_COUNT", 5000);
    const QString dir = Photos(fixtures, count, 400, 300), few = Photos(fixtures, 48, 400, 300);
    maker::TMakerWindow window;
    window.show();
    QElapsedTimer settle;
    const auto wait = [&](qint64 ms) {
        settle.restart();
        Until([&] { return settle.elapsed() > ms; });
    };
    const auto removeAll = [&] {
        QList<int> all;
        for (int row = 0; row < window.Photos().rowCount(); ++row)
            all.append(row);
        window.Photos().Remove(all);
    };
    wait(500);
    const double empty = RssMiB();
    window.OpenPaths({few});
    Until([&] { return Done(window.Photos(), 48); });
    removeAll();
    wait(maker::IdleWorkerMs + 1500);
    const double warm = RssMiB();
    window.OpenPaths({dir});
    Until([&] { return Done(window.Photos(), count); });
    const double full = RssMiB();
    removeAll();
    wait(500);
    const double after = RssMiB();
    wait(maker::IdleWorkerMs + 1500);
    const double idle = RssMiB();
    std::printf(
        "removal: RSS of the empty window %.1f MiB (%.1f MiB once 48 photos came and went); %d photos "
        "thumbnailed %.1f MiB; all removed: %.1f MiB at once, %.1f MiB once the workers ended (%+.1f%% of the "
        "empty window's, %+.1f%% of the window's after 48)\n",
        empty, warm, count, full, after, idle, (idle / empty - 1.0) * 100.0, (idle / warm - 1.0) * 100.0);
    return 0;
}

struct TThumbRun {
    qint64 FirstScreen, All, Worst;
    double Cpu;
    size_t Screenful;
};

TThumbRun Thumbnails(const QString& dir, int count)
{
    TLatencyProbe probe;
    maker::TMakerWindow window;
    window.show();
    QCoreApplication::processEvents();
    const double cpu = CpuSeconds(RUSAGE_SELF);
    probe.Start();
    QElapsedTimer clock;
    clock.start();
    window.OpenPaths({dir});
    qint64 first = clock.elapsed() + Until([&] { return ScreenDone(window); });
    qint64 all = first + Until([&] { return Done(window.Photos(), count); });
    const size_t screenful = Shown(window).size();
    return {first, all, probe.Stop(), CpuSeconds(RUSAGE_SELF) - cpu, screenful};
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LUMENFOLD_UNATTENDED", "1");
    QApplication app(argc, argv);
    pack::StartImageLibrary(argv[0]);
    const bool large = app.arguments().contains(QStringLiteral("--large"));
    const int count = EnvInt("MAKER_BENCH_COUNT", large ? 500 : 48);
    QStringList size = qEnvironmentVariable("MAKER_BENCH_SIZE", large ? "6000x4000" : "1600x1200").split('x');
    const int width = size.value(0).toInt(), height = size.value(1).toInt();
    const QString fixtures = QCoreApplication::applicationDirPath();
    test::TTempFolder scratch("lumenfold-maker-bench");
    if (app.arguments().contains(QStringLiteral("--removal")) || app.arguments().contains(QStringLiteral("--grid"))) {
        qputenv("XDG_CACHE_HOME", QFile::encodeName(QString::fromStdString(scratch.File("cache"))));
        return app.arguments().contains(QStringLiteral("--grid")) ? Grid(fixtures) : Removal(fixtures);
    }
    QString dir = qEnvironmentVariable("MAKER_BENCH_DIR");
    if (dir.isEmpty())
        dir = Photos(fixtures, count, width, height);
    const int photos = int(QDir(dir).entryList(QDir::Files).size());
    qputenv("XDG_CACHE_HOME", QFile::encodeName(QString::fromStdString(scratch.File("cache"))));

    // The reference: vipsthumbnail over every photo in one process, writing
    // the PNGs the cache would hold.
    const QString vt = QString::fromStdString(scratch.File("vt"));
    QStringList args{"--size", "256", "-o",
                     QStringLiteral("%1/%s.png[compression=%2]").arg(vt).arg(maker::CachePngCompression)};
    QDir().mkpath(vt);
    for (const auto& name : QDir(dir).entryList(QDir::Files, QDir::Name))
        args << dir + "/" + name;
    QElapsedTimer clock;
    clock.start();
    QProcess::execute("vipsthumbnail", args);
    const qint64 reference = clock.elapsed();
    const double referenceCpu = CpuSeconds(RUSAGE_CHILDREN);

    TThumbRun cold = Thumbnails(dir, photos);
    TThumbRun warm = Thumbnails(dir, photos);
    std::printf("photos: %d in %s\n", photos, qPrintable(dir));
    std::printf("vipsthumbnail one after another: %lld ms, %.2f s CPU\n", (long long)reference, referenceCpu);
    std::printf(
        "cold: first screen (%zu photos) %lld ms, all %lld ms (%.2fx vipsthumbnail), %.2f s CPU (%.2fx), GUI worst "
        "late %lld ms\n",
        cold.Screenful, (long long)cold.FirstScreen, (long long)cold.All,
        double(cold.All) / double(std::max<qint64>(reference, 1)), cold.Cpu, cold.Cpu / std::max(referenceCpu, 1e-3),
        (long long)cold.Worst);
    std::printf("warm: first screen %lld ms, all %lld ms, GUI worst late %lld ms\n", (long long)warm.FirstScreen,
                (long long)warm.All, (long long)warm.Worst);
    std::fflush(stdout);

    {
        maker::TMakerWindow window;
        window.show();
        window.OpenPaths({dir});
        Until([&] { return Done(window.Photos(), photos); });
        // The build's own small player, unless another is named; the large
        // case saves and previews only when asked (they take minutes).
        QString player = qEnvironmentVariable("MAKER_BENCH_PLAYER");
        if (player.isEmpty() && !large)
            player = QCoreApplication::applicationDirPath() + "/../player/lumenfold.stripped";
        if (player.isEmpty() || !QFileInfo(player).isFile()) {
            std::printf("save and preview: skipped (set MAKER_BENCH_PLAYER to the player)\n");
        } else {
            qputenv("LUMENFOLD_PLAYER", QFile::encodeName(player));
            TLatencyProbe probe;
            bool finished = false;
            QObject::connect(&window, &maker::TMakerWindow::Saved, [&] { finished = true; });
            probe.Start();
            clock.restart();
            if (window.SaveTo(QString::fromStdString(scratch.File("bench.scr")))) {
                Until([&] { return finished; });
                std::printf("save: %lld ms, GUI worst late %lld ms\n", (long long)clock.elapsed(),
                            (long long)probe.Stop());
            }
        }
    }
    {
        // The preview of more photos: built off the GUI thread, built again
        // after a caption change from the photos converted the first time,
        // then played with a slide change every second, as a person
        // pressing Next would.
        const int shown = EnvInt("MAKER_BENCH_PREVIEW_COUNT", 200);
        if (qEnvironmentVariableIsEmpty("LUMENFOLD_PLAYER")) {
            std::printf("preview: skipped (set MAKER_BENCH_PLAYER to the player)\n");
        } else {
            maker::TMakerWindow window;
            window.show();
            window.OpenPaths({Photos(fixtures, shown, width, height)});
            Until([&] { return Done(window.Photos(), shown); });
            TLatencyProbe probe;
            // The tab is the preview in its frame.
            window.findChild<QTabWidget*>()->setCurrentWidget(window.Preview().parentWidget());
            TPreviewPane& preview = window.Preview();
            int built = 0;
            QObject::connect(&preview, &TPreviewPane::Built, [&] { ++built; });
            const auto ready = [&] {
                Until([&] { return built > 0; });
                built = 0;
                return preview.Playing();
            };
            // Shrunk, so that every photo is converted (decoded, resized,
            // encoded) for the first build.
            maker::TMakerOptions shrunk = window.Document().Options();
            shrunk.MaxWidth = width * 4 / 5, shrunk.MaxHeight = height * 4 / 5;
            window.Document().SetOptions(shrunk);
            probe.Start();
            clock.restart();
            preview.Play();
            bool playing = ready();
            const qint64 packed = clock.elapsed(), packLate = probe.Stop();
            qint64 again = -1;
            if (playing) {
                maker::TMakerOptions o = window.Document().Options();
                o.Caption = TCaptionKind::Name;
                clock.restart();
                window.Document().SetOptions(o);
                playing = ready();
                again = clock.elapsed();
            }
            if (!playing) {
                std::printf("preview: did not play: %s\n", qPrintable(preview.ErrorText()));
            } else {
                QTimer next;
                QObject::connect(&next, &QTimer::timeout, [&] { window.Preview().Next(); });
                next.start(1000);
                probe.Start();
                clock.restart();
                Until([&] { return clock.elapsed() >= 10000; });
                std::printf(
                    "preview of %d photos shrunk to %dx%d: first built in %lld ms (GUI worst late %lld ms); "
                    "after a caption change playing again in %lld ms; 10 s played with a slide change a "
                    "second: GUI worst late %lld ms\n",
                    shown, shrunk.MaxWidth, shrunk.MaxHeight, (long long)packed, (long long)packLate, (long long)again,
                    (long long)probe.Stop());
            }
        }
    }

    // Memory, each in a process of its own: what this one did before (the
    // preview's conversions above all) would weigh on the figures.
    std::fflush(stdout);
    for (const char* part : {"--grid", "--removal"}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {part});
        child.waitForFinished(-1);
    }
    return 0;
}
