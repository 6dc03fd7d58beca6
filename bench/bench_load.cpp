// Stage loading against the floor of reading the file and splitting it into lines: loading must
// stay linear in the size of the stage. The stage checker against the plain load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>
#include <string>

#include "bench/BenchStage.h"
#include "game/StageFile.h"
#include "game/Limits.h"
#include "shell/author/Check.h"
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

// One block of `lines` lines: a definition, every line of which runs, or a callable block that
// is only stored.
std::string OneLongBlock(int lines, bool runs) {
    std::string s = runs ? "/Chr Player\r\n" : "/Evt Big\r\n";
    s.reserve(static_cast<std::size_t>(lines) * 16);
    for (int i = 0; i < lines; ++i) s += "Pos," + std::to_string(i % 640) + ",20\r\n";
    return s;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The floor: reading the file and splitting it into lines, the median of several runs.
double SecondsToReadAndSplit() {
    std::vector<double> times;
    for (int r = 0; r < 31; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        const std::string content = ReadStageFile("Stage4.dat");
        benchmark::DoNotOptimize(SplitStageLines(content).size());
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return Median(times);
}

void RunLoad(benchmark::State& state, const std::string& stage) {
    TempDir dir;
    dir.Write("Stage4.dat", stage);
    GameSession game;
    std::vector<double> loads;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        game.form->LoadStage("Stage4");
        loads.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    if (!game.log.errors.empty()) state.SkipWithError("the stage raised an error");
    const double load = Median(loads);
    const double split = SecondsToReadAndSplit();
    state.counters["split_ms"] = split * 1e3;
    state.counters["load_ms"] = load * 1e3;
    state.counters["load_over_split"] = load / split;
}

void BM_LoadBlocks(benchmark::State& state) { RunLoad(state, ManyBlocks(static_cast<int>(state.range(0)))); }
void BM_LoadLongBlock(benchmark::State& state) {
    RunLoad(state, OneLongBlock(static_cast<int>(state.range(0)), true));
}
void BM_LoadLongStoredBlock(benchmark::State& state) {
    RunLoad(state, OneLongBlock(static_cast<int>(state.range(0)), false));
}

// CPU seconds of this thread: the machine that runs the benchmarks may be busy with other work,
// which stretches the wall-clock times of both sides unevenly.
double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The stage checker against the plain load that the window's show does (a new form, shown):
// the checker loads the same way, then looks once at every line that runs later.
void BM_CheckBlocks(benchmark::State& state) {
    TempDir dir;
    dir.Write("Stage4.dat", ManyBlocks(static_cast<int>(state.range(0))));
    std::vector<double> checks;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        const std::vector<Finding> findings = CheckStage();
        checks.push_back(ThreadSeconds() - t0);
        if (!findings.empty()) state.SkipWithError("the stage has findings");
    }
    std::vector<double> loads;
    for (int r = 0; r < 31; ++r) {
        const double t0 = ThreadSeconds();
        {
            GameSession game;
            game.form->FormShow();
        }
        loads.push_back(ThreadSeconds() - t0);
    }
    const double check = Median(checks);
    const double load = Median(loads);
    state.counters["check_cpu_ms"] = check * 1e3;
    state.counters["load_cpu_ms"] = load * 1e3;
    state.counters["check_over_load"] = check / load;
}

// The longest run a stage could reasonably make: the Start block calls a 2,000-line block 25,000
// times, 50 million lines in one run; and a runaway run (blocks that each call the next four
// times) until the work bound ends it. Both with the game's own bound.
void BM_LongestLegitimateRun(benchmark::State& state) {
    std::string s = "/Chr Player\nPos,1,1\n/Evt Big\n";
    for (int i = 0; i < 2000; ++i) s += "Radius," + std::to_string(i % 7) + "\n";
    s += "/Start\n";
    for (int i = 0; i < 25000; ++i) s += "Player.Big\n";
    TempDir dir;
    dir.Write("Stage4.dat", s);
    for (auto _ : state) {
        GameSession game;
        game.Show();
        if (!game.log.errors.empty()) state.SkipWithError("the run ended with an error box");
    }
    state.counters["lines"] = 50e6;
}

void BM_RunawayRunUntilTheBound(benchmark::State& state) {
    std::string s = "/Chr Player\nPos,1,1\n";
    for (int i = 0; i < 20; ++i) {
        const std::string next = "B" + std::to_string(i + 1);
        s += "/Evt B" + std::to_string(i) + "\n" + next + "\n" + next + "\n" + next + "\n" + next + "\n";
    }
    s += "/Evt B20\nRadius,1\n/Start\nPlayer.B0\n";
    TempDir dir;
    dir.Write("Stage4.dat", s);
    for (auto _ : state) {
        GameSession game;
        game.Show();
        if (game.log.errors.size() != 1) state.SkipWithError("the run did not end with one error box");
    }
    state.counters["bound"] = static_cast<double>(kMaxCallWork);
}

}  // namespace

BENCHMARK(BM_LongestLegitimateRun)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_RunawayRunUntilTheBound)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_CheckBlocks)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBlocks)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLongBlock)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLongStoredBlock)->Arg(100000)->Unit(benchmark::kMillisecond);
int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
