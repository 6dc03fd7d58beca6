// One tick of a busy stage, composition included (640 x 480, a keyed background, N keyed 64 x 64
// sprites that animate), measured four ways, each timed round-robin in one process so that every
// contender sees the same state of the machine:
//   BM_Peers       the tick against the same frame composed with SDL2 (colour-keyed RLE surfaces,
//                  one per sprite cell) and with Qt's QPainter on a QImage (keyed pixels made
//                  transparent), each checked pixel for pixel against the game's frame;
//   BM_Limit       the tick against the memory limit of its frame: a memset of one frame, a memcpy
//                  of two frames and of the visible sprite pixels, cache-warm;
//   BM_Hidden      the tick of 500 sprites with 100,000 hidden blocks against the same without;
//   BM_Ways        the tick with each way of drawing and each instruction set the processor runs;
//   BM_History     a period through the host session that keeps the history (saved states, the
//                  key events) against one that keeps none, the player's keys as events.
// Every benchmark repeats and reports the min and max over the repetitions of each ratio.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#ifdef QW_BENCH_SDL2
#include <SDL.h>
#endif

#include "bench/BenchStage.h"
#include "chara/Chara.h"
#include "game/SavedState.h"
#include "shell/host/Session.h"
#include "shell/platform/Keys.h"
#include "shell/platform/Pixels.h"
#include "tests/BmpWriter.h"

namespace {

constexpr int kW = 640;
constexpr int kH = 480;
constexpr int kCell = 64;
constexpr int kFrames = 4;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// A background with a sky band and round holes: about 40 % yellow.
std::vector<TColor> BackgroundPixels() {
    std::vector<TColor> px(static_cast<std::size_t>(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool sky = y < 150;
            const int cx = x % 80 - 40, cy = y % 80 - 40;
            const bool hole = !sky && cx * cx + cy * cy < 24 * 24;
            px[static_cast<std::size_t>(y) * kW + x] = (sky || hole) ? clYellow : (0x206020u + (x & 31));
        }
    return px;
}

// Four frames of a round sprite: about 40 % of each cell yellow.
std::vector<TColor> SheetPixels(TColor base) {
    const int w = kCell * kFrames;
    std::vector<TColor> px(static_cast<std::size_t>(w) * kCell);
    for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < w; ++x) {
            const int cx = x % kCell - 32, cy = y - 32;
            px[static_cast<std::size_t>(y) * w + x] = cx * cx + cy * cy < 28 * 28 ? base + (x / kCell) * 0x10 : clYellow;
        }
    return px;
}

std::string Stage(int sprites, int hiddenBlocks) {
    std::string s = "/Chr Player\nImage,hero.bmp,64,64\nPos,320,240\nMotion,0,1,2,3\nRadius,10\n";
    s.reserve(static_cast<std::size_t>(sprites) * 64 + static_cast<std::size_t>(hiddenBlocks) * 24);
    for (int i = 0; i < sprites; ++i) {
        // Spread over the map and a little beyond its edges.
        const int x = (i * 97) % (kW + 64) - 32;
        const int y = (i * 53) % (kH + 64) - 32;
        s += "/Chr C" + std::to_string(i) + "\nImage,spr.bmp,64,64\nPos," + std::to_string(x) + "," +
             std::to_string(y) + "\nMotion,0,1,2,3\nC," + std::to_string(i % kFrames) + "\n";
    }
    // Blocks that are only ever called: never visible.
    for (int i = 0; i < hiddenBlocks; ++i) s += "/Evt E" + std::to_string(i) + "\nPos,1,1\n";
    s += "/Start\nBack,bg.bmp\nData,map.bmp\n";
    return s;
}

// A stage folder and a game playing it, the player walking back and forth.
class Scene {
public:
    Scene(int sprites, int hiddenBlocks = 0) {
        FDir.WriteBmp("bg.bmp", kW, kH, BackgroundPixels());
        FDir.WriteBmp("spr.bmp", kCell * kFrames, kCell, SheetPixels(0x3050C0));
        FDir.WriteBmp("hero.bmp", kCell * kFrames, kCell, SheetPixels(0xC05030));
        FDir.WriteBmp("map.bmp", kW, kH, std::vector<TColor>(static_cast<std::size_t>(kW) * kH, clRed));
        FDir.Write("Stage4.dat", Stage(sprites, hiddenBlocks));
        FGame.form->FormShow();
    }
    bool Ok() const { return FGame.log.errors.empty() && FGame.form->FBuffer->Width() == kW; }
    GameSession& Session() { return FGame; }

