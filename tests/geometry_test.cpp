// Animation steps, sprite placement, the drawn cell and the contact distance of a character,
// including the 32-bit wrapping of the game's arithmetic at the extremes.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "tests/TestStage.h"

namespace {

using TChara = TfmMain::TChara;

constexpr std::int32_t kMin = INT32_MIN;
constexpr std::int32_t kMax = INT32_MAX;

// 32-bit wrapping, computed independently of the game's helpers.
std::int32_t Wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

void SetMotion(TChara& c, std::initializer_list<std::int32_t> frames) {
    c.Motion.assign(frames.begin(), frames.end());
}

Script ScriptOf(std::initializer_list<std::string> lines) {
    auto s = std::make_shared<TStringList>();
    for (const auto& l : lines) s->Add(l);
    return s;
}

// A standalone record owned by a recording form; handlers run against it as their target.
struct GeometryTest : ::testing::Test {
    TestGame game;
    TChara c{game.F()};
};

// ---- CurrentFrame ----

TEST_F(GeometryTest, CurrentFrameIsTheTableEntryOnlyInsideTheTable) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> motion;
        std::int32_t c;
        std::int32_t frame;
    };
    const Case cases[] = {
        {"no table", {}, 0, 0},
        {"no table, C 3", {}, 3, 0},
        {"inside", {7, 8, 9}, 2, 9},
        {"first", {7, 8, 9}, 0, 7},
        {"C -1", {7, 8, 9}, -1, 0},
        {"C at the count", {7, 8, 9}, 3, 0},
        {"C far beyond", {7, 8, 9}, kMax, 0},
        {"C most negative", {7, 8, 9}, kMin, 0},
        {"negative frame number", {-5}, 0, -5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c.Motion.assign(k.motion.begin(), k.motion.end());
        c.C = k.c;
        EXPECT_EQ(c.CurrentFrame(), k.frame);
    }
}

// ---- NextFrame ----

// A step of NextFrame as seen from outside: C afterwards and whether OnEnd ran. The handlers
// below all end in "Hide", so a run shows as Visible turning false.
struct Step {
    std::int32_t c;
    bool ran;
};

void ExpectSteps(TChara& c, const std::vector<Step>& steps) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("call " + std::to_string(i + 1));
        c.Visible = true;
        c.NextFrame();
        EXPECT_EQ(c.C, steps[i].c);
        EXPECT_EQ(!c.Visible, steps[i].ran);
    }
}

TEST_F(GeometryTest, NextFrameLoopsOrStopsAtTheEndOfTheTable) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> motion;
        std::int32_t startC;
        std::vector<std::string> onEnd;  // empty: no handler
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"three entries loop without OnEnd", {7, 8, 9}, 0, {},
         {{1, false}, {2, false}, {0, false}, {1, false}, {2, false}, {0, false}}},
        {"a handler that changes nothing keeps C growing", {7, 8, 9}, 0, {"Hide"},
         {{1, false}, {2, false}, {3, true}, {4, true}, {5, true}}},
        {"a handler that sets C 0 is not reset again", {7, 8, 9}, 0, {"C 0", "Hide"},
         {{1, false}, {2, false}, {0, true}, {1, false}, {2, false}, {0, true}}},
        {"a handler that sets C beyond the table", {7, 8, 9}, 2, {"C 10", "Hide"},
         {{10, true}, {10, true}}},
        {"no table, no handler", {}, 0, {}, {{0, false}, {0, false}, {0, false}}},
        {"no table, handler on every call", {}, 0, {"Hide"}, {{1, true}, {2, true}, {3, true}}},
        {"negative C counts up without the handler", {4, 5, 6, 7}, -3, {"Hide"},
         {{-2, false}, {-1, false}, {0, false}, {1, false}, {2, false}, {3, false}, {4, true}}},
        {"a handler that replaces the table", {7, 8, 9}, 2, {"Motion 1,2,3,4,5", "Hide"},
         {{3, true}, {4, false}, {5, true}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TChara r(game.F());
        r.Motion.assign(k.motion.begin(), k.motion.end());
        r.C = k.startC;
        if (!k.onEnd.empty()) {
            r.OnEnd = std::make_shared<TStringList>();
            for (const auto& l : k.onEnd) r.OnEnd->Add(l);
        }
        ExpectSteps(r, k.steps);
    }
    EXPECT_TRUE(game.errors.empty());
}

