// SPDX-License-Identifier: GPL-3.0-or-later
// One slide load (read the block from the program file, decode, fit) of a
// 24-megapixel 4:2:0 photo, against libjpeg decoding the same file alone
// into a reused row, measured in the same run; the slide load with the
// blurred backdrop or a date caption against the plain one; and a pair of
// portraits side by side against one photo alone (the time it takes, the
// second photo being decoded on a helper thread, and the CPU both take).
// Prints the ratios at the end.
#include "album/AlbumBrowser.h"
#include "album/AlbumContainer.h"
#include "platform/raster/Bitmap.h"
#include "platform/raster/JpegError.h"
#include "show/Caption.h"
#include "tests/support/AlbumFile.h"
#include "tests/support/JpegFixture.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ctime>
#include <memory>
#include <string>
#include <tuple>
#include <unistd.h>

namespace {

constexpr int32_t PhotoWidth = 6000, PhotoHeight = 4000;

std::vector<uint8_t> EncodePhoto(int32_t width, int32_t height)
{
    return lf::test::EncodeJpeg({.Width = width, .Height = height, .Quality = 90},
                                [&](int32_t y, uint8_t* rgb) { lf::test::PhotoLikeRow(width, height, y, rgb); });
}

const std::vector<uint8_t>& Photo()
{
    static const std::vector<uint8_t> photo = EncodePhoto(PhotoWidth, PhotoHeight);
    return photo;
}

// Photo 1 of the album: the same pixels count standing up, the photo with
// the widest bars on a landscape screen.
constexpr int32_t PortraitPhoto = 1;

// A program file holding the photos, removed at exit.
struct TAlbumFile {
    std::string Path;
    TAlbumFile()
    {
        Path = std::filesystem::temp_directory_path() / ("lf-photo-bench-" + std::to_string(getpid()) + ".scr");
        lf::test::WriteAlbumFile(Path, std::vector<uint8_t>(4096, 0x90),
                                 {.Photos = {Photo(), EncodePhoto(PhotoHeight, PhotoWidth)},
                                  .GeneratorName = "bench",
                                  .GeneratorMaker = "bench"});
    }
    ~TAlbumFile() { std::filesystem::remove(Path); }
};

const std::string& AlbumPath()
{
    static TAlbumFile file;
    return file.Path;
}

// Photo 0 landscape, 1 and 2 portraits paired: one slide on a landscape view.
struct TPairAlbumFile {
    std::string Path;
    TPairAlbumFile()
    {
        Path = std::filesystem::temp_directory_path() / ("lf-pair-bench-" + std::to_string(getpid()) + ".scr");
        const auto portrait = EncodePhoto(PhotoHeight, PhotoWidth);
        lf::test::WriteAlbumFile(Path, std::vector<uint8_t>(4096, 0x90),
                                 {.Photos = {Photo(), portrait, portrait},
                                  .GeneratorName = "bench",
                                  .GeneratorMaker = "bench",
                                  .Presentation = {.PairedWithNext = {0, 1}}});
    }
    ~TPairAlbumFile() { std::filesystem::remove(Path); }
};

const std::string& PairAlbumPath()
{
    static TPairAlbumFile file;
    return file.Path;
}

// libjpeg alone, with its default settings: RGB rows into one reused row.
// (Bgrx: the 4-byte pixels the photo loader asks for, to see what they cost.)
void Decode(const std::vector<uint8_t>& photo, std::vector<uint8_t>& row, bool bgrx)
{
    lf::TJpegDecompressor jpeg;
    jpeg_decompress_struct& info = jpeg.Info;
    bool ok = jpeg.Try([&] {
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, photo.data(), static_cast<unsigned long>(photo.size()));
        jpeg_read_header(&info, TRUE);
        if (bgrx)
            info.out_color_space = JCS_EXT_BGRX;
        jpeg_start_decompress(&info);
        row.resize(size_t(info.output_width) * size_t(info.output_components));
        JSAMPROW rows[1] = {row.data()};
        while (info.output_scanline < info.output_height)
            jpeg_read_scanlines(&info, rows, 1);
        jpeg_finish_decompress(&info);
    });
    if (!ok) {
        std::fprintf(stderr, "photo_bench: %s\n", jpeg.Error.Message);
        std::exit(EXIT_FAILURE);
    }
    benchmark::DoNotOptimize(row.data());
}

