// One tick of the game: the player's step over the attribute map, the other characters' step
// with falling and their OnOut and OnTouch handlers, and a failing handler ending the tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/TestStage.h"

namespace {

using TChara = TfmMain::TChara;
using M = TfmMain::TMoveType;

constexpr std::int32_t kMax = INT32_MAX;
constexpr std::int32_t kMin = INT32_MIN;

constexpr TColor kGreen = 0x00FF00;
constexpr TColor kMagenta = 0xFF00FF;

Script ScriptOf(std::initializer_list<std::string> lines) {
    auto s = std::make_shared<TStringList>();
    for (const auto& l : lines) s->Add(l);
    return s;
}

void SetMotion(TChara& c, const std::vector<std::int32_t>& frames) {
    c.Motion.assign(frames.begin(), frames.end());
}

// The attribute map of the player tests, 10 x 6, red but for a few points on rows 1 and 3:
//   (5,1) blue   (6,1) red 254   (7,1) red + blue 1   (8,1) green   (3,3) red + green 1
//   (9,5) blue: the last pixel
constexpr int kMapW = 10;
constexpr int kMapH = 6;

std::vector<TColor> PlayerMap() {
    std::vector<TColor> px(kMapW * kMapH, clRed);
    auto at = [&](int x, int y) -> TColor& { return px[static_cast<std::size_t>(y * kMapW + x)]; };
    at(5, 1) = clBlue;
    at(6, 1) = 0x0000FE;
    at(7, 1) = 0x0100FF;
    at(8, 1) = kGreen;
    at(3, 3) = 0x0001FF;
    at(9, 5) = clBlue;
    return px;
}

// Two characters after the player, A (index 2) and B (index 3), hidden until a test shows them.
struct TickTest : ::testing::Test {
    TempDir dir;
    TestGame game;