TEST_F(GeometryTest, NegativeCShowsFrameZeroUntilItReachesTheTable) {
    SetMotion(c, {4, 5, 6, 7});
    c.C = -3;
    std::vector<std::int32_t> frames{c.CurrentFrame()};
    for (int i = 0; i < 4; ++i) {
        c.NextFrame();
        frames.push_back(c.CurrentFrame());
    }
    EXPECT_EQ(frames, (std::vector<std::int32_t>{0, 0, 0, 4, 5}));
}

TEST_F(GeometryTest, OnEndIsLookedAtAgainAfterItsRun) {
    struct Case {
        const char* name;
        std::vector<std::string> onEnd;
        std::int32_t c;          // C after the call that reaches the end
        bool stillHasHandler;
        std::int32_t y;          // a line after a removal must not run
    };
    const Case cases[] = {
        // Removed: C goes back to 0, and the run ends after the removing line.
        {"removes itself", {"C 7", "OnEnd", "Pos 0,99"}, 0, false, 0},
        {"removes itself first", {"OnEnd", "C 7", "Pos 0,99"}, 0, false, 0},
        // Replaced: it still has a handler, so C stays where the handler left it.
        {"replaces itself", {"OnEnd Hide", "C 7"}, 3, true, 0},
        {"replaces itself and goes on", {"C 1", "OnEnd Hide,\"C 5\",\"C 6\",\"Pos 0,99\"", "C 9", "Hide"}, 6, true, 99},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TChara r(game.F());
        SetMotion(r, {7, 8, 9});
        r.C = 2;
        r.OnEnd = std::make_shared<TStringList>();
        for (const auto& l : k.onEnd) r.OnEnd->Add(l);
        r.NextFrame();
        EXPECT_EQ(r.C, k.c);
        EXPECT_EQ(r.OnEnd != nullptr, k.stillHasHandler);
        EXPECT_EQ(r.Y, k.y);
    }
    EXPECT_TRUE(game.errors.empty());
}

TEST_F(GeometryTest, ReplacingOnEndGoesOnOverTheNewLinesFromTheNextPosition) {
    // Line 1 replaces the list with three lines; the run goes on at position 2 of the new list.
    SetMotion(c, {7});
    c.OnEnd = ScriptOf({"Dr 1", "OnEnd \"Dr 4\",\"Dr 5\",\"Pos 6,6\"", "Hide"});
    c.NextFrame();
    EXPECT_EQ(c.Dr, 1);
    EXPECT_EQ(c.X, 6);
    EXPECT_TRUE(c.Visible);  // old line 2 (Hide) did not run
    ASSERT_TRUE(c.OnEnd);
    EXPECT_EQ(c.OnEnd->Count(), 3);
    EXPECT_EQ(c.C, 1);
}

TEST_F(GeometryTest, AFailingOnEndLeavesCIncrementedAndPassesTheErrorOn) {
    SetMotion(c, {7, 8, 9});
    c.C = 2;
    c.OnEnd = ScriptOf({"C 0", "Back no-such-file-q.bmp", "C 5"});
    EXPECT_THROW(c.NextFrame(), EFOpenError);
    EXPECT_EQ(c.C, 0);  // set by the handler before the failure; not touched afterwards

    TChara r(game.F());
    SetMotion(r, {7, 8, 9});
    r.C = 2;
    r.OnEnd = ScriptOf({"Back no-such-file-q.bmp"});
    EXPECT_THROW(r.NextFrame(), EFOpenError);
    EXPECT_EQ(r.C, 3);
    EXPECT_TRUE(r.OnEnd);
}

TEST_F(GeometryTest, NextFrameWrapsAtTheLargestStep) {
    SetMotion(c, {7, 8, 9});
    c.C = kMax;
    c.OnEnd = ScriptOf({"Hide"});
    c.Visible = true;
    c.NextFrame();
    EXPECT_EQ(c.C, kMin);   // wrapped, and so before the table: no handler
    EXPECT_TRUE(c.Visible);
}

// ---- DrawLeft, DrawTop, DrawBottom ----