    // A period as a host runs it, through the session: the player walks back and forth, its
    // arrows pressed and released as key events.
    void Period() {
        if (FTicks % 20 == 0) {
            const bool right = (FTicks / 20) % 2 == 0;
            FGame.KeyUp(right ? VK_LEFT : VK_RIGHT);
            FGame.KeyDown(right ? VK_RIGHT : VK_LEFT);
        }
        FGame.Period();
        ++FTicks;
    }
    TfmMain& F() { return *FGame.form; }
    const TempDir& Dir() const { return FDir; }

    void Tick() {
        TfmMain& f = F();
        f.FKeyRight = (FTicks / 20) % 2 == 0;
        f.FKeyLeft = !f.FKeyRight;
        f.TimerTimer();
        ++FTicks;
    }

private:
    TempDir FDir;  // before the game: the game plays in it
    GameSession FGame;
    std::int64_t FTicks = 0;
};

// What the last frame shows, as the peers draw it: the player behind or not, and the sprites in
// the order of the draw list.
struct FrameScene {
    std::vector<PlacedImage> sprites;  // over the background, in order
    std::optional<PlacedImage> behind;
};

FrameScene SceneOf(const TfmMain& f) {
    FrameScene s;
    const bool behind = f.FDataMap->Pixel(f.FPlayer->X, f.FPlayer->Y) == clBlue;
    for (std::size_t i = 2; i < f.FCharas.size(); ++i)
        if (f.FCharas[i]->Visible)
            if (auto p = f.FCharas[i]->Sprite()) s.sprites.push_back(*p);
    if (auto p = f.FPlayer->Sprite()) {
        if (behind) s.behind = p;
        else s.sprites.push_back(*p);
    }
    return s;
}

TBitmap Decode(const TempDir& dir, const std::string& file) {
    TBitmap b;
    b.LoadFromFile(dir.Name(file));
    return b;
}

// Counts the pixels where a peer's frame differs from the game's.
std::int64_t Differences(const TBitmap& ours, const std::function<TColor(int x, int y)>& theirs) {
    std::int64_t n = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) n += ours.Pixel(x, y) != theirs(x, y);
    return n;
}

// The peers refer to the game's image lists only to know which cell a sprite shows.
struct Sheets {
    const TImageList* sprite;  // spr.bmp's list; any other is the player's
};

Sheets SheetsOf(const TfmMain& f) {
    Sheets s{nullptr};
    for (const auto& sheet : f.FImageLists)
        if (sheet->file == "spr.bmp") s.sprite = &sheet->list;
    return s;
}

#ifdef QW_BENCH_SDL2
// SDL2: one colour-keyed, RLE-accelerated surface per sprite cell and one for the background,
// blitted onto a surface of the frame's size filled with white.
class SdlPeer {
public:
    SdlPeer(const TempDir& dir, const TfmMain& f) : FSheets(SheetsOf(f)) {
        FFrame = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_XBGR8888);
        FBackground = Keyed(Decode(dir, "bg.bmp"), kW, kH, 0);
        const TBitmap spr = Decode(dir, "spr.bmp");
        const TBitmap hero = Decode(dir, "hero.bmp");
        for (int k = 0; k < kFrames; ++k) {
            FSprite.push_back(Keyed(spr, kCell, kCell, k));
            FHero.push_back(Keyed(hero, kCell, kCell, k));
        }
        FWhite = SDL_MapRGB(FFrame->format, 255, 255, 255);
    }
    ~SdlPeer() {
        for (SDL_Surface* s : FSprite) SDL_FreeSurface(s);
        for (SDL_Surface* s : FHero) SDL_FreeSurface(s);
        SDL_FreeSurface(FBackground);
        SDL_FreeSurface(FFrame);
    }
    bool Ok() const { return FFrame != nullptr && FBackground != nullptr; }

    void Compose(const FrameScene& scene) {
        SDL_FillRect(FFrame, nullptr, FWhite);
        if (scene.behind) Blit(*scene.behind);
        SDL_Rect at{0, 0, kW, kH};
        SDL_BlitSurface(FBackground, nullptr, FFrame, &at);
        for (const PlacedImage& p : scene.sprites) Blit(p);
    }
    TColor Pixel(int x, int y) const {
        const auto* row = static_cast<const std::uint8_t*>(FFrame->pixels) + static_cast<std::ptrdiff_t>(y) * FFrame->pitch;
        std::uint32_t v;
        std::memcpy(&v, row + x * 4, 4);
        return v & 0xFFFFFFu;  // bytes R, G, B, unused: the game's order
    }