void DecodeOnly(benchmark::State& state)
{
    const auto& photo = Photo();
    std::vector<uint8_t> row;
    for (auto _ : state)
        Decode(photo, row, state.range(0) != 0);
    state.SetLabel(std::to_string(photo.size() >> 10) + " KiB file");
}

// One browser per view size lives through all repetitions, as through a
// show: its buffers are reused, not faulted in anew.
lf::TScreenBrowser& Browser(int64_t width, int64_t height)
{
    static std::map<std::pair<int64_t, int64_t>, std::unique_ptr<lf::TScreenBrowser>> browsers;
    auto& browser = browsers[{width, height}];
    if (!browser) {
        browser = std::make_unique<lf::TScreenBrowser>(AlbumPath(), int32_t(width), int32_t(height));
        browser->GoTo(0); // the second load allocates the back bitmap
    }
    return *browser;
}

// The same with the album presented: Kind 0 the blurred backdrop, 1 a date
// caption on every photo.
lf::TScreenBrowser& PresentedBrowser(int64_t width, int64_t height, int64_t kind)
{
    static std::map<std::tuple<int64_t, int64_t, int64_t>, std::unique_ptr<lf::TScreenBrowser>> browsers;
    auto& browser = browsers[{width, height, kind}];
    if (!browser) {
        browser =
            std::make_unique<lf::TScreenBrowser>(AlbumPath(), int32_t(width), int32_t(height), lf::CaptionDrawer());
        if (kind == 0)
            browser->SetPresentation({.Backdrop = lf::TBackdrop::Blur, .Captions = {}});
        else
            browser->SetPresentation(
                {.Caption = lf::TCaptionKind::Date, .Captions = std::vector<std::string>(2, "2019-06-01 12:34:56")});
        browser->GoTo(0);
        browser->GoTo(0);
    }
    return *browser;
}

// GoTo the current photo: the browser reads, decodes and fits it again, as
// every slide change does.
void SlideLoad(benchmark::State& state)
{
    auto& browser = Browser(state.range(0), state.range(1));
    for (auto _ : state)
        browser.GoTo(0);
}

double Seconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double ThreadSeconds() { return Seconds(CLOCK_THREAD_CPUTIME_ID); }

std::map<std::string, std::vector<double>> PairRatios;

// A slide load and libjpeg's decode alone, back to back in every iteration:
// the ratio of each pair sees the same state of a shared machine.
void SlideLoadVsDecode(benchmark::State& state)
{
    auto& browser = Browser(state.range(0), state.range(1));
    const auto& photo = Photo();
    std::vector<uint8_t> row;
    auto& ratios = PairRatios["SlideLoad/" + std::to_string(state.range(0)) + "x" + std::to_string(state.range(1))];
    for (auto _ : state) {
        double t0 = ThreadSeconds();
        Decode(photo, row, false);
        double t1 = ThreadSeconds();
        browser.GoTo(0);
        double t2 = ThreadSeconds();
        ratios.push_back((t2 - t1) / (t1 - t0));
    }
}

// A slide load presented (range 2: 0 blurred backdrop, 1 date caption) and
// plain, back to back, of photo range 3 (0 landscape, 1 portrait).
void PresentedVsPlain(benchmark::State& state)
{
    auto& plain = Browser(state.range(0), state.range(1));
    auto& presented = PresentedBrowser(state.range(0), state.range(1), state.range(2));
    const int32_t photo = int32_t(state.range(3));
    auto& ratios =
        PairRatios[std::string(state.range(2) == 0 ? "Blur/" : "Date caption/") + std::to_string(state.range(0)) + "x" +
                   std::to_string(state.range(1)) + (photo == PortraitPhoto ? " portrait" : " landscape")];
    for (auto _ : state) {
        double t0 = ThreadSeconds();
        plain.GoTo(photo);
        double t1 = ThreadSeconds();
        presented.GoTo(photo);
        double t2 = ThreadSeconds();
        ratios.push_back((t2 - t1) / (t1 - t0));
    }
}

