// Key events: the four arrow flags, the player's facing, the Shift latch with the player's Shift
// handlers, and Shift handlers that replace or remove themselves while they run.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shell/platform/Keys.h"
#include "tests/TestStage.h"

namespace {

using TChara = TfmMain::TChara;

constexpr std::uint16_t kA = 65;

Script ScriptOf(std::initializer_list<std::string> lines) {
    auto s = std::make_shared<TStringList>();
    for (const auto& l : lines) s->Add(l);
    return s;
}

std::vector<std::string> LinesOf(const Script& s) {
    std::vector<std::string> out;
    if (s)
        for (int i = 0; i < s->Count(); ++i) out.emplace_back((*s)[i]);
    return out;
}

// The player's Shift handlers mark their runs in the player's X: OnShift puts 1 there,
// OnNoShift 2; Ran() reads the mark and clears it.
const char* kMarkingPlayer = "/Player\nOnShift \"Pos 1,0\"\nOnNoShift \"Pos 2,0\"\n";

struct KeysTest : ::testing::Test {
    TempDir dir;
    TestGame game;

    void Load(const std::string& stage) {
        dir.WriteStage(stage);
        ASSERT_TRUE(game.Show());
    }
    TChara& P() { return game.Player(); }
    bool Latch() { return game.F().FShiftOn; }
    int Ran() {
        const int x = P().X;
        P().X = 0;
        return x;
    }
    std::string Flags() {
        const auto& f = game.F();
        return std::string(f.FKeyLeft ? "L" : "") + (f.FKeyRight ? "R" : "") + (f.FKeyUp ? "U" : "") +
               (f.FKeyDown ? "D" : "");
    }
};

// ---- Arrow flags and facing ----

TEST_F(KeysTest, ArrowKeysSetTheirFlagAndLeftRightTurnThePlayer) {
    Load("/Player\nType Stop\nPos 5,5\n");  // Dr follows the keys whatever the type
    struct Case {
        std::uint16_t key;
        const char* flag;
        std::int32_t drAfterDown;  // 7: unchanged
    };
    const Case cases[] = {
        {VK_LEFT, "L", 1}, {VK_RIGHT, "R", 0}, {VK_UP, "U", 7}, {VK_DOWN, "D", 7},
        {VK_SHIFT, "", 7}, {kA, "", 7},      {0, "", 7},    {0xFFFF, "", 7},
        {36, "", 7},     {41, "", 7},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.key);
        P().Dr = 7;
        ASSERT_TRUE(game.KeyDown(k.key));
        EXPECT_EQ(Flags(), k.flag);
        EXPECT_EQ(P().Dr, k.drAfterDown);
        P().Dr = 7;
        ASSERT_TRUE(game.KeyUp(k.key));
        EXPECT_EQ(Flags(), "");
        EXPECT_EQ(P().Dr, 7);  // a key up never turns the player
        // Key events never move the player.
        EXPECT_EQ(P().X, 5);
        EXPECT_EQ(P().Y, 5);
    }
}

TEST_F(KeysTest, FlagsFollowEachKeyOnItsOwn) {
    Load("/Player\n");
    struct Step {
        bool down;
        std::uint16_t key;
        const char* flags;
        std::int32_t dr;
    };
    const Step steps[] = {
        {true, VK_LEFT, "L", 1},   {true, VK_LEFT, "L", 1},     // auto-repeat
        {true, VK_RIGHT, "LR", 0}, {true, VK_UP, "LRU", 0},    {true, VK_DOWN, "LRUD", 0},
        {true, VK_LEFT, "LRUD", 1},                           // repeat of a held key turns again
        {false, VK_RIGHT, "LUD", 1}, {false, VK_UP, "LD", 1},  {false, VK_LEFT, "D", 1},
        {false, VK_LEFT, "D", 1},    {false, VK_DOWN, "", 1},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        const Step& s = steps[i];
        ASSERT_TRUE(s.down ? game.KeyDown(s.key) : game.KeyUp(s.key));
        EXPECT_EQ(Flags(), s.flags);
        EXPECT_EQ(P().Dr, s.dr);
    }
}

TEST_F(KeysTest, FlagsAndFacingSurviveARestart) {
    Load("/Player\n");
    ASSERT_TRUE(game.KeyDown(VK_LEFT));
    ASSERT_TRUE(game.KeyDown(VK_UP));
    ASSERT_TRUE(game.Restart());
    EXPECT_EQ(Flags(), "LU");
    EXPECT_EQ(P().Dr, 0);  // a new player record
}

// ---- The Shift latch ----

