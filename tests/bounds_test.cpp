// Hostile stages end within the game's bounds, each set small through the form's named limits:
// the work of one call (a load, a tick, a key), the memory of cut sprite sheets, the number of
// blocks, and the size of the stage file. A stage within the bounds plays as it always did.
#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "game/Limits.h"
#include "script/Tokens.h"
#include "shell/host/Dump.h"
#include "shell/host/Report.h"
#include "shell/platform/Files.h"
#include "shell/platform/Keys.h"
#include "tests/TestStage.h"

namespace {

constexpr const char* kTooMuchWork = "ｽｸﾘﾌﾟﾄの実行が長すぎます.";

// The work a line weighs.
std::int64_t Units(std::string_view line) {
    return 1 + static_cast<std::int64_t>(std::min(line.size(), kMaxTokenisedBytes)) / kLineBytesPerWork;
}
constexpr const char* kOutOfMemory = "メモリが不足しています.";

// n characters that fall past their area's bottom at once, so that each runs its OnOut on every
// tick; the handler calls a block of `lines` lines.
std::string FallingHandlers(int n, int lines) {
    std::string s = "/Chr Player\nPos,1,1\n/Evt Work\n";
    for (int i = 0; i < lines; ++i) s += "Radius,1\n";
    for (int i = 0; i < n; ++i) s += "/Chr C" + std::to_string(i) + "\nPos,5,500\nOnOut,Work\n";
    return s;
}

// n characters whose OnOut handlers each set the next one's handler anew (so that no handler
// keeps its cut tokens) and then call a block of `lines` lines.
std::string HandlersThatResetEachOther(int n, int lines) {
    std::string s = "/Chr Player\nPos,1,1\n/Evt Work\n";
    for (int i = 0; i < lines; ++i) s += "Radius,1\n";
    for (int i = 0; i < n; ++i) {
        const std::string next = "C" + std::to_string((i + 1) % n);
        s += "/Chr C" + std::to_string(i) + "\nPos,5,500\nOnOut,\"" + next + ".OnOut,Work\",Work\n";
    }
    return s;
}

struct Call {
    const char* what;
    std::function<bool(TestGame&)> run;  // false when it showed a box
};
const Call kShow{"load", [](TestGame& g) { return g.Show(); }};
const Call kTick{"tick", [](TestGame& g) { return g.Tick(); }};
const Call kMenu{"menu", [](TestGame& g) { return g.Menu(); }};
const Call kShiftDown{"Shift down", [](TestGame& g) { return g.KeyDown(VK_SHIFT, true); }};

// Each call's work is counted from nothing, all of its script runs together; the call that passes
// the bound shows the box, and a tick that does also stops the clock until the stage loads again.
TEST(CallWorkBound, EachCallCountsAllItsRunsTogether) {
    struct Step {
        const Call* call;
        bool box;
        bool timer;  // Timer.Enabled() afterwards
    };
    struct Case {
        const char* name;
        std::string stage;
        std::int64_t limit;
        std::vector<Step> steps;
    };
    // A handler that calls Work; from its second run on, Work's lines are cut once more, as a whole.
    const std::int64_t handler = Units("Work") + 20 * Units("Radius,1");
    const std::int64_t cutWork = 20 * 8 / kLineBytesPerWork;
    const std::int64_t tick = 5 * handler + cutWork;
    const std::int64_t definition = Units("Player.Work") + 30 * Units("Radius,1");
    const Case cases[] = {
        {"handlers that each stay under the bound pass it together in one tick", FallingHandlers(5, 20), tick - 1,
         {{&kShow, false, true}, {&kTick, true, false}, {&kMenu, false, true}, {&kTick, true, false}}},
        {"the same handlers within the bound tick on and on", FallingHandlers(5, 20), tick,
         {{&kShow, false, true}, {&kTick, false, true}, {&kTick, false, true}, {&kTick, false, true}}},
        {"handlers that set each other anew", HandlersThatResetEachOther(100, 3), 1100,
         {{&kShow, false, true}, {&kTick, true, false}}},
        {"definitions that each stay under the bound pass it together in the load",
         FallingHandlers(0, 30) + "/Chr A\nPlayer.Work\n/Chr B\nPlayer.Work\n/Chr C\nPlayer.Work\n/Chr D\nPlayer.Work\n",
         3 * definition, {{&kShow, true, false}}},
        {"a Shift handler that passes the bound leaves the clock running",
         "/Chr Player\nPos,1,1\nOnShift,Work\n/Evt Work\nWork\n", 50,
         {{&kShow, false, true}, {&kShiftDown, true, true}, {&kTick, false, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.WriteStage(c.stage);
        TestGame g;
        g.F().CallWorkLimit = c.limit;
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.call->what);
            g.errors.clear();
            EXPECT_EQ(!s.call->run(g), s.box);
            EXPECT_EQ(g.errors, s.box ? std::vector<std::string>{kTooMuchWork} : std::vector<std::string>{});
            EXPECT_EQ(g.F().Timer.Enabled(), s.timer);
        }
    }
}

// The box's details name the block and the line that was running when the bound was passed.
TEST(CallWorkBound, TheBoxSaysWhereTheWorkWas) {
    TempDir dir;
    dir.WriteStage(FallingHandlers(5, 20));
    TestGame g;
    // The first handler's run and the second's call of Work, and Work cut as a whole: the next
    // line, Work's first, passes the bound.
    const std::int64_t limit = Units("Work") + 20 * Units("Radius,1") + Units("Work") + 20 * 8 / kLineBytesPerWork;
    g.F().CallWorkLimit = limit;
    ASSERT_TRUE(g.Show());
    try {
        g.F().TimerTimer();
        ADD_FAILURE() << "the tick ended";
    } catch (const ERunLengthError& e) {
        EXPECT_EQ(ErrorPlace(e, "Stage4.dat"), "Stage4.dat:4");  // Work's first line
        const std::string cause = ErrorCause(e, "Stage4.dat");
        EXPECT_NE(cause.find("more than " + std::to_string(limit) + " units of work in one load, tick or key"),
                  std::string::npos)
            << cause;
        EXPECT_NE(cause.find("in the block Work (called at Stage4.dat:29), at Stage4.dat:4"), std::string::npos) << cause;
    }
    EXPECT_FALSE(g.F().Timer.Enabled());
    EXPECT_NE(DumpJson(g.F(), g.log, 1).find("\"timer\": false"), std::string::npos);
}

// A line weighs one unit and one more for every kLineBytesPerWork bytes read of it: long lines
// cannot pass for short ones.
TEST(CallWorkBound, LongLinesWeighMore) {
    const std::string longWord(4000, 'Q');
    struct Case {
        const char* name;
        std::string line;
        std::int64_t units;
    };
    const Case cases[] = {
        {"a short line", "Radius,1", 1 + 8 / kLineBytesPerWork},
        {"a prefix that names no block", longWord + ".Radius,1", 1 + 4009 / kLineBytesPerWork},
        {"a line past the bytes that are read", "Radius,1 " + std::string(10000, ' ') + "x",
         1 + 4095 / kLineBytesPerWork},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.WriteStage("/Chr Player\n" + c.line + "\n");
        TestGame g;
        ASSERT_TRUE(g.Show());
        EXPECT_EQ(g.F().CallWork(), c.units);
    }
}

// The sprite sheets together stay within their budget: the cut that would pass it is refused with
// the out-of-memory box, before it makes a single cell.
TEST(SheetBudget, TheCutThatWouldPassTheBudgetIsRefused) {
    TempDir dir;
    dir.WriteSolidBmp("sheet.bmp", 64, 64, clRed);
    // Every pixel opaque: 4 cells of 32 x 32 hold 4 cells, 4 x 33 row starts, 4 x 32 runs and 4096 pixels.
    const std::int64_t oneCut = 4 * 8 + 4 * 33 * 4 + 4 * 32 * 12 + 4096 * 4;
    dir.WriteStage("/Chr Player\nImage,sheet.bmp,32,32\n/Chr A\nImage,sheet.bmp,32,32\n/Chr B\nImage,sheet.bmp,16,64\n");
    TestGame g;
    g.F().SheetByteBudget = oneCut + 100;
    EXPECT_FALSE(g.Show());
    EXPECT_EQ(g.errors, std::vector<std::string>{kOutOfMemory});
    EXPECT_EQ(g.F().SheetBytes(), oneCut);  // the second Image of the same cut costs nothing
    ASSERT_EQ(g.F().FImageLists.size(), 2u);
    EXPECT_EQ(g.F().FImageLists[1]->list.Count(), 0);  // refused before any cell was made
    EXPECT_EQ(g.Get("il:sheet.bmp,16,64"), -1);         // and not registered: the next Image tries again

    // The box's details: where, and what the cut would take.
    try {
        g.F().LoadImage(&g.Chara(2), "sheet.bmp", 8, 8);
        ADD_FAILURE() << "the cut was made";
    } catch (const EOutOfMemory& e) {
        const std::string line = ErrorLine(e, "games/a/Stage4.dat");
        EXPECT_EQ(line.rfind("games/a/Stage4.dat: error: sheet.bmp: cutting it into cells of 8 x 8 would take ", 0), 0u)
            << line;
        EXPECT_NE(line.find("of the 1 MB that all sheets may take together"), std::string::npos) << line;
    }
}

// What the budget counts is what the cells take, whatever the picture: transparent pixels are free.
TEST(SheetBudget, CountsTheCellsOpaquePixelsAndRuns) {
    TempDir dir;
    std::vector<TColor> px(16 * 16, clYellow);
    px[0] = px[1] = px[3] = clRed;  // row 0 of the first cell: two runs, three pixels
    dir.WriteBmp("sparse.bmp", 16, 16, px);
    dir.WriteStage("/Chr Player\nImage,sparse.bmp,8,8\n");
    TestGame g;
    ASSERT_TRUE(g.Show());
    // 4 cells, 2 x (16 + 2) row starts, 2 runs, 3 pixels.
    EXPECT_EQ(g.F().SheetBytes(), 4 * 8 + 36 * 4 + 2 * 12 + 3 * 4);
}

// A stage of more blocks than the bound stops at the tag line that would open one more.
TEST(BlockBound, TheTagLineOfOneBlockTooManyStopsTheLoad) {
    TempDir dir;
    std::string stage = "/Chr Player\nPos,1,1\n";
    for (int i = 0; i < 20; ++i) stage += "/Evt B" + std::to_string(i) + "\nHide\n";
    dir.WriteStage(stage);
    TestGame g;
    g.F().BlockLimit = 10;  // Start, Player and 8 more
    try {
        g.F().FormShow();
        ADD_FAILURE() << "the load went through";
    } catch (const EOutOfMemory& e) {
        EXPECT_STREQ(e.what(), "メモリが不足しています");
        EXPECT_EQ(ErrorPlace(e, "Stage4.dat"), "Stage4.dat:19");  // the tag of B8
        EXPECT_NE(ErrorCause(e, "Stage4.dat").find("more than 10 blocks"), std::string::npos);
    }
    EXPECT_EQ(g.F().FCharas.size(), 10u);
    EXPECT_FALSE(g.F().Timer.Enabled());
}

// A stage file over the bound is refused unread: a sparse file of that size costs nothing to make.
TEST(StageFileBound, AFileOverTheBoundIsRefusedBeforeItIsRead) {
    TempDir dir;
    dir.WriteStage("/Start\nPlayer.Pos,1,1\n");
    ASSERT_EQ(truncate("Stage4.dat", static_cast<off_t>(kMaxStageFileBytes) + 1), 0);
    TestGame g;
    EXPECT_FALSE(g.Show());
    EXPECT_EQ(g.errors, std::vector<std::string>{"ﾌｧｲﾙ Stage4.dat は開けません."});
    try {
        ReadFileAtMost("Stage4.dat", kMaxStageFileBytes);
        ADD_FAILURE() << "the file was read";
    } catch (const EFileTooLarge& e) {
        EXPECT_EQ(ErrorLine(e, "Stage4.dat"),
                  "Stage4.dat: error: Stage4.dat cannot be opened: it holds 268,435,457 bytes, more than the 268,435,456 "
                  "bytes (256 MiB) that the game reads of a stage file");
    }
}

// A file of the bound's size is read whole; one byte more is refused.
TEST(StageFileBound, TheBoundItselfIsRead) {
    TempDir dir;
    dir.Write("ten.txt", "0123456789");
    EXPECT_EQ(ReadFileAtMost("ten.txt", 10), "0123456789");
    EXPECT_THROW(ReadFileAtMost("ten.txt", 9), EFileTooLarge);
}

}  // namespace