// The pair of portraits (photos 1 and 2 side by side) and one photo alone
// (range 2: 0 the portrait alone, 1 the landscape), back to back: the
// ratio of the time each takes, and of the CPU time of the whole process
// (the pair's second photo is decoded on a helper thread).
void PairVsOne(benchmark::State& state)
{
    static std::map<std::pair<int64_t, int64_t>,
                    std::pair<std::unique_ptr<lf::TScreenBrowser>, std::unique_ptr<lf::TScreenBrowser>>>
        browsers;
    auto& [paired, single] = browsers[{state.range(0), state.range(1)}];
    if (!paired) {
        paired =
            std::make_unique<lf::TScreenBrowser>(PairAlbumPath(), int32_t(state.range(0)), int32_t(state.range(1)));
        single =
            std::make_unique<lf::TScreenBrowser>(PairAlbumPath(), int32_t(state.range(0)), int32_t(state.range(1)));
        single->SetPresentation({});
        for (int i = 0; i < 2; ++i) {
            paired->GoTo(1);
            single->GoTo(1);
        }
    }
    const int32_t one = state.range(2) == 0 ? 1 : 0;
    const std::string name = std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)) +
                             (one == 1 ? " vs portrait" : " vs landscape");
    auto& wall = PairRatios["Pair time/" + name];
    auto& cpu = PairRatios["Pair CPU/" + name];
    for (auto _ : state) {
        const double w0 = Seconds(CLOCK_MONOTONIC), c0 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
        single->GoTo(one);
        const double w1 = Seconds(CLOCK_MONOTONIC), c1 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
        paired->GoTo(1);
        const double w2 = Seconds(CLOCK_MONOTONIC), c2 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
        wall.push_back((w2 - w1) / (w1 - w0));
        cpu.push_back((c2 - c1) / (c1 - c0));
    }
}

BENCHMARK(DecodeOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SlideLoad)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
// The same for libjpeg writing 4-byte pixels: what the pixel format costs.
void BgrxDecodeVsDecode(benchmark::State& state)
{
    const auto& photo = Photo();
    std::vector<uint8_t> row;
    auto& ratios = PairRatios["Decode to BGRX"];
    for (auto _ : state) {
        double t0 = ThreadSeconds();
        Decode(photo, row, false);
        double t1 = ThreadSeconds();
        Decode(photo, row, true);
        double t2 = ThreadSeconds();
        ratios.push_back((t2 - t1) / (t1 - t0));
    }
}

BENCHMARK(BgrxDecodeVsDecode)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(SlideLoadVsDecode)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(PresentedVsPlain)
    ->ArgsProduct({{1920}, {1080}, {0, 1}, {0, PortraitPhoto}})
    ->Args({3840, 2160, 0, 0})
    ->Args({3840, 2160, 0, PortraitPhoto})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

BENCHMARK(PairVsOne)
    ->ArgsProduct({{1920}, {1080}, {0, 1}})
    ->Args({3840, 2160, 0})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

// Keeps every repetition's CPU time by benchmark, for the medians: on a
// shared machine the wall clock mostly measures the neighbours.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                Times[r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args)].push_back(
                    r.GetAdjustedCPUTime());
    }
    std::map<std::string, std::vector<double>> Times;
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Repetitions interleaved by default, so that a busy neighbour on the
    // machine slows all candidates alike; the command line can override.
    // Captions are drawn with Qt's fonts, which need the GUI application.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int appArgc = 1;
    QGuiApplication app(appArgc, argv);
    std::vector<char*> args(argv, argv + argc);
    std::string reps = "--benchmark_repetitions=7", interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, {reps.data(), interleave.data()});
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    Photo();
    AlbumPath();
    PairAlbumPath();
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto decode = reporter.Times.find("DecodeOnly/0");
    if (decode != reporter.Times.end()) {
        double base = Median(decode->second);
        std::printf(
            "\nmedians of the repetitions (CPU time), against decode only (libjpeg, 6000x4000 4:2:0, "
            "%.1f ms):\n",
            base);
        for (const auto& [name, times] : reporter.Times)
            if (name != "DecodeOnly/0" && name.find("Vs") == std::string::npos)
                std::printf("  %-22s %6.1f ms = %.3fx\n", name.c_str(), Median(times), Median(times) / base);
    }
    if (!PairRatios.empty())
        std::printf(
            "\nmedian of paired ratios (slide load / decode only, presented / plain, a pair / one photo;"
            " back to back):\n");
    for (const auto& [name, ratios] : PairRatios)
        std::printf("  %-34s %.3fx  (%zu pairs)\n", name.c_str(), Median(ratios), ratios.size());
    benchmark::Shutdown();
    return 0;
}