    void Load(const std::string& start = "Data map.bmp") {
        dir.WriteBmp("map.bmp", kMapW, kMapH, PlayerMap());
        dir.WriteStage("/Player\n/Chr A\n/Chr B\n/Start\n" + start + "\n");
        ASSERT_TRUE(game.Show());
        ASSERT_EQ(game.F().FCharas.size(), 4u);
    }
    TChara& P() { return game.Player(); }
    TChara& A() { return game.Chara(2); }
    TChara& B() { return game.Chara(3); }
    void Keys(const std::string& keys) {
        auto& f = game.F();
        f.FKeyLeft = keys.find('L') != std::string::npos;
        f.FKeyRight = keys.find('R') != std::string::npos;
        f.FKeyUp = keys.find('U') != std::string::npos;
        f.FKeyDown = keys.find('D') != std::string::npos;
    }
};

// ---- Step 1: the player ----

TEST_F(TickTest, PlayerStepAcceptsOnlyExactRedOrBlueInsideTheMap) {
    Load();
    struct Case {
        const char* name;
        std::int32_t x, y, length;
        const char* keys;
        std::int32_t toX, toY;
    };
    const Case cases[] = {
        {"no key", 4, 1, 1, "", 4, 1},
        {"right onto blue", 4, 1, 1, "R", 5, 1},
        {"left onto red", 4, 1, 1, "L", 3, 1},
        {"up", 4, 2, 1, "U", 4, 1},
        {"down", 4, 1, 1, "D", 4, 2},
        {"a longer step", 1, 2, 4, "R", 5, 2},
        {"red 254 blocks", 5, 1, 1, "R", 5, 1},
        {"red with blue 1 blocks", 7, 2, 1, "U", 7, 2},
        {"red with green 1 blocks", 3, 2, 1, "D", 3, 2},
        {"a wall blocks", 8, 2, 1, "U", 8, 2},
        {"x below 0", 5, 0, 8, "L", 5, 0},
        {"x at the width", 9, 0, 1, "R", 9, 0},
        {"y below 0", 0, 0, 1, "U", 0, 0},
        {"y at the height", 0, 5, 1, "D", 0, 5},
        {"the last pixel", 8, 5, 1, "R", 9, 5},
        {"left and right cancel", 4, 2, 1, "LR", 4, 2},
        {"left, right and up go straight up", 4, 2, 1, "LRU", 4, 1},
        {"all four cancel", 4, 2, 1, "LRUD", 4, 2},
        {"a diagonal step onto blue", 4, 2, 1, "RU", 5, 1},
        // (8,2) alone would be red: the diagonal point is tested, there is no sliding.
        {"a blocked diagonal does not slide", 7, 2, 1, "RU", 7, 2},
        {"a negative length turns the step round", 4, 2, -1, "R", 3, 2},
        {"a step past the largest x wraps and is blocked", kMax, 2, 1, "R", kMax, 2},
        {"a step past the smallest y wraps and is blocked", 2, kMin, 1, "U", 2, kMin},
        {"from outside onto the map", -1, 2, 1, "R", 0, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        P().X = k.x;
        P().Y = k.y;
        P().Length = k.length;
        Keys(k.keys);
        ASSERT_TRUE(game.Tick());
        EXPECT_EQ(P().X, k.toX);
        EXPECT_EQ(P().Y, k.toY);
    }
}

TEST_F(TickTest, WithoutAnAttributeMapEveryStepIsBlocked) {
    Load("");
    for (const char* keys : {"R", "D", "RD", ""}) {
        SCOPED_TRACE(keys);
        P().X = 0;
        P().Y = 0;
        Keys(keys);
        ASSERT_TRUE(game.Tick());
        EXPECT_EQ(P().X, 0);
        EXPECT_EQ(P().Y, 0);
    }
}

TEST_F(TickTest, PlayerAnimatesWhileMovingAndRestsOnFrameZero) {
    Load();
    struct Case {
        const char* name;
        std::vector<std::int32_t> motion;
        std::int32_t startC;
        std::int32_t x;  // on row 2; x 0 with "L" is blocked
        const char* keys;
        std::int32_t c1, c2;  // C after one and after two ticks
    };
    const Case cases[] = {
        {"standing on frame 0", {0, 1, 2}, 0, 4, "", 0, 0},
        {"moving", {0, 1, 2}, 0, 2, "R", 1, 2},
        {"moving loops the table", {0, 1}, 1, 2, "R", 0, 1},
        {"standing on frame 2 runs on to frame 0", {1, 2, 0, 3}, 1, 4, "", 2, 2},
        {"blocked on frame 2 runs on to frame 0", {1, 2, 0, 3}, 1, 0, "L", 2, 2},
        {"blocked on frame 0", {0, 5}, 0, 0, "L", 0, 0},
        {"keys that cancel stand", {0, 1, 2}, 0, 4, "LR", 0, 0},
        {"standing outside the table shows frame 0", {1, 2}, 5, 4, "", 5, 5},
        {"standing on a table without frame 0 loops", {1, 2}, 0, 4, "", 1, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SetMotion(P(), k.motion);
        P().C = k.startC;
        P().X = k.x;
        P().Y = 2;
        P().Length = 1;
        Keys(k.keys);
        ASSERT_TRUE(game.Tick());
        EXPECT_EQ(P().C, k.c1);
        ASSERT_TRUE(game.Tick());
        EXPECT_EQ(P().C, k.c2);
    }
}

TEST_F(TickTest, CandidateIsStoredAfterNextFrameSoItOverridesOnEnd) {
    Load();
    SetMotion(P(), {0});
    P().X = 2;
    P().Y = 2;
    P().Length = 1;
    P().OnEnd = ScriptOf({"Pos 7,4", "Hide"});
    Keys("R");
    ASSERT_TRUE(game.Tick());
    EXPECT_FALSE(P().Visible);  // the handler ran
    EXPECT_EQ(P().X, 3);
    EXPECT_EQ(P().Y, 2);
}

TEST_F(TickTest, APlayerOfAnotherTypeAnimatesEveryTickAndIgnoresKeys) {
    Load();
    for (M type : {M::Stop, M::Fall, M::Horz, M::Vert, M::Random}) {
        SCOPED_TRACE(static_cast<int>(type));
        P().Type = type;
        SetMotion(P(), {0, 0, 0});
        P().C = 0;
        P().X = 4;
        P().Y = 2;
        P().Length = 1;
        Keys("RD");
        ASSERT_TRUE(game.Tick());
        ASSERT_TRUE(game.Tick());
        EXPECT_EQ(P().C, 2);
        EXPECT_EQ(P().X, 4);
        EXPECT_EQ(P().Y, 2);  // and a player of type Fall does not fall
    }
}

TEST_F(TickTest, AHiddenPlayerStillMoves) {
    Load();
    P().X = 2;
    P().Y = 2;
    P().Length = 1;
    P().Visible = false;
    Keys("R");
    ASSERT_TRUE(game.Tick());
    EXPECT_EQ(P().X, 3);
}

// ---- Step 2: the other characters ----

TEST_F(TickTest, OnlyFallingCharactersMove) {
    Load();
    struct Case {
        M type;
        std::int32_t y, length, toY;
    };
    const Case cases[] = {
        {M::Key, 10, 5, 10},   {M::Stop, 10, 5, 10},  {M::Horz, 10, 5, 10},
        {M::Vert, 10, 5, 10},  {M::Random, 10, 5, 10}, {M::Fall, 10, 5, 15},
        {M::Fall, 10, -3, 7},  {M::Fall, kMax, 1, kMin},  // wraps
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.type));
        A().Visible = true;
        A().Type = k.type;
        A().X = 3;
        A().Y = k.y;
        A().Length = k.length;
        Keys("R");  // a character of type Key does not follow the keys
        ASSERT_TRUE(game.Tick());
        EXPECT_EQ(A().X, 3);
        EXPECT_EQ(A().Y, k.toY);
    }
}

TEST_F(TickTest, StepVisitsVisibleCharactersFromIndexTwoOfAnyKind) {
    // E is a callable block made visible by the Start block: it is stepped like a character.
    dir.WriteBmp("map.bmp", kMapW, kMapH, PlayerMap());
    dir.WriteStage(
        "/Player\nType Stop\nOnOut \"Dr 1\"\nOnTouch \"Dr 1\"\nRadius 5\nIn 0,0,0,0\n"
        "/Chr A\nType Fall\nLength 3\n"
        "/Evt E\nDr 0\n"
        "/Start\nData map.bmp\nE.Pos 1,1\nE.Type Fall\n");
    ASSERT_TRUE(game.Show());
    TChara& e = game.Chara(3);
    ASSERT_TRUE(e.Visible);
    ASSERT_FALSE(A().Visible);
    // The Start block, however it is set up, is never stepped.
    TChara& start = game.Chara(0);
    start.Visible = true;
    start.Type = M::Fall;
    start.Y = 1;
    SetMotion(start, {1, 2, 3});
    start.OnOut = ScriptOf({"Dr 1"});
    start.InBottom = 0;
    P().Visible = true;
    P().Y = 2;
    ASSERT_TRUE(game.Tick());
    EXPECT_EQ(e.Y, 9);        // stepped: fell by the default length
    EXPECT_EQ(A().Y, 0);      // hidden: not stepped
    EXPECT_EQ(start.Y, 1);
    EXPECT_EQ(start.C, 0);
    EXPECT_EQ(start.Dr, 0);
    EXPECT_EQ(P().Dr, 0);     // the player's own OnOut and OnTouch never run
}

TEST_F(TickTest, CharactersAnimateWithNextFrame) {
    Load();
    A().Visible = true;
    A().Type = M::Stop;
    SetMotion(A(), {4, 5, 6});
    A().OnEnd = ScriptOf({"C 1"});
    std::vector<std::int32_t> cs;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(game.Tick());
        cs.push_back(A().C);
    }
    EXPECT_EQ(cs, (std::vector<std::int32_t>{1, 2, 1, 2}));
}