private:
    // A surface of the cell-sized part of picture at column k, yellow as its colour key.
    static SDL_Surface* Keyed(const TBitmap& picture, int w, int h, int k) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_XBGR8888);
        if (s == nullptr) return nullptr;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const TColor c = picture.Pixel(k * w + x, y);
                const std::uint32_t v = c & 0xFFFFFFu;
                std::memcpy(static_cast<std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch + x * 4, &v, 4);
            }
        SDL_SetColorKey(s, SDL_TRUE, SDL_MapRGB(s->format, 255, 255, 0));
        SDL_SetSurfaceRLE(s, 1);
        return s;
    }
    void Blit(const PlacedImage& p) {
        SDL_Surface* cell = (p.list == FSheets.sprite ? FSprite : FHero)[static_cast<std::size_t>(p.index)];
        SDL_Rect at{p.x, p.y, kCell, kCell};
        SDL_BlitSurface(cell, nullptr, FFrame, &at);
    }

    Sheets FSheets;
    SDL_Surface* FFrame = nullptr;
    SDL_Surface* FBackground = nullptr;
    std::vector<SDL_Surface*> FSprite;
    std::vector<SDL_Surface*> FHero;
    std::uint32_t FWhite = 0;
};
#endif

// Qt: premultiplied images whose keyed pixels are transparent, painted over white with QPainter.
class QtPeer {
public:
    QtPeer(const TempDir& dir, const TfmMain& f) : FSheets(SheetsOf(f)), FFrame(kW, kH, QImage::Format_RGB32) {
        FBackground = Keyed(Decode(dir, "bg.bmp"), kW, kH, 0);
        const TBitmap spr = Decode(dir, "spr.bmp");
        const TBitmap hero = Decode(dir, "hero.bmp");
        for (int k = 0; k < kFrames; ++k) {
            FSprite.push_back(Keyed(spr, kCell, kCell, k));
            FHero.push_back(Keyed(hero, kCell, kCell, k));
        }
    }
    void Compose(const FrameScene& scene) {
        QPainter painter(&FFrame);
        painter.fillRect(FFrame.rect(), Qt::white);
        if (scene.behind) Draw(painter, *scene.behind);
        painter.drawImage(0, 0, FBackground);
        for (const PlacedImage& p : scene.sprites) Draw(painter, p);
    }
    TColor Pixel(int x, int y) const {
        const QRgb c = FFrame.pixel(x, y);
        return static_cast<TColor>(qRed(c)) | static_cast<TColor>(qGreen(c)) << 8 | static_cast<TColor>(qBlue(c)) << 16;
    }

private:
    static QImage Keyed(const TBitmap& picture, int w, int h, int k) {
        QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const TColor c = picture.Pixel(k * w + x, y);
                img.setPixel(x, y, c == clYellow ? 0u : qRgb(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                                                             static_cast<int>((c >> 16) & 0xFF)));
            }
        return img;
    }
    void Draw(QPainter& painter, const PlacedImage& p) {
        const QImage& cell = (p.list == FSheets.sprite ? FSprite : FHero)[static_cast<std::size_t>(p.index)];
        painter.drawImage(p.x, p.y, cell);
    }

    Sheets FSheets;
    QImage FFrame;
    QImage FBackground;
    std::vector<QImage> FSprite;
    std::vector<QImage> FHero;
};

// Min and max over the repetitions of every counter.
template <class B>
B* MinMax(B* b, int repetitions) {
    return b->Repetitions(repetitions)
        ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMicrosecond);
}

