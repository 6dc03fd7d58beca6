// Stepping back after an hour of the demo stage: 28,800 periods in which the player's arrows and
// Shift are pressed and released every few ticks, then one step back after another. Reports the
// time of a step (mean and the slowest of the run), and the memory the history holds: its own
// count of bytes, and what the process's resident memory grew by while the hour was played.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench/BenchStage.h"
#include "shell/platform/Keys.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kHour = 28'800;

// The process's resident memory, in bytes.
double ResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == "VmRSS:") {
            double kb = 0;
            status >> kb;
            return kb * 1024;
        }
    return 0;
}

// The demo after an hour of play, with its history.
struct HourOfDemo {
    HourOfDemo() {
        const fs::path before = fs::current_path();
        fs::current_path(fs::path(QUENWICK_SOURCE_DIR) / "examples" / "stage4");
        game.Show();
        const double rss = ResidentBytes();
        game.KeepHistory();
        // Every 2 to 6 ticks an arrow or Shift goes down, or up if it was down.
        std::mt19937 gen(1);
        const std::uint16_t keys[] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_SHIFT};
        bool down[5] = {};
        std::int64_t next = 0;
        for (std::int64_t t = 1; t <= kHour; ++t) {
            game.Period();
            if (t < next) continue;
            next = t + std::uniform_int_distribution<int>(2, 6)(gen);
            const int k = std::uniform_int_distribution<int>(0, 4)(gen);
            const bool shift = k == 4 ? !down[4] : down[4];
            if (down[k]) game.KeyUp(keys[k], shift);
            else game.KeyDown(keys[k], shift);
            down[k] = !down[k];
        }
        grown = ResidentBytes() - rss;
        fs::current_path(before);
    }
    GameSession game;
    double grown = 0;
};

void BM_StepBackAfterAnHour(benchmark::State& state) {
    static HourOfDemo hour;
    GameSession& game = hour.game;
    if (!game.log.errors.empty()) return state.SkipWithError("the demo raised an error");
    double slowest = 0, total = 0;
    for (auto _ : state) {
        // Back to the newest tick now and then: each step starts within the hour's last stretch.
        if (game.TickInView() < kHour - 4000) {
            state.PauseTiming();
            while (game.TickInView() < kHour) game.Period();
            state.ResumeTiming();
        }
        const auto t0 = std::chrono::steady_clock::now();
        game.StepBack(1);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        slowest = std::max(slowest, s);
        total += s;
    }
    state.counters["step_ms"] = total / static_cast<double>(state.iterations()) * 1e3;
    state.counters["slowest_step_ms"] = slowest * 1e3;
    state.counters["history_MB"] = static_cast<double>(game.history()->Bytes()) / (1 << 20);
    state.counters["rss_grown_MB"] = hour.grown / (1 << 20);
}

}  // namespace

BENCHMARK(BM_StepBackAfterAnHour)
    ->Repetitions(5)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
