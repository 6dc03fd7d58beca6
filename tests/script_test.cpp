// Script line evaluation: tokens, the number rule, the "=" and "." rules, dispatch order and
// token counts, line targets, block calls and the bound on their depth.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "script/ScriptObserver.h"
#include "script/Tokens.h"
#include "tests/TestStage.h"

namespace {

using TChara = TfmMain::TChara;

std::vector<std::string> Tokens(std::string_view line) {
    TokenList list;
    Tokenise(line, list);
    std::vector<std::string> out;
    for (int i = 0; i < list.count; ++i) out.emplace_back(list[i]);
    return out;
}

TEST(Tokenise, SeparatorsQuotesAndEmptyTokens) {
    using V = std::vector<std::string>;
    struct Case {
        std::string line;
        V tokens;
    };
    const Case cases[] = {
        {"Pos,10,20", {"Pos", "10", "20"}},
        {"Pos 10 20", {"Pos", "10", "20"}},
        {"Pos , 10 ,20", {"Pos", "10", "20"}},
        {"  \tPos\t10  ", {"Pos", "10"}},
        {"Pos=10,20", {"Pos=10", "20"}},  // the "=" rule is not the tokeniser's
        {"Hide,", {"Hide", ""}},
        {"Hide , ", {"Hide", ""}},
        {"Motion,1,,2", {"Motion", "1", "", "2"}},
        {"a , , b", {"a", "", "b"}},
        {",Hide", {"", "Hide"}},
        {",", {"", ""}},
        {"", {}},
        {" \t \r ", {}},
        {"a\x01" "b\x1f" "c", {"a", "b", "c"}},  // every byte 1..32 is a blank
        {"a\x7f" "b", {"a\x7f" "b"}},
        {"Back,\"my bg.bmp\"", {"Back", "my bg.bmp"}},
        {"OnTouch,\"Pos,10,20\",Hide", {"OnTouch", "Pos,10,20", "Hide"}},
        {"\"a \"\"b\"\" c\"", {"a \"b\" c"}},
        {"\"ab\"cd", {"ab", "cd"}},
        {"\"ab\" cd", {"ab", "cd"}},
        {"\"abc", {"abc"}},
        {"\"abc\"\"", {"abc\""}},
        {"\"\"", {""}},
        {"\"\",x", {"", "x"}},
        {"\"a\tb\"", {"a\tb"}},
        {"ab\"cd\"", {"ab\"cd\""}},  // a quote inside a token is ordinary
        // Shift-JIS double-byte characters pass through whole.
        {"\x8c\xa2.Pos,\x82\xa0", {"\x8c\xa2.Pos", "\x82\xa0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("line: " + c.line);
        EXPECT_EQ(Tokens(c.line), c.tokens);
    }
}

TEST(Tokenise, OnlyTheFirst4095BytesTakePart) {
    // A token that straddles the limit is cut at it.
    const std::string longWord = std::string(4094, 'a') + "bc";
    EXPECT_EQ(Tokens(longWord), (std::vector<std::string>{std::string(4094, 'a') + "b"}));
    // A comma as byte 4095 is a comma at the end of the line: an empty last token.
    const std::string line = "Pos,1," + std::string(4089, ' ') + "2";
    ASSERT_EQ(line.size(), 4096u);
    EXPECT_EQ(Tokens(line), (std::vector<std::string>{"Pos", "1", ""}));
    // Blanks up to the limit leave no token at all.
    EXPECT_TRUE(Tokens(std::string(4095, ' ') + "Hide").empty());
    EXPECT_EQ(Tokens(std::string(4094, ' ') + "Hide"), (std::vector<std::string>{"H"}));
}

// ---- Tokens kept for scripts that run again and again ----

std::vector<std::string> TokensOf(const TokenList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.count; ++i) out.emplace_back(list[i]);
    return out;
}

TEST(ScriptTokens, CutOnceAsTheTokeniserCutsAndKeptWhenTheListChanges) {
    const std::vector<std::string> lines = {
        "Pos,10,20", "  \tPos\t10  ", "Hide,", ",", "", " \t ", std::string("\0 x", 3), "Motion,1,,2",
        "OnTouch,\"Pos,10,20\",Hide", "\"a \"\"b\"\" c\"", "\"abc", "\"abc\"\"", "\"\",x", "ab\"cd\"",
        "\x8c\xa2.Pos,\x82\xa0", "C=3", std::string(4094, 'a') + "bc", "Pos,1," + std::string(4089, ' ') + "2",
        std::string(5000, '"'), "\"" + std::string(4100, 'q') + "\"\"z\"",
    };
    TStringList list;
    for (const std::string& l : lines) list.Add(l);
    const ScriptTokens cut(list);
    std::vector<std::vector<std::string>> want;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i));
        EXPECT_EQ(cut.Blank(static_cast<int>(i)), IsScriptBlank(lines[i]));
        want.push_back(Tokens(lines[i]));
        if (cut.Blank(static_cast<int>(i))) continue;
        TokenList got;
        cut.CopyTo(static_cast<int>(i), got);
        EXPECT_EQ(TokensOf(got), want.back());
    }
    // The tokens hold their own copies: the list may change under a run that still reads them.
    list.Clear();
    list.Add("Hide");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (cut.Blank(static_cast<int>(i))) continue;
        TokenList got;
        cut.CopyTo(static_cast<int>(i), got);
        EXPECT_EQ(TokensOf(got), want[i]) << "line " << i;
    }
}

