// One tick of a busy stage, composition included, against the memory limit of that frame: one
// memset of the frame, one memcpy of two frames and of the visible sprite pixels, cache-warm and
// timed rep by rep with the tick.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchStage.h"
#include "shell/headless/Session.h"
#include "chara/Chara.h"
#include "tests/BmpWriter.h"

namespace {

constexpr int kW = 640;
constexpr int kH = 480;
constexpr int kCell = 64;
constexpr int kCharas = 500;

// A background with a sky band and round holes: about 40 % yellow.
std::string Background() {
    std::vector<TColor> px(static_cast<std::size_t>(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool sky = y < 150;
            const int cx = x % 80 - 40, cy = y % 80 - 40;
            const bool hole = !sky && cx * cx + cy * cy < 24 * 24;
            px[static_cast<std::size_t>(y) * kW + x] = (sky || hole) ? clYellow : (0x206020u + (x & 31));
        }
    return MakeBmp24(kW, kH, px);
}

// Four frames of a round sprite: about 40 % of each cell yellow.
std::string Sheet() {
    const int w = kCell * 4;
    std::vector<TColor> px(static_cast<std::size_t>(w) * kCell);
    for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < w; ++x) {
            const int cx = x % kCell - 32, cy = y - 32;
            px[static_cast<std::size_t>(y) * w + x] = cx * cx + cy * cy < 28 * 28 ? 0x3050C0u + (x / kCell) * 0x10 : clYellow;
        }
    return MakeBmp24(w, kCell, px);
}

std::string Stage() {
    std::string s = "/Chr Player\nImage,hero.bmp,64,64\nPos,320,240\nMotion,0,1,2,3\nRadius,10\n";
    for (int i = 0; i < kCharas; ++i) {
        // Spread over the map and a little beyond its edges.
        const int x = (i * 97) % (kW + 64) - 32;
        const int y = (i * 53) % (kH + 64) - 32;
        s += "/Chr C" + std::to_string(i) + "\nImage,spr.bmp,64,64\nPos," + std::to_string(x) + "," +
             std::to_string(y) + "\nMotion,0,1,2,3\n";
    }
    s += "/Start\nBack,bg.bmp\nData,map.bmp\n";
    return s;
}

std::int64_t VisibleSpritePixels(const TfmMain& f) {
    std::int64_t n = 0;
    for (std::size_t i = 1; i < f.FCharas.size(); ++i) {
        const auto& c = *f.FCharas[i];
        const int l = std::max(0, c.DrawLeft()), t = std::max(0, c.DrawTop());
        const int r = std::min(kW, c.DrawLeft() + kCell), b = std::min(kH, c.DrawTop() + kCell);
        if (r > l && b > t) n += std::int64_t{r - l} * (b - t);
    }
    return n;
}

// The memory limit of one frame, cache-warm: a memset of one frame, a memcpy of two frames, and
// a memcpy of the visible sprite pixels, each between frame-sized buffers.
class FrameLimit {
public:
    FrameLimit(std::size_t framePixels, std::int64_t spritePixels)
        : FFrame(framePixels), FFrom(framePixels), FTo(framePixels), FSpritePixels(spritePixels) {}
    void Run() {
        const std::size_t bytes = FFrame.size() * sizeof(std::uint32_t);
        std::memset(FFrame.data(), 0xFF, bytes);
        std::memcpy(FTo.data(), FFrom.data(), bytes);
        std::memcpy(FFrame.data(), FTo.data(), bytes);
        for (std::int64_t left = FSpritePixels; left > 0; left -= static_cast<std::int64_t>(FFrame.size())) {
            const auto n = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(FFrame.size())));
            std::memcpy(FTo.data(), FFrom.data(), n * sizeof(std::uint32_t));
        }
        benchmark::DoNotOptimize(FFrame.data());
        benchmark::DoNotOptimize(FTo.data());
    }

private:
    std::vector<std::uint32_t> FFrame, FFrom, FTo;
    std::int64_t FSpritePixels;
};

void BM_Tick(benchmark::State& state) {
    TempDir dir;
    dir.Write("bg.bmp", Background());
    dir.Write("spr.bmp", Sheet());
    dir.Write("hero.bmp", Sheet());
    dir.Write("map.bmp", MakeBmp24(kW, kH, std::vector<TColor>(static_cast<std::size_t>(kW) * kH, clRed)));
    dir.Write("Stage4.dat", Stage());
    GameSession game;
    TfmMain& f = *game.form;
    f.FormShow();
    if (!game.log.errors.empty()) {
        state.SkipWithError("the stage raised an error");
        return;
    }
    const std::int64_t spritePixels = VisibleSpritePixels(f);
    FrameLimit limit(static_cast<std::size_t>(kW) * kH, spritePixels);
    // The tick and the limit, rep by rep, so that both see the same state of the machine.
    std::int64_t ticks = 0;
    double tickSeconds = 0;
    double limitSeconds = 0;
    for (auto _ : state) {
        // The player walks back and forth.
        f.FKeyRight = (ticks / 20) % 2 == 0;
        f.FKeyLeft = !f.FKeyRight;
        const auto t0 = std::chrono::steady_clock::now();
        f.TimerTimer();
        const auto t1 = std::chrono::steady_clock::now();
        limit.Run();
        const auto t2 = std::chrono::steady_clock::now();
        tickSeconds += std::chrono::duration<double>(t1 - t0).count();
        limitSeconds += std::chrono::duration<double>(t2 - t1).count();
        ++ticks;
    }
    state.counters["tick_us"] = tickSeconds / static_cast<double>(ticks) * 1e6;
    state.counters["limit_us"] = limitSeconds / static_cast<double>(ticks) * 1e6;
    state.counters["tick_over_limit"] = tickSeconds / limitSeconds;
    state.counters["sprite_px"] = static_cast<double>(spritePixels);
}

}  // namespace

BENCHMARK(BM_Tick)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
