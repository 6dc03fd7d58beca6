// One tick of a busy stage, composition included, against the memory floor of that frame:
// one memset of the frame, one memcpy of two frames and of the visible sprite pixels.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchStage.h"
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
    std::int64_t ticks = 0;
    double tickSeconds = 0;
    for (auto _ : state) {
        // The player walks back and forth.
        f.FKeyRight = (ticks / 20) % 2 == 0;
        f.FKeyLeft = !f.FKeyRight;
        const auto t0 = std::chrono::steady_clock::now();
        f.TimerTimer();
        tickSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++ticks;
    }

    // The floor: the same bytes moved with memset and memcpy.
    const std::int64_t spritePixels = VisibleSpritePixels(f);
    std::vector<std::uint32_t> frame(static_cast<std::size_t>(kW) * kH), a(frame.size() * 2), b(a.size());
    std::vector<std::uint32_t> spriteSrc(static_cast<std::size_t>(spritePixels)), spriteDst(spriteSrc.size());
    const int reps = 200;
    const auto t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < reps; ++r) {
        std::memset(frame.data(), 0xFF, frame.size() * 4);
        std::memcpy(b.data(), a.data(), a.size() * 4);
        std::memcpy(spriteDst.data(), spriteSrc.data(), spriteSrc.size() * 4);
        benchmark::DoNotOptimize(frame.data());
        benchmark::DoNotOptimize(b.data());
        benchmark::DoNotOptimize(spriteDst.data());
    }
    const double limit = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / reps;
    const double tick = tickSeconds / static_cast<double>(ticks);
    state.counters["tick_us"] = tick * 1e6;
    state.counters["limit_us"] = limit * 1e6;
    state.counters["tick_over_limit"] = tick / limit;
    state.counters["sprite_px"] = static_cast<double>(spritePixels);
}

}  // namespace

BENCHMARK(BM_Tick)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
