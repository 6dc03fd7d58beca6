// Stage loading against the floor of reading the file and splitting it into lines: loading must
// stay linear in the size of the stage.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench/BenchStage.h"
#include "game/StageFile.h"
#include "shell/platform/Files.h"

namespace {

// blocks named blocks of three lines each; the Start block calls the last one.
std::string ManyBlocks(int blocks) {
    std::string s;
    s.reserve(static_cast<std::size_t>(blocks) * 48);
    for (int i = 0; i < blocks; ++i) {
        s += "/Evt Block" + std::to_string(i) + "\r\n";
        s += "  Pos,10," + std::to_string(i % 480) + "\r\n  Motion,0,1,2,3\r\n  Length,4\r\n";
    }
    s += "/Start\r\nPlayer.Block" + std::to_string(blocks - 1) + "\r\n";
    return s;
}

// One definition block of `lines` lines, every one of which runs.
std::string OneLongBlock(int lines) {
    std::string s = "/Chr Player\r\n";
    s.reserve(static_cast<std::size_t>(lines) * 16);
    for (int i = 0; i < lines; ++i) s += "Pos," + std::to_string(i % 640) + ",20\r\n";
    return s;
}

double SecondsToReadAndSplit() {
    const int reps = 5;
    const auto t0 = std::chrono::steady_clock::now();
    std::size_t n = 0;
    for (int r = 0; r < reps; ++r) {
        const std::string content = ReadStageFile("Stage4.dat");
        n += SplitStageLines(content).size();
    }
    benchmark::DoNotOptimize(n);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / reps;
}

void RunLoad(benchmark::State& state, const std::string& stage) {
    BenchStageDir dir;
    dir.Write("Stage4.dat", stage);
    BenchGame game;
    double loadSeconds = 0;
    std::int64_t loads = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        game.form->LoadStage("Stage4");
        loadSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++loads;
    }
    if (game.errors != 0) state.SkipWithError("the stage raised an error");
    const double split = SecondsToReadAndSplit();
    state.counters["split_ms"] = split * 1e3;
    state.counters["load_ms"] = loadSeconds / static_cast<double>(loads) * 1e3;
    state.counters["load_over_split"] = loadSeconds / static_cast<double>(loads) / split;
}

void BM_LoadBlocks(benchmark::State& state) { RunLoad(state, ManyBlocks(static_cast<int>(state.range(0)))); }
void BM_LoadLongBlock(benchmark::State& state) { RunLoad(state, OneLongBlock(static_cast<int>(state.range(0)))); }

}  // namespace

BENCHMARK(BM_LoadBlocks)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLongBlock)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