void BM_Peers(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    if (!scene.Ok()) return state.SkipWithError("the stage did not load");
    TfmMain& f = scene.F();
    QtPeer qt(scene.Dir(), f);
#ifdef QW_BENCH_SDL2
    SdlPeer sdl(scene.Dir(), f);
    if (!sdl.Ok()) return state.SkipWithError(SDL_GetError());
#endif
    double ours = 0, sdlSeconds = 0, qtSeconds = 0;
    std::int64_t rounds = 0;
    FrameScene frame;
    const auto check = [&]() -> bool {
        const TBitmap& shown = *f.ShownPicture();
#ifdef QW_BENCH_SDL2
        if (const auto n = Differences(shown, [&](int x, int y) { return sdl.Pixel(x, y); }); n != 0) {
            state.SkipWithError(("SDL2's frame differs in " + std::to_string(n) + " pixels").c_str());
            return false;
        }
#endif
        if (const auto n = Differences(shown, [&](int x, int y) { return qt.Pixel(x, y); }); n != 0) {
            state.SkipWithError(("Qt's frame differs in " + std::to_string(n) + " pixels").c_str());
            return false;
        }
        return true;
    };
    for (auto _ : state) {
        const auto t0 = Clock::now();
        scene.Tick();
        const auto t1 = Clock::now();
        frame = SceneOf(f);  // what the peers are given: the positions and cells this tick left
        const auto t2 = Clock::now();
#ifdef QW_BENCH_SDL2
        sdl.Compose(frame);
#endif
        const auto t3 = Clock::now();
        qt.Compose(frame);
        const auto t4 = Clock::now();
        ours += Seconds(t0, t1);
        sdlSeconds += Seconds(t2, t3);
        qtSeconds += Seconds(t3, t4);
        // The first frames and every 64th are compared whole (out of the timed parts).
        if ((rounds < 4 || rounds % 64 == 0) && !check()) return;
        ++rounds;
    }
    const double n = static_cast<double>(rounds);
    state.counters["ours_us"] = ours / n * 1e6;
    state.counters["qt_us"] = qtSeconds / n * 1e6;
    double best = qtSeconds;
#ifdef QW_BENCH_SDL2
    state.counters["sdl_us"] = sdlSeconds / n * 1e6;
    best = std::min(best, sdlSeconds);
    state.counters["ours_over_sdl"] = ours / sdlSeconds;
#endif
    state.counters["ours_over_qt"] = ours / qtSeconds;
    state.counters["ours_over_best_peer"] = ours / best;
    state.counters["front_to_back"] = f.LastFrameOrder() == FrameOrder::FrontToBack;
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

void BM_Limit(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    if (!scene.Ok()) return state.SkipWithError("the stage did not load");
    const std::int64_t spritePixels = VisibleSpritePixels(scene.F());
    FrameLimit limit(static_cast<std::size_t>(kW) * kH, spritePixels);
    double tick = 0, floor = 0;
    std::int64_t rounds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        scene.Tick();
        const auto t1 = Clock::now();
        limit.Run();
        const auto t2 = Clock::now();
        tick += Seconds(t0, t1);
        floor += Seconds(t1, t2);
        ++rounds;
    }
    state.counters["tick_us"] = tick / static_cast<double>(rounds) * 1e6;
    state.counters["limit_us"] = floor / static_cast<double>(rounds) * 1e6;
    state.counters["tick_over_limit"] = tick / floor;
    state.counters["sprite_px"] = static_cast<double>(spritePixels);
}

void BM_Hidden(benchmark::State& state) {
    Scene plain(500);
    Scene hidden(500, 100000);
    if (!plain.Ok() || !hidden.Ok()) return state.SkipWithError("the stage did not load");
    double a = 0, b = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        plain.Tick();
        const auto t1 = Clock::now();
        hidden.Tick();
        const auto t2 = Clock::now();
        a += Seconds(t0, t1);
        b += Seconds(t1, t2);
    }
    state.counters["without_us"] = a / static_cast<double>(state.iterations()) * 1e6;
    state.counters["with_us"] = b / static_cast<double>(state.iterations()) * 1e6;
    state.counters["with_over_without"] = b / a;
}