// Records every line that a run decides, with its tokens after the "=" rule.
struct LineLog : ScriptObserver {
    std::vector<std::string> log;
    void LineStarting(int line) override { log.push_back("start " + std::to_string(line)); }
    void LineDispatched(int line, const Dispatch& d, const TokenList& tokens) override {
        std::string s = std::to_string(line) + " kind " + std::to_string(static_cast<int>(d.kind)) + ":";
        for (const std::string& t : TokensOf(tokens)) s += " [" + t + "]";
        log.push_back(s);
    }
};

TEST(ScriptTokens, AScriptRunAgainAndAgainSeesTheSameTokensAndDoesTheSame) {
    TempDir dir;
    dir.WriteStage("/Chr Door\n/Evt Mark\nRadius,4\n");
    TestGame game;
    ASSERT_TRUE(game.Show());
    TChara& door = game.Chara(game.Get("Door"));
    LineLog observer;
    game.F().Observer = &observer;
    auto script = std::make_shared<TStringList>();
    int n = 0;
    // The "=" rule inserts a token into the tokens of its line: never into the kept ones.
    for (const char* l : {"C=3", "Dr=1", "Pos=7 8", "", "\"Length\" 4", "Door.Mark", "Motion 1,,2", "Nothing here"})
        script->Add(l, ++n);
    std::vector<std::string> first;
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        door.C = door.Dr = door.Length = door.Radius = 0;
        observer.log.clear();
        ASSERT_TRUE(game.Run(&door, {}));  // a run of another script between the runs
        observer.log.clear();
        ASSERT_TRUE(game.Guard([&] { game.F().RunScript(&door, script); }));
        EXPECT_EQ(door.C, 3);
        EXPECT_EQ(door.Dr, 1);
        EXPECT_EQ(door.X, 7);
        EXPECT_EQ(door.Length, 4);
        EXPECT_EQ(door.Radius, 4);
        EXPECT_EQ(door.Motion, (std::vector<std::int32_t>{1, 0, 2}));
        if (run == 0) first = observer.log;
        else EXPECT_EQ(observer.log, first);
    }
    EXPECT_EQ(first.front(), "start 1");
    EXPECT_EQ(first[1], "1 kind 0: [C=3] [3]");
}

