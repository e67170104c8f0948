// The album maker's thumbnails, GUI latency and memory, in one run:
//   - cold: a fresh thumbnail cache; the time to the first screenful (the
//     first 24 photos) and to all thumbnails, against `vipsthumbnail
//     --size 256` over the same photos one after another (the ratio);
//   - warm: the same folder again with the cache filled;
//   - the GUI thread's worst lateness (a 10 ms timer) while adding,
//     thumbnailing and saving;
//   - peak RSS after a grid of MAKER_BENCH_MEMORY_COUNT photos (default
//     2000) has all its thumbnails.
// MAKER_BENCH_COUNT photos (default 24) of MAKER_BENCH_SIZE (default
// 1600x1200; 6000x4000 for 24 MP) are generated into a scratch folder, or
// read from MAKER_BENCH_DIR when given. Not run by the tests.
#include "maker/MakerWindow.h"
#include "maker/PhotoList.h"
#include "tests/support/JpegFixture.h"
#include "tests/support/TempFolder.h"
#include "tools/pack/Photo.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <sys/resource.h>

using namespace lf;

namespace {

int EnvInt(const char* name, int fallback)
{
    bool ok = false;
    int value = qEnvironmentVariable(name).toInt(&ok);
    return ok && value > 0 ? value : fallback;
}

void WritePhotos(const QString& dir, int count, int width, int height)
{
    for (int i = 0; i < count; ++i) {
        auto jpeg = test::EncodeJpeg({.Width = width, .Height = height, .Quality = 92}, [&](int32_t y, uint8_t* rgb) {
            test::PhotoLikeRow(width, height, (y + i * 37) % height, rgb);
        });
        std::ofstream(QStringLiteral("%1/IMG_%2.jpg").arg(dir).arg(i + 1, 4, 10, QChar('0')).toStdString(),
                      std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    }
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

bool Done(maker::TPhotoList& list, int rows)
{
    for (int row = 0; row < std::min(rows, list.rowCount()); ++row)
        if (list.data(list.index(row), Qt::DecorationRole).isNull() &&
            list.data(list.index(row), maker::TPhotoList::ProblemRole).toString().isEmpty())
            return false;
    return true;
}

// Runs the event loop until Condition holds; the milliseconds it took.
template <class F>
qint64 Until(F condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return clock.elapsed();
}

struct TThumbRun {
    qint64 FirstScreen, All, Worst;
};

TThumbRun Thumbnails(const QString& dir, int count)
{
    TLatencyProbe probe;
    maker::TMakerWindow window;
    window.show();
    probe.Start();
    QElapsedTimer clock;
    clock.start();
    window.OpenPaths({dir});
    qint64 first = clock.elapsed() + Until([&] { return Done(window.Photos(), 24); });
    qint64 all = first + Until([&] { return Done(window.Photos(), count); });
    return {first, all, probe.Stop()};
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LUMENFOLD_UNATTENDED", "1");
    QApplication app(argc, argv);
    pack::StartImageLibrary(argv[0]);
    const int count = EnvInt("MAKER_BENCH_COUNT", 24);
    QStringList size = qEnvironmentVariable("MAKER_BENCH_SIZE", "1600x1200").split('x');
    const int width = size.value(0).toInt(), height = size.value(1).toInt();
    test::TTempFolder scratch("lumenfold-maker-bench");
    QString dir = qEnvironmentVariable("MAKER_BENCH_DIR");
    if (dir.isEmpty()) {
        dir = QString::fromStdString(scratch.File("photos"));
        QDir().mkpath(dir);
        WritePhotos(dir, count, width, height);
    }
    const int photos = int(QDir(dir).entryList(QDir::Files).size());
    qputenv("XDG_CACHE_HOME", QFile::encodeName(QString::fromStdString(scratch.File("cache"))));

    // vipsthumbnail, one photo after another.
    QStringList args{"--size", "256", "-o", QString::fromStdString(scratch.File("vt")) + "/%s.jpg"};
    QDir().mkpath(QString::fromStdString(scratch.File("vt")));
    for (const auto& name : QDir(dir).entryList(QDir::Files, QDir::Name))
        args << dir + "/" + name;
    QElapsedTimer clock;
    clock.start();
    QProcess::execute("vipsthumbnail", args);
    const qint64 reference = clock.elapsed();

    TThumbRun cold = Thumbnails(dir, photos);
    TThumbRun warm = Thumbnails(dir, photos);
    std::printf("photos: %d of %dx%d\n", photos, width, height);
    std::printf("vipsthumbnail one after another: %lld ms\n", (long long)reference);
    std::printf("cold: first screen %lld ms, all %lld ms (%.2fx vipsthumbnail), GUI worst late %lld ms\n",
                (long long)cold.FirstScreen, (long long)cold.All,
                double(cold.All) / double(std::max<qint64>(reference, 1)), (long long)cold.Worst);
    std::printf("warm: first screen %lld ms, all %lld ms, GUI worst late %lld ms\n", (long long)warm.FirstScreen,
                (long long)warm.All, (long long)warm.Worst);

    {
        maker::TMakerWindow window;
        window.show();
        window.OpenPaths({dir});
        Until([&] { return Done(window.Photos(), photos); });
        qputenv("LUMENFOLD_PLAYER", qgetenv("MAKER_BENCH_PLAYER"));
        TLatencyProbe probe;
        bool finished = false;
        QObject::connect(&window, &maker::TMakerWindow::Saved, [&] { finished = true; });
        probe.Start();
        clock.restart();
        if (!qEnvironmentVariableIsEmpty("MAKER_BENCH_PLAYER") &&
            window.SaveTo(QString::fromStdString(scratch.File("bench.scr")))) {
            Until([&] { return finished; });
            std::printf("save: %lld ms, GUI worst late %lld ms\n", (long long)clock.elapsed(), (long long)probe.Stop());
        } else {
            std::printf("save: skipped (set MAKER_BENCH_PLAYER to the player)\n");
        }
    }

    // Memory: a large grid of small photos, every thumbnail made.
    const int many = EnvInt("MAKER_BENCH_MEMORY_COUNT", 2000);
    QString manyDir = QString::fromStdString(scratch.File("many"));
    QDir().mkpath(manyDir);
    WritePhotos(manyDir, many, 400, 300);
    {
        maker::TMakerWindow window;
        window.show();
        window.OpenPaths({manyDir});
        Until([&] { return Done(window.Photos(), many); });
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        std::printf("memory: %d photos in the grid, peak RSS %.1f MiB\n", many, double(usage.ru_maxrss) / 1024.0);
    }
    return 0;
}
