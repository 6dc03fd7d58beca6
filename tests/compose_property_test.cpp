// Whole frames of the game against a plain reference composer on random scenes: white, the player
// behind the scenery when it stands on blue, the background, the visible characters in list
// order, the player in front otherwise, each sprite cell copied pixel by pixel from its sheet.
// Every way of drawing (back to front, front to back, the per-frame choice) on every instruction
// set this processor runs must give exactly that picture.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "play/FrameComposer.h"
#include "shell/platform/Pixels.h"
#include "tests/RandomStage.h"
#include "tests/TestStage.h"

namespace {

using namespace randomstage;
using TChara = TfmMain::TChara;

// Places, animates and shows or hides every character at random; the player stands on the map
// mostly, on red, blue or another colour, and sometimes off it.
void Arrange(TfmMain& f, Random& r, const Scene& s) {
    for (std::size_t i = 1; i < f.FCharas.size(); ++i) {
        TChara& c = *f.FCharas[i];
        c.Visible = r.Chance(0.75);  // the player is drawn whatever it holds
        // Most sprites at least partly on the map, some far off it.
        const int reach = std::max(c.CellWidth, c.CellHeight) + 5;
        const bool near = r.Chance(0.8);
        c.X = near ? r.Int(0, s.w) : r.Int(-reach, s.w + reach);
        c.Y = near ? r.Int(0, s.h) : r.Int(-reach, s.h + reach);
        if (i == 1 && r.Chance(0.8)) {
            c.X = r.Int(0, s.w - 1);
            c.Y = r.Int(0, s.h - 1);
        }
        c.HotX = r.Int(-1, 1);
        c.HotY = r.Int(-1, 1);
        c.Motion.clear();
        for (int k = r.Int(0, 3); k > 0; --k) c.Motion.push_back(r.Int(-1, 4));
        c.C = r.Int(-1, 3);
        c.Dr = r.Int(-2, 3);
    }
}

// Copies the cell that c shows from its sheet, pixel by pixel: cells are cut column by column,
// as many rows of them as the sheet's height begins, each at full size.
void ReferenceCell(TBitmap& frame, const Scene& s, std::size_t chara, const TChara& c) {
    const int k = s.sheetOf[chara - 1];
    if (k < 0) return;
    const Sheet& sh = s.sheets[static_cast<std::size_t>(k)];
    const std::int64_t drCount = sh.h / sh.cellH;
    if (drCount == 0) return;
    const std::int64_t index = std::int64_t{c.CurrentFrame()} * drCount + c.Dr % drCount;
    const std::int64_t rowsCut = (sh.h + sh.cellH - 1) / sh.cellH;
    const std::int64_t colsCut = (sh.w + sh.cellW - 1) / sh.cellW;
    if (index < 0 || index >= rowsCut * colsCut) return;
    const int sx = static_cast<int>(index / rowsCut) * sh.cellW;
    const int sy = static_cast<int>(index % rowsCut) * sh.cellH;
    for (int y = 0; y < sh.cellH; ++y)
        for (int x = 0; x < sh.cellW; ++x) {
            if (sx + x >= sh.w || sy + y >= sh.h) continue;
            const TColor p = sh.At(sx + x, sy + y);
            if (p != clYellow) frame.SetPixel(c.DrawLeft() + x, c.DrawTop() + y, p);
        }
}

TBitmap ReferenceFrame(const TfmMain& f, const Scene& s) {
    TBitmap frame(s.w, s.h);
    const TChara& p = *f.FPlayer;
    const bool behind = f.FDataMap->Pixel(p.X, p.Y) == clBlue;
    if (behind) ReferenceCell(frame, s, 1, p);
    if (s.background)
        for (int y = 0; y < s.background->h; ++y)
            for (int x = 0; x < s.background->w; ++x)
                if (s.background->At(x, y) != clYellow) frame.SetPixel(x, y, s.background->At(x, y));
    for (std::size_t i = 2; i < f.FCharas.size(); ++i)
        if (f.FCharas[i]->Visible) ReferenceCell(frame, s, i, *f.FCharas[i]);
    if (!behind) ReferenceCell(frame, s, 1, p);
    return frame;
}

// Says where two frames differ, or nothing.
std::string Difference(const TBitmap& got, const TBitmap& want) {
    if (got.Width() != want.Width() || got.Height() != want.Height())
        return "size " + std::to_string(got.Width()) + "x" + std::to_string(got.Height());
    int n = 0;
    std::ostringstream first;
    for (int y = 0; y < want.Height(); ++y)
        for (int x = 0; x < want.Width(); ++x)
            if (got.Pixel(x, y) != want.Pixel(x, y) && n++ == 0)
                first << std::hex << " first at " << std::dec << x << "," << y << std::hex << ": 0x" << got.Pixel(x, y)
                      << " instead of 0x" << want.Pixel(x, y);
    return n == 0 ? "" : std::to_string(n) + " pixels" + first.str();
}

// Restores the instruction set chosen at start-up, however a test ends.
struct PathGuard {
    PixelPath chosen = CurrentPixelPath();
    ~PathGuard() { UsePixelPath(chosen); }
};

TEST(ComposeProperty, EveryWayOfDrawingGivesTheReferenceFrame) {
    PathGuard guard;
    const FrameOrder orders[] = {FrameOrder::BackToFront, FrameOrder::FrontToBack, FrameOrder::Auto};
    int frontToBack = 0, backToFront = 0;
    for (unsigned seed = 1; seed <= 400; ++seed) {
        Random r(seed);
        TempDir dir;
        Scene s;
        const std::string stage = WriteScene(dir, r, s);
        TestGame game;
        ASSERT_TRUE(game.Show()) << stage;
        ASSERT_TRUE(game.errors.empty()) << game.errors.front();
        TfmMain& f = game.F();
        Arrange(f, r, s);
        for (PixelPath path : AvailablePixelPaths())
            for (FrameOrder order : orders) {
                UsePixelPath(path);
                f.ComposeOrder = order;
                ASSERT_TRUE(game.Tick());
                ASSERT_NE(f.ShownPicture(), nullptr);
                if (order == FrameOrder::Auto) (f.LastFrameOrder() == FrameOrder::FrontToBack ? frontToBack : backToFront) += 1;
                const std::string diff = Difference(*f.ShownPicture(), ReferenceFrame(f, s));
                ASSERT_EQ(diff, "") << "seed " << seed << ", " << PixelPathName(path) << ", order "
                                    << static_cast<int>(order) << "\n" << stage;
            }
    }
    // The per-frame choice took both ways on these scenes.
    EXPECT_GT(frontToBack, 0);
    EXPECT_GT(backToFront, 0);
}

}  // namespace