TEST_F(TickTest, OnOutRunsWhenTheLowerEdgeReachesInBottom) {
    Load();
    struct Case {
        std::int32_t y, hotY, cellH, inBottom;
        bool runs;
    };
    const Case cases[] = {
        {480, 1, 64, 480, true},   {479, 1, 64, 480, false},  {481, 1, 64, 480, true},
        {448, 0, 64, 480, true},   {447, 0, 64, 480, false},
        {449, 0, 63, 480, true},   {448, 0, 63, 480, false},  // -(-63 / 2) is +31, not +32
        {416, -1, 64, 480, true},  {415, -1, 64, 480, false},
        {544, 3, 64, 480, true},   {543, 3, 64, 480, false},
        {-10, 1, 64, -10, true},   {kMax, 0, 2, 480, false},  // the edge wraps below InBottom
        {kMin, 1, 64, kMin, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("y " + std::to_string(k.y) + " hotY " + std::to_string(k.hotY) + " cell " +
                     std::to_string(k.cellH) + " bottom " + std::to_string(k.inBottom));
        A().Visible = true;
        A().Type = M::Stop;
        A().Y = k.y;
        A().HotY = k.hotY;
        A().CellHeight = k.cellH;
        // Only the bottom of the area takes part.
        A().InLeft = 1000;
        A().InTop = 1000;
        A().InRight = -1000;
        A().InBottom = k.inBottom;
        A().OnOut = ScriptOf({"Dr 1"});
        A().Dr = 0;
        ASSERT_TRUE(game.Tick());
        EXPECT_EQ(A().Dr == 1, k.runs);
    }
}

TEST_F(TickTest, AFallingCharacterRunsOnOutOnEveryTickBeyondTheBottom) {
    Load();
    A().Visible = true;
    A().Type = M::Fall;
    A().Length = 8;
    A().HotY = 1;
    A().CellHeight = 64;
    A().Y = 464;
    A().OnOut = ScriptOf({"Dr 1"});
    std::vector<std::int32_t> ys;
    std::vector<bool> ran;
    for (int i = 0; i < 4; ++i) {
        A().Dr = 0;
        ASSERT_TRUE(game.Tick());
        ys.push_back(A().Y);
        ran.push_back(A().Dr == 1);
    }
    EXPECT_EQ(ys, (std::vector<std::int32_t>{472, 480, 488, 496}));
    EXPECT_EQ(ran, (std::vector<bool>{false, true, true, true}));
}

TEST_F(TickTest, OnTouchNeedsBothRadiiAndStrictlyCloserCentres) {
    Load();
    struct Case {
        std::int32_t playerRadius, radius, dx, dy;
        bool runs;
    };
    const Case cases[] = {
        {10, 10, 20, 0, false}, {10, 10, 19, 0, true},   {10, 10, 0, -19, true},
        {10, 10, 12, 16, false}, {10, 10, 12, 15, true},  // 20 apart exactly; a little less
        {0, 10, 0, 0, false},   {10, 0, 0, 0, false},    // a radius of 0 never touches
        {-5, -5, 3, 0, true},   {5, -5, 0, 0, false},    // the sum is squared
        {65535, 1, 0, 0, false},  // 65536 squared wraps to 0
        {46340, 1, 0, 0, false},  // 46341 squared wraps below 0
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.playerRadius) + "+" + std::to_string(k.radius) + " at " +
                     std::to_string(k.dx) + "," + std::to_string(k.dy));
        P().X = 4;
        P().Y = 2;
        P().Radius = k.playerRadius;
        A().Visible = true;
        A().Type = M::Stop;
        A().X = 4 + k.dx;
        A().Y = 2 + k.dy;
        A().Radius = k.radius;
        A().OnTouch = ScriptOf({"Dr 1"});
        for (int tick = 1; tick <= 2; ++tick) {  // on every tick, remembering nothing
            SCOPED_TRACE("tick " + std::to_string(tick));
            A().Dr = 0;
            ASSERT_TRUE(game.Tick());
            EXPECT_EQ(A().Dr == 1, k.runs);
        }
    }
}

