// A steady tick allocates nothing: the draw list, the layers and the coverage mask keep their
// memory, hidden characters are skipped without a look, and a handler's lines are not cut again
// on every run. This binary replaces operator new with one that counts, and ticks stages
// without handlers and with handlers that run on every tick, in every way of drawing on every
// instruction set.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "play/FrameComposer.h"
#include "shell/platform/Pixels.h"
#include "tests/TestStage.h"

namespace {

std::atomic<long> gNews{0};

void* Allocate(std::size_t n) {
    gNews.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n != 0 ? n : 1);
}

void* AllocateAligned(std::size_t n, std::align_val_t a) {
    gNews.fetch_add(1, std::memory_order_relaxed);
    const auto align = static_cast<std::size_t>(a);
    return std::aligned_alloc(align, (n + align - 1) / align * align);
}

}  // namespace

void* operator new(std::size_t n) {
    if (void* p = Allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = Allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) {
    if (void* p = AllocateAligned(n, a)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) {
    if (void* p = AllocateAligned(n, a)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

constexpr int kW = 320;
constexpr int kH = 200;

// A round sprite in four frames, a background with holes, a map red on the left and blue on
// the right (the player walks behind the scenery there).
void WriteArt(const TempDir& dir) {
    std::vector<TColor> sheet(64 * 4 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64 * 4; ++x) {
            const int cx = x % 64 - 32, cy = y - 16;
            sheet[static_cast<std::size_t>(y) * 256 + x] = cx * cx + 4 * cy * cy < 900 ? 0x3050C0u + static_cast<TColor>(x / 64) : clYellow;
        }
    dir.WriteBmp("spr.bmp", 256, 32, sheet);
    std::vector<TColor> bg(static_cast<std::size_t>(kW) * kH), map(bg.size());
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            bg[static_cast<std::size_t>(y) * kW + x] = (x / 20 + y / 20) % 3 == 0 ? clYellow : 0x206020u;
            map[static_cast<std::size_t>(y) * kW + x] = x < kW / 2 ? clRed : clBlue;
        }
    dir.WriteBmp("bg.bmp", kW, kH, bg);
    dir.WriteBmp("map.bmp", kW, kH, map);
}

std::string Sprites(int count, const std::string& each) {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += "/Chr C" + std::to_string(i) + "\nImage,spr.bmp,64,32\nPos," + std::to_string((i * 37) % (kW + 40) - 20) + "," +
             std::to_string((i * 23) % (kH + 20) - 10) + "\nMotion,0,1,2,3\nType,Stop\n" + each;
    return s;
}

// Ticks in every way of drawing on every path; after a few ticks to warm up, counts the
// allocations of the ticks that follow.
void ExpectSteadyTicksAllocateNothing(TestGame& game) {
    TfmMain& f = game.F();
    const PixelPath chosen = CurrentPixelPath();
    for (PixelPath path : AvailablePixelPaths())
        for (FrameOrder order : {FrameOrder::BackToFront, FrameOrder::FrontToBack, FrameOrder::Auto}) {
            SCOPED_TRACE(std::string(PixelPathName(path)) + ", order " + std::to_string(static_cast<int>(order)));
            UsePixelPath(path);
            f.ComposeOrder = order;
            const auto walk = [&](int tick) {
                // Back and forth across the line between red and blue.
                f.FKeyRight = (tick / 10) % 2 == 0;
                f.FKeyLeft = !f.FKeyRight;
                return game.Tick();
            };
            for (int t = 0; t < 20; ++t) ASSERT_TRUE(walk(t));
            const long before = gNews.load();
            for (int t = 20; t < 60; ++t) ASSERT_TRUE(walk(t));
            EXPECT_EQ(gNews.load() - before, 0);
        }
    UsePixelPath(chosen);
    EXPECT_TRUE(game.errors.empty());
}

TEST(SteadyTick, AStageWithoutHandlersAllocatesNothing) {
    TempDir dir;
    WriteArt(dir);
    // Sprites, and many hidden blocks among them.
    std::string stage = "/Player\nImage,spr.bmp,64,32\nPos,150,100\nLength,4\nMotion,0,1,2,3\n" + Sprites(200, "");
    for (int i = 0; i < 500; ++i) stage += "/Evt E" + std::to_string(i) + "\nPos,1,1\n";
    stage += Sprites(100, "Hide\n") + "/Start\nBack,bg.bmp\nData,map.bmp\n";
    dir.WriteStage(stage);
    TestGame game;
    ASSERT_TRUE(game.Show());
    ExpectSteadyTicksAllocateNothing(game);
}

TEST(SteadyTick, HandlersThatRunOnEveryTickAllocateNothingOfTheirOwn) {
    TempDir dir;
    WriteArt(dir);
    // Every character's OnEnd runs on every tick (a table of one frame, C set back to 0): lines
    // with the "=" and "." rules, quotes, a block call, a new table, and a character shown and
    // hidden again. OnOut runs on every tick as well.
    const std::string each =
        "Motion,0\n"
        "OnEnd,\"C 0\",\"Dr=1\",\"Player.Radius 5\",\"Mark\",\"Motion 0\",\"Twin.Pos 5,5\",\"Twin.Hide\",\"\"\"quoted\"\" word\"\n"
        "In,0,0,0,0\n"
        "OnOut,\"Length 2\",\"Mark\"\n";
    const std::string stage = "/Player\nImage,spr.bmp,64,32\nPos,150,100\nLength,4\nMotion,0,1,2,3\n" + Sprites(150, each) +
                              "/Chr Twin\nImage,spr.bmp,64,32\n/Evt Mark\nRadius,4\nType=Stop\n"
                              "/Start\nBack,bg.bmp\nData,map.bmp\n";
    dir.WriteStage(stage);
    TestGame game;
    ASSERT_TRUE(game.Show());
    ASSERT_TRUE(game.errors.empty()) << game.errors.front();
    ExpectSteadyTicksAllocateNothing(game);
    // The handlers did run.
    EXPECT_EQ(game.Chara(2).Dr, 1);
    EXPECT_EQ(game.Chara(2).Length, 2);
    EXPECT_EQ(game.Chara(2).Radius, 4);
    EXPECT_EQ(game.Player().Radius, 5);
}

}  // namespace