TEST_F(KeysTest, ShiftHandlersRunOncePerChangeOnAnyKey) {
    Load(kMarkingPlayer);
    struct Step {
        const char* name;
        bool down;
        std::uint16_t key;
        bool shift;
        int ran;  // 0: none, 1: OnShift, 2: OnNoShift
        bool latch;
    };
    const Step steps[] = {
        {"Shift down", true, VK_SHIFT, true, 1, true},
        {"Shift repeats", true, VK_SHIFT, true, 0, true},
        {"another key under Shift", true, kA, true, 0, true},
        {"its release under Shift", false, kA, true, 0, true},
        {"Shift up", false, VK_SHIFT, false, 2, false},
        {"a release without Shift, latch clear", false, kA, false, 0, false},
        {"a key down without Shift", true, VK_LEFT, false, 0, false},
        {"a key down under Shift, latch clear", true, kA, true, 1, true},
        {"an arrow up without Shift, latch set", false, VK_LEFT, false, 2, false},
        {"a key up with Shift held, latch clear", false, kA, true, 0, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(s.down ? game.KeyDown(s.key, s.shift) : game.KeyUp(s.key, s.shift));
        EXPECT_EQ(Ran(), s.ran);
        EXPECT_EQ(Latch(), s.latch);
    }
}

TEST_F(KeysTest, WithoutOnShiftTheLatchNeverSetsAndOnNoShiftNeverRuns) {
    Load("/Player\nOnNoShift \"Pos 2,0\"\n");
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(game.KeyDown(VK_SHIFT, true));
        EXPECT_FALSE(Latch());
        ASSERT_TRUE(game.KeyUp(VK_SHIFT, false));
        EXPECT_EQ(Ran(), 0);
    }
}

TEST_F(KeysTest, WithoutOnNoShiftTheLatchStaysSetEvenAcrossARestart) {
    Load("/Player\nOnShift \"Pos 1,0\"\n");
    ASSERT_TRUE(game.KeyDown(VK_SHIFT, true));
    EXPECT_EQ(Ran(), 1);
    ASSERT_TRUE(game.KeyUp(VK_SHIFT, false));
    ASSERT_TRUE(game.KeyDown(VK_SHIFT, true));
    EXPECT_EQ(Ran(), 0);
    ASSERT_TRUE(game.Restart());
    ASSERT_TRUE(game.KeyDown(VK_SHIFT, true));
    EXPECT_EQ(Ran(), 0);
    EXPECT_TRUE(Latch());
}

TEST_F(KeysTest, ShiftHeldThroughARestartRunsTheNewPlayersOnNoShift) {
    Load(kMarkingPlayer);
    ASSERT_TRUE(game.KeyDown(VK_SHIFT, true));
    ASSERT_EQ(Ran(), 1);
    dir.WriteStage("/Player\nOnNoShift \"Pos 5,0\"\n");
    ASSERT_TRUE(game.Restart());
    EXPECT_TRUE(Latch());
    ASSERT_TRUE(game.KeyUp(VK_SHIFT, false));
    EXPECT_EQ(Ran(), 5);
    EXPECT_FALSE(Latch());
}