TEST_F(TickTest, TouchUsesTheSpriteCentres) {
    Load();
    // The player's hot point is its top-left corner: its centre lies half a cell further.
    P().X = 2;
    P().Y = 2;
    P().HotX = -1;
    P().HotY = -1;
    P().CellWidth = 40;
    P().CellHeight = 40;
    P().Radius = 1;
    A().Visible = true;
    A().Type = M::Stop;
    A().X = 22;
    A().Y = 22;
    A().Radius = 1;
    A().OnTouch = ScriptOf({"Dr 1"});
    ASSERT_TRUE(game.Tick());
    EXPECT_EQ(A().Dr, 1);
}

TEST_F(TickTest, AnEarlierHandlerChangesWhatTheLaterTestsSee) {
    Load();
    P().X = 4;
    P().Y = 2;
    P().Radius = 5;
    // OnEnd (inside NextFrame) moves A below its area, so OnOut runs in the same step; OnOut
    // moves it onto the player, so OnTouch runs as well.
    A().Visible = true;
    A().Type = M::Stop;
    A().X = 100;
    A().Y = 0;
    A().HotY = 1;
    A().Radius = 5;
    SetMotion(A(), {0});
    A().OnEnd = ScriptOf({"Pos 100,1000", "C 0"});
    A().OnOut = ScriptOf({"Pos 4,34"});  // with HotY 1 its centre is then at (4, 2)
    A().OnTouch = ScriptOf({"Dr 1"});
    ASSERT_TRUE(game.Tick());
    EXPECT_EQ(A().Dr, 1);
}