TEST(ScriptTokens, AListThatChangesIsReadAnewBetweenRunsAndWithinOne) {
    TempDir dir;
    dir.WriteStage("/Chr A\n/Chr B\n");
    TestGame game;
    ASSERT_TRUE(game.Show());
    TChara& a = game.Chara(game.Get("A"));
    TChara& b = game.Chara(game.Get("B"));
    auto h = std::make_shared<TStringList>();
    h->Add("Dr 1");
    h->Add("OnOut \"Dr 5\" \"C 7\" \"Length 3\"");  // sets the handler of the run's target
    h->Add("Length 9");
    const auto run = [&](TChara& target) { return game.Guard([&] { game.F().RunScript(&target, h); }); };
    // Run with A as target, A's OnOut being another list: h stays as it is, and is kept cut.
    ASSERT_TRUE(run(a));
    ASSERT_TRUE(run(a));
    ASSERT_TRUE(run(a));
    EXPECT_EQ(a.Length, 9);
    EXPECT_EQ(h->Count(), 3);
    // Changed between runs: the new line runs.
    h->Add("Radius 6");
    ASSERT_TRUE(run(a));
    ASSERT_TRUE(run(a));
    EXPECT_EQ(a.Radius, 6);
    // Changed within a run: B's OnOut is h itself, which its second line refills; the run goes
    // on with the third line of the new lines, not of the old.
    b.OnOut = h;
    ASSERT_TRUE(run(b));
    EXPECT_EQ(b.Dr, 1);
    EXPECT_EQ(b.Length, 3);
    EXPECT_EQ(b.Radius, 0);
    EXPECT_EQ(h->Count(), 3);
}

TEST(NumberRule, TokensAndTheirValues) {
    struct Case {
        const char* token;
        std::optional<std::int32_t> value;
    };
    const Case cases[] = {
        {"0", 0},
        {"5", 5},
        {"+5", 5},
        {"-5", -5},
        {"-0", 0},
        {"010", 10},  // leading zeros stay decimal
        {"  42", 42},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"0000000000002147483647", 2147483647},
        {"$1F", 31},
        {"x1F", 31},
        {"X1f", 31},
        {"0x1F", 31},
        {"0X1f", 31},
        {"$ffffffff", -1},
        {"$80000000", -2147483647 - 1},
        {"$000000001", 1},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"$100000000", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"$", std::nullopt},
        {"x", std::nullopt},
        {"0x", std::nullopt},
        {"-$5", std::nullopt},
        {"+0x5", std::nullopt},
        {"5px", std::nullopt},
        {"5 ", std::nullopt},  // nothing may follow the digits
        {"\t5", std::nullopt},  // only spaces may lead
        {"1.5", std::nullopt},
        {"$1G", std::nullopt},
        {"0x-5", std::nullopt},
        {"--5", std::nullopt},
        {"00x5", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("token: '") + c.token + "'");
        EXPECT_EQ(ParseNumber(c.token), c.value);
        EXPECT_EQ(ParseNumber(c.token, 77), c.value.value_or(77));
    }
}

// A stage whose blocks are named like the keywords, each leaving a mark on the target it runs
// with, so that a line shows whether it ran a command or called a block.
std::string ScriptStage() {
    std::string s =
        "/Chr Player\n"
        "Image,sheet,8,8\n"  // a sheet key, il:sheet,8,8 -> 0, for the "." rule
        "Pos,300,200\n"
        "/Chr Door\n"
        "Pos,1,1\n"
        "/Evt Open\n"
        "Hide\n"
        "/Chr Setup\n"
        "Radius,3\n"
        "/Evt Pos\nRadius,5\n"
        "/Evt Image\nRadius,6\n"
        "/Evt In\nRadius,7\n"
        "/Evt Type\nRadius,8\n"
        "/Evt Length\nRadius,9\n"
        "/Evt HotPt\nRadius,10\n"
        "/Evt Radius\nLength,11\n"
        "/Evt Dr\nRadius,12\n"
        "/Evt C\nRadius,13\n"
        "/Evt Back\nRadius,14\n"
        "/Evt Data\nRadius,15\n"
        "/Evt OnFoo\nRadius,16\n"
        "/Evt Hide\nRadius,17\n"
        "/Evt Motion\nRadius,18\n"
        "/Evt Loop\nLoop\nRadius,1\n"
        "/Evt Ping\nPong\n"
        "/Evt Pong\nPing\nRadius,1\n"
        "/Start\n"
        "Hide\n";  // runs only when something calls the Start block with a target
    // A chain of 100 blocks, each calling the next; the last one marks its target.
    for (int i = 1; i < 100; ++i) s += "/Evt Chain" + std::to_string(i) + "\nChain" + std::to_string(i + 1) + "\n";
    s += "/Evt Chain100\nRadius,100\n";
    return s;
}

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.WriteStage(ScriptStage());
        dir.WriteSolidBmp("sheet", 16, 16, clRed);
        dir.WriteSolidBmp("bg.bmp", 20, 10, clRed);
        dir.WriteSolidBmp("my bg.bmp", 30, 10, clBlue);
        game = Fresh();
    }

    // A game with the stage loaded: every case starts from the same state.
    std::unique_ptr<TestGame> Fresh() {
        auto g = std::make_unique<TestGame>();
        EXPECT_TRUE(g->Show());
        EXPECT_TRUE(g->errors.empty());
        return g;
    }
    static TChara& Named(TestGame& g, const char* name) {
        const std::int32_t i = g.Get(name);
        EXPECT_GE(i, 0) << name;
        return g.Chara(i);
    }

    TempDir dir;
    std::unique_ptr<TestGame> game;
};