TEST_F(GeometryTest, DrawLeftAndTopPlaceTheHotPointInHalfCells) {
    struct Case {
        std::int32_t pos, hot, cell, left;
    };
    const Case cases[] = {
        {100, -1, 64, 100}, {100, 0, 64, 68}, {100, 1, 64, 36}, {100, 3, 64, -28},
        {100, 0, 63, 69},   // half(63) = 31
        {100, -2, 63, 131}, // half(-63) = -31
        {0, -3, 1, 1},      // half(-2) = -1
        {0, -2, 1, 0},      // half(-1) = 0
        {0, 0, 1, 0},       // half(1) = 0
        {-5, 1, 3, -8},
        {50, 1, 48, 2},
        // 32-bit wrapping at the extremes.
        {kMin, -1, kMax, kMin},
        {kMin, 1, 2, kMax - 1},          // kMin - 2 wraps
        {kMax, -3, 2, kMin + 1},         // kMax + 2 wraps
        {0, kMax, 1, 1073741824},        // HotX + 1 wraps to kMin, halved to -2^30
        {0, 1, kMax, 1},                 // 2 x kMax wraps to -2, halved to -1
        {7, kMin, kMin, 1073741831},     // (kMin + 1) x kMin wraps to kMin
        {kMax, kMax, kMax, -1073741825}, // kMin x kMax wraps to kMin; kMax + 2^30 wraps
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("pos " + std::to_string(k.pos) + " hot " + std::to_string(k.hot) + " cell " +
                     std::to_string(k.cell));
        // An independent reckoning of the same rule, to cross-check the hand-written values.
        const std::int32_t product = Wrap(std::int64_t{Wrap(std::int64_t{k.hot} + 1)} * k.cell);
        const std::int32_t expected = Wrap(std::int64_t{k.pos} - product / 2);
        TChara r(game.F());
        r.X = k.pos;
        r.HotX = k.hot;
        r.CellWidth = k.cell;
        r.Y = k.pos;
        r.HotY = k.hot;
        r.CellHeight = k.cell;
        EXPECT_EQ(k.left, expected);
        EXPECT_EQ(r.DrawLeft(), expected);
        EXPECT_EQ(r.DrawTop(), expected);
    }
}

TEST_F(GeometryTest, LowerEdgeIsTheMatchingBottomOfTheSprite) {
    struct Case {
        std::int32_t y, hotY, cellH, bottom;
    };
    const Case cases[] = {
        {480, 1, 64, 480}, {480, 0, 64, 512}, {480, -1, 64, 544}, {480, 3, 64, 416},
        {480, 0, 63, 511},  // -(-63 / 2) truncates to +31
        {kMax, 0, 2, kMin}, // wraps past the largest position
        {kMin, 3, 2, kMax - 1},
        {0, kMin, kMax, 0},  // HotY - 1 wraps to kMax; kMax x kMax wraps to 1, halved to 0
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("y " + std::to_string(k.y) + " hotY " + std::to_string(k.hotY));
        c.Y = k.y;
        c.HotY = k.hotY;
        c.CellHeight = k.cellH;
        EXPECT_EQ(c.DrawBottom(), k.bottom);
    }
}

// ---- Draw ----

// Cell i of the test list is a 2 x 2 square of colour CellColour(i), so the pixel under a drawn
// sprite names the cell that was drawn.
TColor CellColour(int i) { return static_cast<TColor>(0x000100 * (i + 1)); }

struct DrawTest : GeometryTest {
    static constexpr int kCells = 12;
    TImageList list;
    TBitmap canvasBitmap{8, 8};

    DrawTest() {
        list.SetWidth(2);
        list.SetHeight(2);
        for (int i = 0; i < kCells; ++i) {
            TBitmap cell(2, 2);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 2; ++x) cell.SetPixel(x, y, CellColour(i));
            list.AddMasked(cell, clYellow);
        }
        c.ImageList = &list;
        c.CellWidth = 2;
        c.CellHeight = 2;
        c.HotX = -1;
        c.HotY = -1;
        c.X = 3;
        c.Y = 4;
    }

    // The index of the cell drawn at (3, 4), or -1 when nothing was drawn.
    int DrawnCell() {
        TCanvas canvas(canvasBitmap);
        canvas.FillRect(0, 0, 8, 8, clWhite);
        c.Draw(canvas);
        const TColor at = canvasBitmap.Pixel(3, 4);
        for (int i = 0; i < kCells; ++i)
            if (at == CellColour(i)) return i;
        EXPECT_EQ(at, clWhite) << "an unexpected colour was drawn";
        return -1;
    }

    bool CanvasIsWhite() const {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (canvasBitmap.Pixel(x, y) != clWhite) return false;
        return true;
    }
};

