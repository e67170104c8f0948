// SPDX-License-Identifier: GPL-3.0-or-later
// What the place captions add to a pack: the list of cities made into its
// search tree (once per pack), one lookup (per photo), and reading a
// photo's GPS position from its file (per photo), against what a pack
// already does per photo (preparing a 12-megapixel JPEG: its metadata
// removed, decoded once by the show's decoder), measured in the same run.
// And what --motion adds per photo: finding its centre of interest.
#include "albumkit/ExifGps.h"
#include "albumkit/Interest.h"
#include "albumkit/Photo.h"
#include "albumkit/Places.h"
#include "tests/support/JpegFixture.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>

namespace {

using namespace lf::pack;

// A 12-megapixel photo with an EXIF block holding a position (Lisbon), as
// a phone writes it; removed at exit.
struct TPhotoFile {
    std::string Path;
    TPhotoFile()
    {
        Path = std::filesystem::temp_directory_path() / ("lf-place-bench-" + std::to_string(getpid()) + ".jpg");
        const int32_t w = 4000, h = 3000;
        auto jpeg = lf::test::EncodeJpeg({.Width = w, .Height = h, .Quality = 90},
                                         [&](int32_t y, uint8_t* rgb) { lf::test::PhotoLikeRow(w, h, y, rgb); });
        auto u16 = [](uint16_t v) { return std::string{char(v >> 8), char(v & 255)}; };
        auto u32 = [&](uint32_t v) { return u16(uint16_t(v >> 16)) + u16(uint16_t(v)); };
        // Big-endian TIFF: IFD0 with the GPS pointer, the GPS IFD, its rationals.
        std::string tiff = std::string("MM\0*", 4) + u32(8) + u16(1) + u16(0x8825) + u16(4) + u32(1) + u32(26) + u32(0);
        const uint32_t data = 26 + 2 + 4 * 12 + 4;
        tiff += u16(4) + u16(1) + u16(2) + u32(2) + std::string("N\0\0\0", 4) + u16(2) + u16(5) + u32(3) + u32(data) +
                u16(3) + u16(2) + u32(2) + std::string("W\0\0\0", 4) + u16(4) + u16(5) + u32(3) + u32(data + 24) +
                u32(0);
        for (uint32_t v : {38u, 1u, 43u, 1u, 3u, 250u, 9u, 1u, 7u, 1u, 14997u, 250u})
            tiff += u32(v);
        std::string app1 = std::string("Exif\0\0", 6) + tiff;
        std::string segment =
            std::string{char(0xFF), char(0xE1), char((app1.size() + 2) >> 8), char((app1.size() + 2) & 255)} + app1;
        std::string file(jpeg.begin(), jpeg.end());
        file.insert(2, segment);
        std::ofstream(Path, std::ios::binary) << file;
    }
    ~TPhotoFile() { std::filesystem::remove(Path); }
};

const TPhotoFile& PhotoFile()
{
    static const TPhotoFile file;
    return file;
}

void GazetteerBuild(benchmark::State& state)
{
    size_t cities = 0;
    for (auto _ : state)
        cities = TGazetteer().Size();
    state.counters["cities"] = double(cities);
}

// Arg 0: anywhere on land or sea; 1: within some 30 km of a large city,
// where photos are taken and the search has the most cities to weigh.
void PlaceLookup(benchmark::State& state)
{
    const TGazetteer gazetteer;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> lat(-60, 70), lon(-180, 180), near(-0.3, 0.3);
    const TGpsPosition cities[] = {{38.72, -9.14},   {48.86, 2.35},  {52.52, 13.40},   {35.69, 139.69}, {40.71, -74.01},
                                   {-23.55, -46.63}, {28.61, 77.21}, {-33.87, 151.21}, {55.76, 37.62},  {30.04, 31.24}};
    std::vector<TGpsPosition> positions;
    for (int i = 0; i < 4096; ++i) {
        const TGpsPosition& c = cities[size_t(i) % std::size(cities)];
        positions.push_back(state.range(0) ? TGpsPosition{c.Latitude + near(random), c.Longitude + near(random)}
                                           : TGpsPosition{lat(random), lon(random)});
    }
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(gazetteer.PlaceName(positions[i++ % positions.size()]));
}

void PositionFromFile(benchmark::State& state)
{
    const std::string& path = PhotoFile().Path;
    for (auto _ : state) {
        auto position = PhotoGps(path);
        if (!position)
            state.SkipWithError("no position read");
        benchmark::DoNotOptimize(position);
    }
}

void PreparePhotoReference(benchmark::State& state)
{
    const std::string& path = PhotoFile().Path;
    for (auto _ : state)
        benchmark::DoNotOptimize(PreparePhoto(path, {}));
}

void CentreOfInterest(benchmark::State& state)
{
    const TPreparedPhoto photo = PreparePhoto(PhotoFile().Path, {});
    for (auto _ : state)
        benchmark::DoNotOptimize(FindInterest(photo.Jpeg));
}

BENCHMARK(GazetteerBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(PlaceLookup)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(PositionFromFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(PreparePhotoReference)->Unit(benchmark::kMillisecond);
BENCHMARK(CentreOfInterest)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    StartImageLibrary(argv[0]);
    benchmark::Initialize(&argc, argv);
    PhotoFile();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