TEST_F(TickTest, VisibleIsReadOnlyAtTheStartOfACharactersStep) {
    Load();
    P().X = 4;
    P().Y = 2;
    P().Radius = 50;
    A().Visible = true;
    A().Type = M::Fall;
    A().Length = 1;
    A().X = 4;
    A().Y = 2;
    A().HotY = 1;
    A().InBottom = 0;
    A().Radius = 50;
    SetMotion(A(), {0, 0, 0});
    A().OnOut = ScriptOf({"Hide"});
    A().OnTouch = ScriptOf({"Player.Pos 1,1"});
    ASSERT_TRUE(game.Tick());
    EXPECT_FALSE(A().Visible);
    EXPECT_EQ(P().X, 1);  // OnTouch still ran after OnOut hid A
    EXPECT_EQ(A().Y, 3);
    EXPECT_EQ(A().C, 1);
    // From the next tick on, A is left out.
    ASSERT_TRUE(game.Tick());
    EXPECT_EQ(A().Y, 3);
    EXPECT_EQ(A().C, 1);
}

TEST_F(TickTest, AHandlerHidingALaterCharacterKeepsItOutOfThisTick) {
    Load();
    A().Visible = true;
    A().Type = M::Stop;
    A().HotY = 1;
    A().InBottom = 0;
    A().OnOut = ScriptOf({"B.Hide"});
    B().Visible = true;
    B().Type = M::Fall;
    B().Length = 5;
    SetMotion(B(), {0, 1, 2});
    ASSERT_TRUE(game.Tick());
    EXPECT_FALSE(B().Visible);
    EXPECT_EQ(B().Y, 0);
    EXPECT_EQ(B().C, 0);
}

TEST_F(TickTest, AHandlerShowingALaterCharacterStepsItInThisTick) {
    Load();
    A().Visible = true;
    A().Type = M::Stop;
    A().HotY = 1;
    A().InBottom = 0;
    A().OnOut = ScriptOf({"B.Pos 3,0"});
    B().Type = M::Fall;
    B().Length = 5;
    ASSERT_TRUE(game.Tick());
    EXPECT_EQ(B().Y, 5);
}

// Many characters whose handlers show and hide others, earlier and later ones and themselves,
// across the words of the tick's set of visible characters: the step visits exactly the
// characters that a walk through every index, reading Visible as it reaches each, would visit.
TEST(TickVisibleTest, HandlersShowingAndHidingOthersMatchAWalkThroughEveryIndex) {
    constexpr int kBlocks = 300;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 gen(seed);
        const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
        TempDir dir;
        std::string stage = "/Player\n";
        for (int i = 0; i < kBlocks; ++i) stage += "/Chr C" + std::to_string(i) + "\nType,Stop\nMotion,0\n";
        dir.WriteStage(stage);
        TestGame game;
        ASSERT_TRUE(game.Show());
        auto& charas = game.F().FCharas;
        ASSERT_EQ(charas.size(), static_cast<std::size_t>(kBlocks) + 2);

        // Each character's OnEnd runs on every visit (a table of one frame, kept at its end) and
        // shows or hides a few others; C counts the visits.
        struct Effect {
            std::size_t target;
            bool show;
        };
        std::vector<std::vector<Effect>> effects(charas.size());
        std::vector<bool> visible(charas.size(), false);
        for (std::size_t i = 2; i < charas.size(); ++i) {
            TChara& c = *charas[i];
            c.Visible = visible[i] = pick(0, 2) == 0;
            c.OnEnd = ScriptOf({"Dr 0"});
            for (int k = pick(0, 3); k > 0; --k) {
                // Mostly neighbours, within a word or across one; sometimes itself.
                const int near = pick(0, 4) == 0 ? 0 : pick(-70, 70);
                const auto target = static_cast<std::size_t>(std::clamp<int>(static_cast<int>(i) + near, 2, kBlocks + 1));
                const bool show = pick(0, 1) == 0;
                effects[i].push_back({target, show});
                c.OnEnd->Add("C" + std::to_string(target - 2) + (show ? ".Pos 1,1" : ".Hide"));
            }
        }
        std::vector<int> visits(charas.size(), 0);
        for (int tick = 0; tick < 3; ++tick) {
            for (std::size_t i = 2; i < charas.size(); ++i) {
                if (!visible[i]) continue;
                ++visits[i];
                for (const Effect& e : effects[i]) visible[e.target] = e.show;
            }
            ASSERT_TRUE(game.Tick());
            for (std::size_t i = 2; i < charas.size(); ++i) {
                ASSERT_EQ(charas[i]->C, visits[i]) << "character " << i << " after tick " << tick;
                ASSERT_EQ(static_cast<bool>(charas[i]->Visible), visible[i]) << "character " << i;
            }
        }
    }
}

