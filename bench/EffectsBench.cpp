// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of a transition's frames, as the show draws them: for every
// effect and screen size, a whole transition (progress 4, 8, ..., 100) drawn
// frame by frame onto one canvas, each frame timed. Reported as the mean and
// the worst frame, in milliseconds and as a ratio to one plain memcpy of a
// full frame measured in the same run, just before that effect's frames: on
// a shared machine the copy's own time drifts by half and more over a run,
// and a reference taken once at the start would carry that drift into every
// later ratio. A summary table follows the benchmark output. Each frame's
// time is the least over the repetitions, so that a frame the scheduler
// interrupted on a shared machine does not pass for the worst one; the mean
// is over those least times too.
#include "effects/Effect.h"
#include "effects/EffectNumbers.h"
#include "effects/FrameComposer.h"
#include "platform/core/Random.h"
#include "tests/support/TestPicture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

using namespace lf;

namespace {

struct TSize {
    int32_t W, H;
    const char* Name;
};
const TSize Sizes[] = {{1920, 1080, "1080p"}, {3840, 2160, "4K"}};

using Clock = std::chrono::steady_clock;

constexpr int Repetitions = 15; // of each transition, and of the reference copy

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The least of a few full-frame copies (least, like the frames, and as many
// times as each frame is drawn, so that neither gets more chances).
double MemcpyMs(const TSize& size)
{
    std::vector<uint32_t> a(size_t(size.W) * size.H, 0x123456), b(a.size());
    std::vector<double> times;
    for (int i = 0; i < Repetitions; ++i) {
        auto t0 = Clock::now();
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
        times.push_back(Ms(Clock::now() - t0));
    }
    return *std::min_element(times.begin(), times.end());
}

struct TResult {
    double Mean, Worst, Copy; // Copy: the effect's memcpy reference
};
std::map<std::pair<int, int>, TResult> gResults; // (size, effect)

void BM_Memcpy(benchmark::State& state)
{
    const TSize& size = Sizes[state.range(0)];
    std::vector<uint32_t> a(size_t(size.W) * size.H, 0x123456), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(size.Name);
}

void BM_Transition(benchmark::State& state)
{
    const int sizeIndex = int(state.range(0)), effect = int(state.range(1));
    const TSize& size = Sizes[sizeIndex];
    const double copy = MemcpyMs(size);
    TBitmap picture(size.W, size.H), target(size.W, size.H);
    test::Paint(picture);
    std::vector<double> least(25, 1e30);
    for (auto _ : state) {
        TFixedSeed seed{uint32_t(effect)}; // the same frames every repetition
        state.PauseTiming();
        target.Canvas().FillRect({0, 0, size.W, size.H}, 0);
        TEffect player(target.Canvas(), size.W, size.H);
        player.FManual = true;
        player.FEffectType = uint8_t(effect);
        player.SetPicture(&picture);
        state.ResumeTiming();
        for (int p = 4; p <= 100; p += 4) {
            auto t0 = Clock::now();
            player.SetProgress(uint8_t(p));
            double ms = Ms(Clock::now() - t0);
            least[size_t(p / 4 - 1)] = std::min(least[size_t(p / 4 - 1)], ms);
        }
    }
    double total = 0, worst = 0;
    for (double ms : least) {
        total += ms;
        worst = std::max(worst, ms);
    }
    double mean = total / double(least.size());
    state.counters["mean_ms"] = mean;
    state.counters["worst_ms"] = worst;
    state.counters["mean_x"] = mean / copy;
    state.counters["worst_x"] = worst / copy;
    state.SetLabel(std::string(size.Name) + " " + EffectName(effect));
    gResults[{sizeIndex, effect}] = {mean, worst, copy};
}

void Register()
{
    benchmark::RegisterBenchmark("Memcpy", BM_Memcpy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
    for (int s = 0; s < 2; ++s)
        for (int e = 1; e <= EffectCount; ++e)
            benchmark::RegisterBenchmark("Transition", BM_Transition)
                ->Args({s, e})
                ->Iterations(Repetitions)
                ->Unit(benchmark::kMillisecond);
}

void PrintTable()
{
    if (gResults.empty())
        return;
    // The range of the memcpy references, per size.
    double low[2] = {1e30, 1e30}, high[2] = {0, 0};
    for (const auto& [key, r] : gResults) {
        low[key.first] = std::min(low[key.first], r.Copy);
        high[key.first] = std::max(high[key.first], r.Copy);
    }
    std::printf(
        "\nFrame time as a multiple of one full-frame memcpy measured before each effect"
        " (1080p: %.2f to %.2f ms, 4K: %.2f to %.2f ms)\n",
        high[0] > 0 ? low[0] : 0.0, high[0], high[1] > 0 ? low[1] : 0.0, high[1]);
    std::printf("| no. | effect | 1080p mean | 1080p worst | 4K mean | 4K worst |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (int e = 1; e <= EffectCount; ++e) {
        std::printf("| %d | %s |", e, EffectName(e));
        for (int s = 0; s < 2; ++s) {
            auto it = gResults.find({s, e});
            if (it == gResults.end())
                std::printf(" - | - |");
            else
                std::printf(" %.2f | %.2f |", it->second.Mean / it->second.Copy, it->second.Worst / it->second.Copy);
        }
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char** argv)
{
    Register();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintTable();
    return 0;
}