TEST_F(ScriptTest, DispatchOrderAndTokenCountsWithDoorAsTarget) {
    struct Case {
        const char* line;
        std::function<void(const TChara& door)> check;
    };
    auto untouched = [](const TChara& d) {
        EXPECT_TRUE(d.Visible);
        EXPECT_EQ(d.X, 1);
        EXPECT_EQ(d.Radius, 0);
        EXPECT_EQ(d.Length, 8);
    };
    auto called = [](std::int32_t mark) {
        return [mark](const TChara& d) {
            EXPECT_EQ(d.Radius, mark);
            EXPECT_TRUE(d.Visible);
            EXPECT_EQ(d.X, 1);
        };
    };
    auto posAt10And20 = [](const TChara& d) {
        EXPECT_TRUE(d.Visible);
        EXPECT_EQ(d.X, 10);
        EXPECT_EQ(d.Y, 20);
        EXPECT_EQ(d.Radius, 0);
    };
    const Case cases[] = {
        {"Pos,10,20", posAt10And20},
        {"Pos 10 20", posAt10And20},
        {"Pos , 10 ,20", posAt10And20},
        {"Pos=10,20", posAt10And20},
        {"   Pos,10,20", posAt10And20},
        // Keywords with too few tokens fall through to the block of that name.
        {"Pos,10", called(5)},
        {"Image,hero.bmp,32",
         [](const TChara& d) {
             EXPECT_EQ(d.Radius, 6);
             EXPECT_EQ(d.CellWidth, 64);
             EXPECT_EQ(d.ImageList, nullptr);
         }},
        {"In,0,0,640",
         [](const TChara& d) {
             EXPECT_EQ(d.Radius, 7);
             EXPECT_EQ(d.InRight, 730);
         }},
        {"Type", called(8)},
        {"Length", called(9)},
        {"HotPt,1",
         [](const TChara& d) {
             EXPECT_EQ(d.Radius, 10);
             EXPECT_EQ(d.HotX, 0);
         }},
        {"Radius",
         [](const TChara& d) {
             EXPECT_EQ(d.Length, 11);
             EXPECT_EQ(d.Radius, 0);
         }},
        {"Dr", called(12)},
        {"C", called(13)},
        {"Back", called(14)},
        {"Data", called(15)},
        // Matching is case-sensitive; block names are not.
        {"pos,10,20", called(5)},
        {"HIDE", called(17)},
        // Hide and Motion take any count, so their blocks are never called.
        {"Hide,1,2,3",
         [](const TChara& d) {
             EXPECT_FALSE(d.Visible);
             EXPECT_EQ(d.Radius, 0);
         }},
        {"Motion",
         [](const TChara& d) {
             EXPECT_EQ(d.MotionCount(), 0);
             EXPECT_EQ(d.Radius, 0);
         }},
        // A word beginning with "On" is never a block name.
        {"OnFoo,Hide", untouched},
        {"OnFoo", untouched},
        {",Hide", untouched},
        {"Mark", untouched},
        {"Setup", untouched},  // a definition block's lines are gone after it ran
        {"Open", [](const TChara& d) { EXPECT_FALSE(d.Visible); }},
        {"Ghost.Hide", [](const TChara& d) { EXPECT_FALSE(d.Visible); }},
        {"Door.Open", [](const TChara& d) { EXPECT_FALSE(d.Visible); }},
        // Only the first "." splits: the rest is a block name that is not registered.
        {"Door.Open.Hide", untouched},
        {"Door.", untouched},
        {".Hide", [](const TChara& d) { EXPECT_FALSE(d.Visible); }},
        // A "=" in a later token is ordinary text.
        {"Pos,a=1,5",
         [](const TChara& d) {
             EXPECT_TRUE(d.Visible);
             EXPECT_EQ(d.X, 0);
             EXPECT_EQ(d.Y, 5);
         }},
        {"Length=$10", [](const TChara& d) { EXPECT_EQ(d.Length, 16); }},
        {"Length=", [](const TChara& d) { EXPECT_EQ(d.Length, 8); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("line: ") + c.line);
        auto g = Fresh();
        TChara& door = Named(*g, "Door");
        EXPECT_TRUE(g->Run(&door, {c.line}));
        c.check(door);
        EXPECT_TRUE(g->Player().Visible);
        EXPECT_EQ(g->Player().Radius, 0);
    }
}

TEST_F(ScriptTest, LineTargets) {
    struct Case {
        const char* line;
        bool withPlayerTarget;
        std::function<void(TestGame& g)> check;
    };
    auto door = [](TestGame& g) -> TChara& { return g.Chara(g.Get("Door")); };
    auto nothing = [door](TestGame& g) {
        EXPECT_TRUE(g.Player().Visible);
        EXPECT_TRUE(door(g).Visible);
        EXPECT_EQ(door(g).X, 1);
        EXPECT_EQ(g.F().FMap.Count(), 0);
        EXPECT_FALSE(g.F().FStart->Visible);
    };
    const Case cases[] = {
        // No default target: only Back and Data, or a "." prefix that names a block.
        {"Hide", false, nothing},
        {"Pos,5,5", false, nothing},
        {"Open", false, nothing},
        {"Ghost.Hide", false, nothing},
        {"OnTouch,Hide", false, nothing},
        {"Player.Hide", false, [](TestGame& g) { EXPECT_FALSE(g.Player().Visible); }},
        {"Door.Pos=10,20", false,
         [door](TestGame& g) {
             EXPECT_EQ(door(g).X, 10);
             EXPECT_EQ(door(g).Y, 20);
         }},
        {"Door.Open", false,
         [door](TestGame& g) {
             EXPECT_FALSE(door(g).Visible);
             EXPECT_TRUE(g.Player().Visible);
         }},
        {"Back,bg.bmp", false, [](TestGame& g) { EXPECT_EQ(g.F().FMap.Width(), 20); }},
        {"Back=bg.bmp", false, [](TestGame& g) { EXPECT_EQ(g.F().FMap.Width(), 20); }},
        {"Back,\"my bg.bmp\"", false, [](TestGame& g) { EXPECT_EQ(g.F().FMap.Width(), 30); }},
        // Back ignores the target it is given.
        {"Player.Back,bg.bmp", true,
         [](TestGame& g) {
             EXPECT_EQ(g.F().FMap.Width(), 20);
             EXPECT_TRUE(g.Player().Visible);
         }},
        // A block call passes the line target on: Open's Hide hides Door, not the player.
        {"Door.Open", true,
         [door](TestGame& g) {
             EXPECT_FALSE(door(g).Visible);
             EXPECT_TRUE(g.Player().Visible);
         }},
        {"Ghost.Hide", true, [](TestGame& g) { EXPECT_FALSE(g.Player().Visible); }},
        // Sheet keys are no characters: neither as a prefix nor as a block name.
        {"\"il:sheet,8,8.Hide\"", true,
         [](TestGame& g) {
             EXPECT_FALSE(g.Player().Visible);
             EXPECT_FALSE(g.F().FStart->Visible);
         }},
        {"\"il:sheet,8,8\"", true, nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("line: ") + c.line);
        auto g = Fresh();
        ASSERT_EQ(g->Get("il:sheet,8,8"), 0);
        EXPECT_TRUE(g->Run(c.withPlayerTarget ? &g->Player() : nullptr, {c.line}));
        c.check(*g);
        EXPECT_TRUE(g->errors.empty());
    }
}

TEST(ScriptNames, BlockNamesMatchIgnoringCaseInEveryScript) {
    // Greek alpha and Cyrillic A as Shift-JIS names, tagged in capitals, reached in small letters;
    // a UTF-8 name the same way. A second tag in the other case takes the name over.
    TempDir dir;
    dir.WriteStage(
        "/Chr \x83\x9F\n"        // "Α"
        "Pos,1,1\n"
        "/Evt \x84\x40Hop\n"     // "Аhop"
        "Radius,4\n"
        "/Chr \xCE\x9Auppa\n"    // "Κuppa" in UTF-8
        "Pos,2,2\n"
        "/Start\n"
        "\x83\xBF.Hide\n"        // "α.Hide"
        "\x83\xBF.\x84\x70HOP\n"  // "α.аHOP"
        "\xCE\xBAUPPA.Length,3\n");
    TestGame g;
    ASSERT_TRUE(g.Show()) << (g.errors.empty() ? "" : g.errors[0]);
    TfmMain::TChara& alpha = g.Chara(2);
    EXPECT_FALSE(alpha.Visible);
    EXPECT_EQ(alpha.Radius, 4);
    EXPECT_EQ(g.Chara(4).Length, 3);
    EXPECT_EQ(g.F().FVariable->Count(), 5);  // Start, Player and the three names: no duplicates
}

TEST_F(ScriptTest, LinesRunInOrderAndBlankLinesAreSkipped) {
    TChara& door = Named(*game, "Door");
    EXPECT_TRUE(game->Run(&door, {"Pos,5,6", "", " \t ", "Hide", "Length,3", "Pos,7,8"}));
    EXPECT_TRUE(door.Visible);
    EXPECT_EQ(door.X, 7);
    EXPECT_EQ(door.Length, 3);
}

TEST_F(ScriptTest, NoneScriptRunsNothing) {
    EXPECT_TRUE(game->app.Guard(&game->F().Timer, [&] { game->F().RunScript(&game->Player(), nullptr); }));
}

TEST_F(ScriptTest, LineWithoutTokenInItsFirst4095BytesEndsTheRun) {
    TChara& door = Named(*game, "Door");
    EXPECT_FALSE(game->Run(&door, {std::string(4095, ' ') + "Hide", "Radius,9"}));
    ASSERT_EQ(game->errors.size(), 1u);
    EXPECT_EQ(game->errors[0], "ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています.");
    EXPECT_TRUE(door.Visible);
    EXPECT_EQ(door.Radius, 0);
}

TEST_F(ScriptTest, DeepChainOfBlockCallsRuns) {
    TChara& door = Named(*game, "Door");
    EXPECT_TRUE(game->Run(&door, {"Chain1"}));
    EXPECT_EQ(door.Radius, 100);
}

TEST_F(ScriptTest, EndlessBlockCallsEndInAnErrorBoxNamingTheBlock) {
    struct Case {
        const char* line;
        std::vector<std::string> names;  // the block the box may name
    };
    const Case cases[] = {
        {"Loop", {"Loop"}},
        {"Ping", {"Ping", "Pong"}},
        {"Door.Pong", {"Ping", "Pong"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("line: ") + c.line);
        auto g = Fresh();
        TChara& door = Named(*g, "Door");
        EXPECT_FALSE(g->Run(&door, {c.line, "Radius,2"}));
        ASSERT_EQ(g->errors.size(), 1u);
        const std::string& text = g->errors[0];
        bool named = false;
        for (const auto& n : c.names) named = named || text.find(n) != std::string::npos;
        EXPECT_TRUE(named) << text;
        EXPECT_EQ(text.back(), '.');
        // The error ends every enclosing run: no line after a call ran.
        EXPECT_EQ(door.Radius, 0);
        // The bound is counted afresh afterwards: a deep chain still runs.
        EXPECT_TRUE(g->Run(&door, {"Chain1"}));
        EXPECT_EQ(door.Radius, 100);
        EXPECT_EQ(g->errors.size(), 1u);
    }
}

// Runs that legitimate stages make: long, but far below the work bound.
TEST(LongRuns, LongLegitimateRunsCompleteWithoutABox) {
    const auto repeat = [](const std::string& line, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += line + "\n";
        return s;
    };
    struct Case {
        const char* what;
        std::string stage;
    };
    const Case cases[] = {
        {"the Start block calls a 2,000-line block 1,001 times (2 million lines)",
         "/Chr Player\nPos,1,1\n/Evt Big\n" + repeat("Radius,3", 2000) + "/Start\n" + repeat("Player.Big", 1001)},
        {"a block of 2,000 Image lines whose sheet is cut once",
         "/Chr Player\n" + repeat("Image,sheet.bmp,8,8", 2000) + "/Start\nPlayer.Pos,1,1\n"},
        {"100,000 Image lines whose sheet is cut once",
         "/Chr Player\n" + repeat("Image,sheet.bmp,8,8", 100000) + "/Start\nPlayer.Pos,1,1\n"},
        {"2,000 Back and Data lines of small pictures",
         "/Chr Player\nPos,1,1\n/Start\n" + repeat("Back,sheet.bmp\nData,sheet.bmp", 1000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.WriteStage(c.stage);
        dir.WriteSolidBmp("sheet.bmp", 32, 16, clRed);
        TestGame g;
        EXPECT_TRUE(g.Show());
        EXPECT_TRUE(g.errors.empty()) << g.errors.front();
        EXPECT_TRUE(g.F().Timer.Enabled());
        EXPECT_TRUE(g.Player().Visible);
    }
}

TEST(LongRuns, ARunawayRunEndsWithABoxThatSaysWhereItWas) {
    TempDir dir;
    // Each block calls the next four times: 4^9 calls of the last.
    std::string stage = "/Chr Player\nPos,1,1\n";
    for (int i = 0; i < 9; ++i) {
        const std::string next = "B" + std::to_string(i + 1);
        stage += "/Evt B" + std::to_string(i) + "\n" + next + "\n" + next + "\n" + next + "\n" + next + "\n";
    }
    stage += "/Evt B9\nRadius,1\n/Start\nRadius,1\nPlayer.B0\nPlayer.Hide\n";
    dir.WriteStage(stage);
    TestGame g;
    g.F().CallWorkLimit = 100000;
    try {
        g.F().FormShow();
        ADD_FAILURE() << "the run ended";
    } catch (const ERunLengthError& e) {
        EXPECT_STREQ(e.what(), "ｽｸﾘﾌﾟﾄの実行が長すぎます");
        const std::string cause = e.Cause();
        EXPECT_NE(cause.find("in the block B"), std::string::npos) << cause;
        EXPECT_NE(cause.find("Stage4.dat:"), std::string::npos) << cause;
        EXPECT_GT(e.Line(), 0);
    }
    EXPECT_TRUE(g.Player().Visible);  // the lines after the call did not run
    EXPECT_FALSE(g.F().Timer.Enabled());
}

TEST_F(ScriptTest, EndlessBlockCallsInADefinitionStopTheLoad) {
    dir.WriteStage("/Evt Loop\nLoop\n/Chr Dog\nLoop\n/Start\nPlayer.Pos,1,1\n");
    TestGame g;
    EXPECT_FALSE(g.Show());
    ASSERT_EQ(g.errors.size(), 1u);
    EXPECT_NE(g.errors[0].find("Loop"), std::string::npos) << g.errors[0];
    EXPECT_FALSE(g.Player().Visible);
    EXPECT_FALSE(g.F().Timer.Enabled());
}

}  // namespace