TEST_F(DrawTest, CellIndexIsFrameTimesRowsPlusTheSignedRow) {
    struct Case {
        const char* name;
        std::int32_t frame;
        std::int32_t drCount;
        std::int32_t dr;
        int cell;  // -1: nothing drawn
    };
    const Case cases[] = {
        {"frame 2, row 1", 2, 4, 1, 9},
        {"Dr 5 wraps to row 1", 2, 4, 5, 9},
        {"Dr -1 reaches into the previous frame", 2, 4, -1, 7},
        {"Dr -5 is -1 too", 2, 4, -5, 7},
        {"Dr -4 is row 0", 2, 4, -4, 8},
        {"frame 0, row 0", 0, 4, 0, 0},
        {"frame 0, Dr -1 is below the list", 0, 4, -1, -1},
        {"one row", 3, 1, 7, 3},
        {"last cell", 2, 4, 3, 11},
        {"beyond the list", 3, 4, 0, -1},
        {"far beyond the list", 1000, 4, 0, -1},
        {"negative frame", -1, 4, 3, -1},
        // Rows of a negative count: rem of -1 is 0, so frame 0 draws cell 0.
        {"DrCount -1, most negative Dr", 0, -1, kMin, 0},
        {"DrCount -1, frame 2", 2, -1, 0, -1},
        {"extreme frame times rows wraps", kMax, 2, 1, -1},
        {"extreme frame and Dr", kMin, 3, kMin, -1},
        {"wrapped product lands in the list", 0x40000000, 4, 3, 3},  // 0x40000000 x 4 wraps to 0
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SetMotion(c, {k.frame});
        c.C = 0;
        c.DrCount = k.drCount;
        c.Dr = k.dr;
        EXPECT_EQ(DrawnCell(), k.cell);
    }
}

TEST_F(DrawTest, DrawsWithTheTopLeftAtDrawLeftAndDrawTop) {
    SetMotion(c, {1});
    c.DrCount = 1;
    c.HotX = 0;
    c.HotY = 1;  // (3, 4) is the centre of the bottom edge: the sprite covers x 2..3, y 2..3
    DrawnCell();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x <= 3 && y >= 2 && y <= 3;
            EXPECT_EQ(canvasBitmap.Pixel(x, y), inside ? CellColour(1) : clWhite) << x << "," << y;
        }
}

TEST_F(DrawTest, YellowPixelsOfACellAreTransparent) {
    TImageList holed;
    holed.SetWidth(2);
    holed.SetHeight(1);
    TBitmap cell(2, 1);
    cell.SetPixel(0, 0, clYellow);
    cell.SetPixel(1, 0, clRed);
    holed.AddMasked(cell, clYellow);
    c.ImageList = &holed;
    c.DrCount = 1;
    TCanvas canvas(canvasBitmap);
    canvas.FillRect(0, 0, 8, 8, clBlue);
    c.Draw(canvas);
    EXPECT_EQ(canvasBitmap.Pixel(3, 4), clBlue);
    EXPECT_EQ(canvasBitmap.Pixel(4, 4), clRed);
}