// The tick with each way of drawing (back to front, front to back, the per-frame choice) on each
// instruction set, round-robin; the times in microseconds.
void BM_Ways(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    if (!scene.Ok()) return state.SkipWithError("the stage did not load");
    TfmMain& f = scene.F();
    struct Way {
        std::string name;
        PixelPath path;
        FrameOrder order;
        double seconds = 0;
    };
    std::vector<Way> ways;
    for (PixelPath p : AvailablePixelPaths())
        for (auto [order, name] : {std::pair{FrameOrder::BackToFront, "b2f"}, std::pair{FrameOrder::FrontToBack, "f2b"},
                                   std::pair{FrameOrder::Auto, "auto"}})
            ways.push_back({std::string(name) + "_" + PixelPathName(p) + "_us", p, order});
    const PixelPath chosen = CurrentPixelPath();
    // Between two ticks the window and the rest of the machine run: the caches start cold, as
    // they do for the peers in BM_Peers.
    std::vector<std::uint32_t> sweep(std::size_t{1} << 20);  // 4 MB, twice the second-level cache
    for (auto _ : state) {
        for (Way& w : ways) {
            UsePixelPath(w.path);
            f.ComposeOrder = w.order;
            std::fill(sweep.begin(), sweep.end(), static_cast<std::uint32_t>(state.iterations()));
            benchmark::DoNotOptimize(sweep.data());
            const auto t0 = Clock::now();
            scene.Tick();
            w.seconds += Seconds(t0, Clock::now());
        }
    }
    UsePixelPath(chosen);
    f.ComposeOrder = FrameOrder::Auto;
    for (const Way& w : ways) state.counters[w.name] = w.seconds / static_cast<double>(state.iterations()) * 1e6;
}

// What keeping the history costs a period: the same stage in two sessions, one keeping it, timed
// in turn; the difference in microseconds and the ratio.
void BM_History(benchmark::State& state) {
    Scene plain(static_cast<int>(state.range(0)));
    Scene kept(static_cast<int>(state.range(0)));
    if (!plain.Ok() || !kept.Ok()) return state.SkipWithError("the stage did not load");
    kept.Session().KeepHistory();
    double a = 0, b = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        plain.Period();
        const auto t1 = Clock::now();
        kept.Period();
        const auto t2 = Clock::now();
        a += Seconds(t0, t1);
        b += Seconds(t1, t2);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["without_us"] = a / n * 1e6;
    state.counters["with_us"] = b / n * 1e6;
    state.counters["cost_us"] = (b - a) / n * 1e6;
    state.counters["with_over_without"] = b / a;
    // The saved state by itself, which the history makes once every snapshotPeriods periods: its
    // share of a period, against the period without history.
    TfmMain& f = kept.F();
    const auto since = f.SaveState(nullptr, false);
    constexpr int kSaves = 200;
    const auto t0 = Clock::now();
    for (int i = 0; i < kSaves; ++i) benchmark::DoNotOptimize(f.SaveState(since.get(), true));
    const double save = Seconds(t0, Clock::now()) / kSaves;
    state.counters["save_us"] = save * 1e6;
    state.counters["save_per_period_over_without"] =
        save / static_cast<double>(kept.Session().history()->snapshotPeriods) / (a / n);
    state.counters["state_kB"] = static_cast<double>(since->bytes) / 1024;
}

}  // namespace

BENCHMARK(BM_Peers)->Apply([](benchmark::internal::Benchmark* b) {
    MinMax(b->ArgName("sprites")->Arg(0)->Arg(50)->Arg(500)->Arg(5000)->MinTime(0.5), 5);
});
BENCHMARK(BM_Limit)->Apply([](benchmark::internal::Benchmark* b) {
    MinMax(b->ArgName("sprites")->Arg(0)->Arg(50)->Arg(500)->Arg(2000)->Arg(5000)->Arg(10000)->Arg(20000)->MinTime(0.5), 5);
});
BENCHMARK(BM_History)->Apply([](benchmark::internal::Benchmark* b) {
    MinMax(b->ArgName("sprites")->Arg(0)->Arg(500)->MinTime(1.0), 5);
});
BENCHMARK(BM_Hidden)->Apply([](benchmark::internal::Benchmark* b) { MinMax(b->MinTime(0.5), 5); });
BENCHMARK(BM_Ways)->Apply([](benchmark::internal::Benchmark* b) {
    MinMax(b->ArgName("sprites")->Arg(0)->Arg(50)->Arg(200)->Arg(500)->Arg(5000)->MinTime(0.5), 3);
});

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