// ---- A failing handler ----

struct FailingTickTest : TickTest {
    void SetUp() override {
        dir.WriteBmp("map.bmp", kMapW, kMapH, PlayerMap());
        dir.WriteSolidBmp("p.bmp", 1, 1, kMagenta);
        dir.WriteStage(
            "/Player\nImage p.bmp,1,1\nHotPt -1,-1\nPos 2,2\nLength 1\n"
            "/Chr A\nPos 0,0\nType Stop\nMotion 0,0,0\n"
            "/Chr B\nPos 0,0\nType Fall\nLength 5\n"
            "/Start\nData map.bmp\n");
        ASSERT_TRUE(game.Show());
    }
    TColor Shown(int x, int y) { return game.Shown().Pixel(x, y); }
};

TEST_F(FailingTickTest, AFailingHandlerEndsTheTickWithoutComposing) {
    ASSERT_TRUE(game.Tick());
    ASSERT_EQ(Shown(2, 2), kMagenta);
    ASSERT_EQ(B().Y, 5);

    A().OnOut = ScriptOf({"Dr 1", "Back no-such-file-t.bmp", "Dr 2"});
    A().InBottom = 0;
    Keys("R");
    EXPECT_FALSE(game.Tick());
    ASSERT_EQ(game.errors.size(), 1u);
    // What happened before the failure stays: the player's step, A's animation, the first line.
    EXPECT_EQ(P().X, 3);
    EXPECT_EQ(A().C, 2);
    EXPECT_EQ(A().Dr, 1);
    // B, after A, was not stepped, and the picture still shows the frame before.
    EXPECT_EQ(B().Y, 5);
    EXPECT_EQ(Shown(2, 2), kMagenta);
    EXPECT_EQ(Shown(3, 2), clWhite);
    EXPECT_TRUE(game.F().Timer.Enabled());

    // The next tick runs as usual.
    A().OnOut.reset();
    ASSERT_TRUE(game.Tick());
    EXPECT_EQ(P().X, 4);
    EXPECT_EQ(B().Y, 10);
    EXPECT_EQ(Shown(4, 2), kMagenta);
    EXPECT_EQ(Shown(2, 2), clWhite);
}

TEST_F(FailingTickTest, AFailingOnEndOrOnTouchEndsTheTickToo) {
    struct Case {
        const char* name;
        void (*arm)(TChara& a);
    };
    const Case cases[] = {
        {"OnEnd", [](TChara& a) { a.OnEnd = ScriptOf({"Back no-such-file-t.bmp"}); a.C = 2; }},
        {"OnTouch", [](TChara& a) {
             a.OnTouch = ScriptOf({"Back no-such-file-t.bmp"});
             a.Radius = 100;
             a.Owner.FPlayer->Radius = 100;
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::int32_t y = B().Y;
        const std::size_t errors = game.errors.size();
        k.arm(A());
        EXPECT_FALSE(game.Tick());
        EXPECT_EQ(game.errors.size(), errors + 1);
        EXPECT_EQ(B().Y, y);
        A().OnEnd.reset();
        A().OnTouch.reset();
    }
}

}  // namespace
