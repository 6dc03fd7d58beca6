// The window's 8-second clip of the demo stage (64 frames) written as a GIF, on one thread as the
// window's worker does, against the 64 ticks that made its frames; and the copy of a frame into
// the clip's ring, which the window's thread makes after every tick, against the tick itself.
// Each rep times both sides in turn, so that both see the same state of the machine.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <chrono>
#include <filesystem>
#include <vector>

#include "bench/BenchStage.h"
#include "shell/platform/Gif.h"
#include "shell/platform/Keys.h"

namespace {

namespace fs = std::filesystem;

constexpr int kClipFrames = 64;

double Seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// The demo, loaded, with the player walking and running round the garden.
struct Demo {
    Demo() {
        const fs::path before = fs::current_path();
        fs::current_path(fs::path(QUENWICK_SOURCE_DIR) / "examples" / "stage4");
        game.Show();
        fs::current_path(before);
        game.KeyDown(VK_SHIFT, true);
    }
    void Tick() {
        // A new direction every 16 ticks: left, up, right, down.
        static const std::uint16_t kWays[] = {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN};
        if (ticks % 16 == 0) {
            game.KeyUp(kWays[(ticks / 16 + 3) % 4], true);
            game.KeyDown(kWays[(ticks / 16) % 4], true);
        }
        game.Tick();
        ++ticks;
    }
    GameSession game;
    std::int64_t ticks = 0;
};

void BM_DemoClip(benchmark::State& state) {
    omp_set_num_threads(1);
    Demo demo;
    if (!demo.game.log.errors.empty()) {
        state.SkipWithError("the demo raised an error");
        return;
    }
    TempDir out(TempDir::Where::Elsewhere);
    const std::string file = (out.Path() / "clip.gif").string();
    std::vector<TBitmap> frames(kClipFrames);
    double tickSeconds = 0, clipSeconds = 0;
    std::uintmax_t bytes = 0;
    std::int64_t reps = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (TBitmap& frame : frames) {
            demo.Tick();
            frame = PictureInView(*demo.game.form);
        }
        tickSeconds += Seconds(t0);
        t0 = std::chrono::steady_clock::now();
        GifWriter writer;
        std::string error;
        bool ok = writer.Open(file, &error);
        for (const TBitmap& frame : frames) ok = ok && writer.Add(frame);
        ok = writer.Close(&error) && ok;
        clipSeconds += Seconds(t0);
        if (!ok) {
            state.SkipWithError(error.c_str());
            return;
        }
        bytes = std::max(bytes, fs::file_size(file));
        ++reps;
    }
    state.counters["clip_ms"] = clipSeconds / static_cast<double>(reps) * 1e3;
    state.counters["ticks_ms"] = tickSeconds / static_cast<double>(reps) * 1e3;
    state.counters["clip_over_ticks"] = clipSeconds / tickSeconds;
    state.counters["clip_over_8s"] = clipSeconds / static_cast<double>(reps) / 8.0;
    state.counters["max_bytes"] = static_cast<double>(bytes);
}

void BM_CaptureAfterTick(benchmark::State& state) {
    Demo demo;
    TBitmap ringSlot;
    double tickSeconds = 0, copySeconds = 0;
    std::int64_t reps = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        demo.Tick();
        tickSeconds += Seconds(t0);
        t0 = std::chrono::steady_clock::now();
        ringSlot = PictureInView(*demo.game.form);  // what the ring does with a slot it reuses
        benchmark::DoNotOptimize(ringSlot.Data().data());
        copySeconds += Seconds(t0);
        ++reps;
    }
    state.counters["tick_us"] = tickSeconds / static_cast<double>(reps) * 1e6;
    state.counters["copy_us"] = copySeconds / static_cast<double>(reps) * 1e6;
    state.counters["copy_over_tick"] = copySeconds / tickSeconds;
}

}  // namespace

BENCHMARK(BM_DemoClip)->Unit(benchmark::kMillisecond)->MinTime(5.0);
BENCHMARK(BM_CaptureAfterTick)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