TEST_F(KeysTest, AFailingShiftHandlerLeavesTheLatchAsItWas) {
    Load(kMarkingPlayer);
    struct Case {
        const char* name;
        bool latchBefore;
        bool down;
    };
    const Case cases[] = {
        {"OnShift", false, true},
        {"OnNoShift", true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        game.errors.clear();
        game.F().FShiftOn = k.latchBefore;
        Script failing = ScriptOf({"Pos 9,0", "Back no-such-file-k.bmp", "Pos 3,0"});
        (k.down ? P().OnShift : P().OnNoShift) = failing;
        // It runs again at every event that meets its condition, failing each time.
        for (int i = 0; i < 2; ++i) {
            EXPECT_FALSE(k.down ? game.KeyDown(kA, true) : game.KeyUp(kA, false));
            EXPECT_EQ(Ran(), 9);
            EXPECT_EQ(Latch(), k.latchBefore);
        }
        EXPECT_EQ(game.errors.size(), 2u);
    }
}

TEST_F(KeysTest, OnlyThePlayersShiftHandlersRun) {
    Load("/Player\n/Chr A\nPos 4,4\nOnShift \"Pos 1,0\"\nOnNoShift \"Pos 2,0\"\n");
    TChara& a = game.Chara(2);
    game.Chara(0).OnShift = ScriptOf({"Pos 1,0"});
    game.Chara(0).OnNoShift = ScriptOf({"Pos 2,0"});
    ASSERT_TRUE(game.KeyDown(VK_SHIFT, true));
    ASSERT_TRUE(game.KeyUp(VK_SHIFT, false));
    EXPECT_EQ(a.X, 4);
    EXPECT_EQ(game.Chara(0).X, 0);
    EXPECT_FALSE(Latch());
}

// ---- A Shift handler that replaces or removes itself while it runs ----

struct SelfChangeCase {
    const char* name;
    std::vector<std::string> handler;
    std::int32_t dr;                     // the player's Dr afterwards
    std::int32_t x;                      // the player's X afterwards
    bool hasHandler;
    std::vector<std::string> newLines;   // the handler's lines afterwards
};

// Blocks the handlers call. Player's lines run with the player as default target, so Dr and
// Pos in them act on the player.
const char* kSelfChangeBlocks =
    "/Player\n"
    "/Evt Remover\nPlayer.OnShift\nDr 6\n"
    "/Evt Renew\nPlayer.OnShift\nPlayer.OnShift \"Dr 8\",\"Dr 9\",\"Dr 10\"\n"
    "/Evt Replacer\nPlayer.OnShift \"Dr 7\",\"Dr 8\",\"Dr 9\"\n"
    "/Evt Deep\nRemover\nDr 11\n";

TEST_F(KeysTest, AShiftHandlerThatReplacesOrRemovesItselfWhileItRuns) {
    Load(kSelfChangeBlocks);
    const SelfChangeCase cases[] = {
        // Replacing refills the list: the run goes on at the next position of the new lines.
        {"replaces itself", {"Dr 3", "OnShift \"Dr 4\",\"Dr 5\",\"Pos 6,6\"", "Hide"}, 3, 6, true,
         {"Dr 4", "Dr 5", "Pos 6,6"}},
        {"replaces itself with fewer lines", {"Dr 3", "OnShift \"Dr 4\"", "Dr 5", "Pos 6,6"}, 3, 0, true,
         {"Dr 4"}},
        {"replaced by a block it calls", {"Dr 3", "Replacer", "Dr 4", "Dr 5"}, 9, 0, true,
         {"Dr 7", "Dr 8", "Dr 9"}},
        // Removing ends the run after the removing line, also when a called block removes it.
        {"removes itself", {"Dr 3", "OnShift", "Dr 4", "Pos 6,6"}, 3, 0, false, {}},
        {"removes itself first", {"OnShift", "Dr 4"}, 0, 0, false, {}},
        {"removed by a block it calls", {"Dr 3", "Remover", "Dr 4", "Pos 6,6"}, 6, 0, false, {}},
        {"removed two blocks down", {"Dr 3", "Deep", "Dr 4"}, 11, 0, false, {}},
        {"removed and set anew by a block", {"Dr 3", "Renew", "Dr 4", "Pos 6,6"}, 3, 0, true,
         {"Dr 8", "Dr 9", "Dr 10"}},
    };
    for (const SelfChangeCase& k : cases) {
        SCOPED_TRACE(k.name);
        game.F().FShiftOn = false;
        P().Dr = 0;
        P().X = 0;
        P().OnShift = std::make_shared<TStringList>();
        for (const auto& l : k.handler) P().OnShift->Add(l);
        ASSERT_TRUE(game.KeyDown(kA, true));
        EXPECT_EQ(P().Dr, k.dr);
        EXPECT_EQ(P().X, k.x);
        EXPECT_EQ(P().OnShift != nullptr, k.hasHandler);
        EXPECT_EQ(LinesOf(P().OnShift), k.newLines);
        EXPECT_TRUE(Latch());  // the handler returned
    }
    EXPECT_TRUE(game.errors.empty());
}

TEST_F(KeysTest, AnOnNoShiftThatRemovesItselfStillClearsTheLatch) {
    Load(kMarkingPlayer);
    ASSERT_TRUE(game.KeyDown(VK_SHIFT, true));
    ASSERT_EQ(Ran(), 1);
    P().OnNoShift = ScriptOf({"Dr 3", "OnNoShift", "Dr 4"});
    ASSERT_TRUE(game.KeyUp(VK_SHIFT, false));
    EXPECT_EQ(P().Dr, 3);
    EXPECT_FALSE(P().OnNoShift);
    EXPECT_FALSE(Latch());
    // With no OnNoShift left, the latch stays clear and OnShift runs again at the next press.
    ASSERT_TRUE(game.KeyDown(VK_SHIFT, true));
    EXPECT_EQ(Ran(), 1);
    EXPECT_TRUE(Latch());
}

}  // namespace