TEST_F(DrawTest, NothingIsDrawnWithoutAListOrWithoutRows) {
    struct Case {
        const char* name;
        bool withList;
        std::int32_t drCount;
    };
    const Case cases[] = {
        {"no image list", false, 4},
        {"no image list, no rows", false, 0},
        {"a list but no rows", true, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c.ImageList = k.withList ? &list : nullptr;
        c.DrCount = k.drCount;
        SetMotion(c, {1});
        c.Dr = 1;
        EXPECT_EQ(DrawnCell(), -1);
        EXPECT_TRUE(CanvasIsWhite());
    }
    EXPECT_TRUE(game.errors.empty());
}

TEST_F(DrawTest, ExtremePositionsDrawNothingAndDoNotFault) {
    struct Case {
        std::int32_t x, y, hotX, hotY, cellW, cellH;
    };
    const Case cases[] = {
        {kMax, kMax, -1, -1, 2, 2},
        {kMin, kMin, -1, -1, 2, 2},
        {kMax, 4, -3, -1, 2, 2},   // DrawLeft wraps to a large negative value
        {0, 0, kMax, kMax, kMax, kMax},
        {kMin, kMax, kMin, kMin, kMin, kMin},
        {kMax - 1, 4, -1, -1, 2, 2},  // the run ends beyond the largest position
    };
    SetMotion(c, {0});
    c.DrCount = 1;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.x) + "," + std::to_string(k.y));
        c.X = k.x;
        c.Y = k.y;
        c.HotX = k.hotX;
        c.HotY = k.hotY;
        c.CellWidth = k.cellW;
        c.CellHeight = k.cellH;
        const std::int32_t left = c.DrawLeft();
        const std::int32_t top = c.DrawTop();
        TCanvas canvas(canvasBitmap);
        canvas.FillRect(0, 0, 8, 8, clWhite);
        c.Draw(canvas);
        // Drawn only where the 2 x 2 cell meets the 8 x 8 canvas.
        const bool meets = left > -2 && left < 8 && top > -2 && top < 8;
        EXPECT_EQ(!CanvasIsWhite(), meets);
    }
}

// ---- CentreDistance2 ----

TEST_F(GeometryTest, CentreDistanceIsTheSquaredDistanceOfTheSpriteCentres) {
    struct Side {
        std::int32_t x, y, hotX, hotY, cellW, cellH;
    };
    struct Case {
        const char* name;
        Side a, b;
        std::int32_t d2;
    };
    const Case cases[] = {
        {"3-4-5", {10, 10, 0, 0, 64, 64}, {13, 14, 0, 0, 64, 64}, 25},
        {"same point", {7, 7, 0, 0, 64, 64}, {7, 7, 0, 0, 64, 64}, 0},
        {"hot -1 puts the centre half a cell right", {0, 0, -1, 0, 64, 64}, {32, 0, 0, 0, 64, 64}, 0},
        {"hot 1 puts it half a cell up", {0, 0, 0, 1, 64, 64}, {0, -32, 0, 0, 8, 8}, 0},
        {"odd cells truncate toward zero", {0, 0, -1, -1, 63, 63}, {31, 31, 0, 0, 1, 1}, 0},
        {"negative odd", {0, 0, 1, 1, 63, 63}, {-31, -31, 0, 0, 1, 1}, 0},
        {"hot points of other cell sizes", {100, 50, 1, 1, 20, 40}, {90, 30, 0, 0, 1, 1}, 0},
        // 32 bits throughout: differences and squares wrap.
        {"dx wraps", {kMax, 0, 0, 0, 1, 1}, {kMin, 0, 0, 0, 1, 1}, 1},  // dx = -1
        {"square wraps", {65536, 0, 0, 0, 1, 1}, {0, 0, 0, 0, 1, 1}, 0},
        {"square wraps negative", {46341, 0, 0, 0, 1, 1}, {0, 0, 0, 0, 1, 1}, Wrap(std::int64_t{46341} * 46341)},
        {"sum wraps", {46340, 46340, 0, 0, 1, 1}, {0, 0, 0, 0, 1, 1}, Wrap(std::int64_t{46340} * 46340 * 2)},
        // kMax x 3 wraps to kMax - 2: ax = -(2^30 - 2), whose square wraps to 4; kMin x 3 wraps
        // to kMin: ay = 2^30, whose square wraps to 0.
        {"extreme hot points and cells", {0, 0, kMax, kMin, 3, 3}, {0, 0, 0, 0, 1, 1}, 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TChara a(game.F()), b(game.F());
        for (auto [r, s] : {std::pair<TChara*, const Side*>{&a, &k.a}, {&b, &k.b}}) {
            r->X = s->x;
            r->Y = s->y;
            r->HotX = s->hotX;
            r->HotY = s->hotY;
            r->CellWidth = s->cellW;
            r->CellHeight = s->cellH;
        }
        EXPECT_EQ(game.F().CentreDistance2(a, b), k.d2);
        EXPECT_EQ(game.F().CentreDistance2(b, a), k.d2);
    }
}

}  // namespace
