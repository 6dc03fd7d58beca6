// The stage loader: lines, tag lines and blocks, the definition pass, failures, and restarts.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/StageFile.h"
#include "script/ScriptObserver.h"
#include "tests/TestStage.h"

namespace {

using TChara = TfmMain::TChara;
using V = std::vector<std::string>;

std::optional<V> LinesOf(const Script& s) {
    if (!s) return std::nullopt;
    V out;
    for (int i = 0; i < s->Count(); ++i) out.emplace_back((*s)[i]);
    return out;
}

TEST(StageLines, LineEnds) {
    struct Case {
        std::string content;
        V lines;
    };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r", {"a"}},
        {"a\r\n", {"a"}},
        {"a\nb", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\n\rb", {"a", "", "b"}},  // LF CR: two line ends
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"\n", {""}},
        {"\r\n\r\n", {"", ""}},
        {"a\n\n", {"a", ""}},
        {std::string("a\nb\0c\nd", 7), {"a", "b"}},  // a NUL ends the content
        {std::string("\0a", 2), {}},
        {" a \t\n", {" a \t"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.content));
        V got;
        for (std::string_view l : SplitStageLines(c.content)) got.emplace_back(l);
        EXPECT_EQ(got, c.lines);
    }
}

TEST(StageLines, FileNameAndBlankLines) {
    EXPECT_EQ(StageFileName("Stage4"), "Stage4.dat");
    EXPECT_EQ(StageFileName("Stage4.txt"), "Stage4.dat");
    EXPECT_EQ(StageFileName("a.b\\Stage4"), "a.b\\Stage4.dat");
    EXPECT_TRUE(IsBlankLine(""));
    EXPECT_TRUE(IsBlankLine(" \t\x01\x1f "));
    EXPECT_FALSE(IsBlankLine(" \x7f "));
    EXPECT_FALSE(IsBlankLine("\x81\x40"));  // the full-width space is not a blank byte
    EXPECT_EQ(TrimBlanks("\t Dog \r"), "Dog");
}

// Records why lines did nothing, with the state of the clock at that moment.
struct Probe : ScriptObserver {
    TfmMain* form = nullptr;
    std::vector<int> lines;
    std::vector<bool> timer;
    void LineDispatched(int line, const Dispatch& d, const TokenList&) override {
        if (d.kind != Dispatch::Kind::Nothing) return;
        lines.push_back(line);
        timer.push_back(form->Timer.Enabled());
    }
};

class LoaderTest : public ::testing::Test {
protected:
    TempDir dir;
    TestGame game;

    // Names by registry, for the blocks from index 2 on.
    TChara& Named(const std::string& name) {
        const std::int32_t i = game.Get(name);
        EXPECT_GE(i, 2) << name;
        return game.Chara(i);
    }
};

TEST_F(LoaderTest, ExampleStage) {
    dir.WriteStage(
        "Stage 4 test\r\n"
        "/Chr Player\r\n"
        "Image me.bmp,32,32\r\n"
        "/Chr Dog\r\n"
        "Pos 100,200\r\n"
        "/Evt Bark\r\n"
        " \t \r\n"
        "Dog.Hide\r\n"
        "/Start\r\n"
        "Player.Pos 320,240\r\n");
    dir.WriteSolidBmp("me.bmp", 64, 64, clRed);
    ASSERT_TRUE(game.Show());
    TfmMain& f = game.F();
    ASSERT_EQ(f.FCharas.size(), 4u);
    EXPECT_EQ(f.FStart, &game.Chara(0));
    EXPECT_EQ(f.FPlayer, &game.Chara(1));
    EXPECT_EQ(game.Get("Dog"), 2);
    EXPECT_EQ(game.Get("Bark"), 3);

    EXPECT_TRUE(game.Player().IsChr);
    EXPECT_FALSE(game.Player().IsEvt);
    EXPECT_EQ(game.Player().Lines, nullptr);
    EXPECT_EQ(game.Player().CellWidth, 32);
    EXPECT_TRUE(game.Player().Visible);
    EXPECT_EQ(game.Player().X, 320);

    TChara& dog = game.Chara(2);
    EXPECT_TRUE(dog.IsChr);
    EXPECT_FALSE(dog.IsEvt);
    EXPECT_EQ(dog.Lines, nullptr);
    EXPECT_TRUE(dog.Visible);  // Bark was never called
    EXPECT_EQ(dog.Y, 200);

    TChara& bark = game.Chara(3);
    EXPECT_FALSE(bark.IsChr);
    EXPECT_TRUE(bark.IsEvt);
    EXPECT_EQ(LinesOf(bark.Lines), V{"Dog.Hide"});

    EXPECT_EQ(LinesOf(f.FStart->Lines), V{"Player.Pos 320,240"});
    EXPECT_TRUE(f.Timer.Enabled());
}

// What a load leaves, reduced to comparable text: each block's flags, lines and position.
std::string Summary(TestGame& g) {
    std::string s;
    for (std::size_t i = 0; i < g.F().FCharas.size(); ++i) {
        const TChara& c = g.Chara(static_cast<int>(i));
        s += std::to_string(i) + (c.IsChr ? " chr" : "") + (c.IsEvt ? " evt" : "") +
             (c.Visible ? " at " + std::to_string(c.X) + "," + std::to_string(c.Y) : "");
        if (const auto lines = LinesOf(c.Lines))
            for (const auto& l : *lines) s += " [" + l + "]";
        s += "\n";
    }
    for (int i = 0; i < g.F().FVariable->Count(); ++i) s += g.F().FVariable->Entry(i) + "\n";
    return s;
}

TEST_F(LoaderTest, LineEndsAndNulGiveTheSameBlocks) {
    const V lines = {"junk", "/Chr Dog", "Pos,1,2", "", "  ", "/Evt Bark", "Hide", "/Start", "Dog.Pos,3,4"};
    auto join = [&](const std::string& end) {
        std::string s;
        for (const auto& l : lines) s += l + end;
        return s;
    };
    dir.WriteStage(join("\r\n"));
    ASSERT_TRUE(game.Show());
    const std::string expected = Summary(game);
    EXPECT_NE(expected.find("[Hide]"), std::string::npos);

    const std::string variants[] = {
        join("\n"),
        join("\r"),
        join("\n\r"),  // LF CR adds empty lines, which are blank
        join("\r\n") + std::string("\0/Chr Cat\nPos,9,9\n", 18),
        join("\n").substr(0, join("\n").size() - 1),  // no line end after the last line
    };
    for (const std::string& v : variants) {
        SCOPED_TRACE(::testing::PrintToString(v));
        TestGame g;
        dir.WriteStage(v);
        ASSERT_TRUE(g.Show());
        EXPECT_EQ(Summary(g), expected);
    }
}

TEST_F(LoaderTest, TagKindsNamesAndFlags) {
    struct Block {
        bool isChr, isEvt;
        std::optional<V> lines;  // after the definition pass
    };
    struct Case {
        std::string stage;
        std::vector<Block> blocks;                           // FCharas from index 2 on
        std::vector<std::pair<std::string, int>> registry;   // names and indices to look up
    };
    const Case cases[] = {
        {"/Chr Dog\nRadius,1\n", {{true, false, std::nullopt}}, {{"Dog", 2}}},
        {"/Evt Bark\nHide\n", {{false, true, V{"Hide"}}}, {{"Bark", 2}}},
        {"/Bark\nHide\n", {{true, true, V{"Hide"}}}, {{"Bark", 2}}},
        // No separator is needed after the tag.
        {"/ChrDog\n/EvtBark\nHide\n", {{true, false, std::nullopt}, {false, true, V{"Hide"}}},
         {{"Dog", 2}, {"Bark", 3}}},
        // Tags are matched in their letter case; another case is a tag of the third kind.
        {"/chr Dog\n/EVT Bark\n", {{true, true, V{}}, {true, true, V{}}},
         {{"chr Dog", 2}, {"EVT Bark", 3}, {"Dog", -1}, {"Bark", -1}}},
        // The name is trimmed of blanks and control bytes at both ends.
        {"/Chr \t Big Dog \t\n", {{true, false, std::nullopt}}, {{"Big Dog", 2}}},
        // Empty names: a block is listed but never registered.
        {"/\nHide\n/Chr\n/Evt   \nHide\n",
         {{true, true, V{"Hide"}}, {true, false, std::nullopt}, {false, true, V{"Hide"}}},
         {}},
        // "*" names: no block, and the lines up to the next tag are discarded.
        {"/Evt Bark\nHide\n/Chr *note\nPos,1,1\n/*\nPos,2,2\n/Evt *\nPos,3,3\n/Evt Cat\nHide\n",
         {{false, true, V{"Hide"}}, {false, true, V{"Hide"}}},
         {{"Bark", 2}, {"Cat", 3}, {"*note", -1}}},
        // "/" names: the current block goes on and takes the tag's flags.
        {"/Evt Bark\nHide\n//note\nRadius,4\n", {{true, true, V{"Hide", "Radius,4"}}}, {{"Bark", 2}}},
        {"/Evt Bark\nHide\n/Chr /note\nRadius,4\n", {{true, false, std::nullopt}}, {{"Bark", 2}}},
        {"/Chr Dog\nHide\n/Evt /note\nRadius,4\n", {{false, true, V{"Hide", "Radius,4"}}}, {{"Dog", 2}}},
        {"//note\nRadius,4\n/Evt Bark\n", {{false, true, V{}}}, {{"Bark", 2}}},
        // The same name twice: two blocks, the name maps to the later one.
        {"/Evt Dog\nHide\n/Evt Dog\nRadius,4\n", {{false, true, V{"Hide"}}, {false, true, V{"Radius,4"}}},
         {{"Dog", 3}}},
        // Body lines keep their bytes: leading blanks, a leading blank before "/", trailing blanks.
        {"/Evt Bark\n  Hide  \n /Chr Dog\n\tHide\n", {{false, true, V{"  Hide  ", " /Chr Dog", "\tHide"}}},
         {{"Bark", 2}, {"Dog", -1}}},
        // Lines before the first tag belong to no block.
        {"Player.Pos,1,1\nHide\n/Evt Bark\n", {{false, true, V{}}}, {{"Bark", 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        dir.WriteStage(c.stage);
        TestGame g;
        ASSERT_TRUE(g.Show());
        ASSERT_EQ(g.F().FCharas.size(), c.blocks.size() + 2);
        for (std::size_t i = 0; i < c.blocks.size(); ++i) {
            SCOPED_TRACE("block " + std::to_string(i + 2));
            const TChara& b = g.Chara(static_cast<int>(i + 2));
            EXPECT_EQ(b.IsChr, c.blocks[i].isChr);
            EXPECT_EQ(b.IsEvt, c.blocks[i].isEvt);
            EXPECT_EQ(LinesOf(b.Lines), c.blocks[i].lines);
        }
        int named = 0;
        for (const auto& [name, index] : c.registry) {
            EXPECT_EQ(g.Get(name), index) << name;
            named += index >= 0;
        }
        // Start, Player and the names above: nothing else was registered.
        EXPECT_EQ(g.F().FVariable->Count(), 2 + named);
        EXPECT_FALSE(g.Player().Visible);
        EXPECT_EQ(LinesOf(g.F().FStart->Lines), V{});
    }
}

TEST_F(LoaderTest, StartAndPlayerAreContinuedByLaterTags) {
    dir.WriteStage(
        "/Chr Player\n"
        "Pos,1,1\n"
        "/Start\n"
        "Player.Radius,5\n"
        "/Chr Dog\n"
        "Pos,9,9\n"
        "/Chr Player\n"
        "Pos,2,2\n"
        "/Evt Start\n"
        "Player.Length,3\n");
    ASSERT_TRUE(game.Show());
    EXPECT_EQ(game.F().FCharas.size(), 3u);
    // The player's sections ran in file order.
    EXPECT_EQ(game.Player().X, 2);
    EXPECT_EQ(game.Player().Radius, 5);
    EXPECT_EQ(game.Player().Length, 3);
    EXPECT_EQ(LinesOf(game.F().FStart->Lines), (V{"Player.Radius,5", "Player.Length,3"}));
    // Each takes the flags of its last tag.
    EXPECT_FALSE(game.F().FStart->IsChr);
    EXPECT_TRUE(game.F().FStart->IsEvt);
    EXPECT_TRUE(game.Player().IsChr);
    EXPECT_FALSE(game.Player().IsEvt);
}

TEST_F(LoaderTest, StartTaggedAsDefinitionStillRunsLastAndKeepsItsLines) {
    dir.WriteStage("/Chr Start\nPlayer.Pos,1,1\n/Chr Player\nPos,5,5\n");
    ASSERT_TRUE(game.Show());
    EXPECT_TRUE(game.F().FStart->IsChr);
    EXPECT_FALSE(game.F().FStart->IsEvt);
    EXPECT_EQ(LinesOf(game.F().FStart->Lines), V{"Player.Pos,1,1"});
    EXPECT_EQ(game.Player().X, 1);
}

TEST_F(LoaderTest, PlayerTaggedAsEventKeepsItsLinesAndIsNotDefined) {
    dir.WriteStage("/Chr Player\nPos,1,1\n/Evt Player\nRadius,2\n");
    ASSERT_TRUE(game.Show());
    EXPECT_FALSE(game.Player().IsChr);
    EXPECT_TRUE(game.Player().IsEvt);
    EXPECT_FALSE(game.Player().Visible);
    EXPECT_EQ(LinesOf(game.Player().Lines), (V{"Pos,1,1", "Radius,2"}));
}

TEST_F(LoaderTest, StageThatNeverNamesThePlayer) {
    dir.WriteStage("/Chr Dog\nPos,1,1\n/Start\nPlayer.Pos,40,50\n");
    ASSERT_TRUE(game.Show());
    EXPECT_FALSE(game.Player().IsChr);
    EXPECT_FALSE(game.Player().IsEvt);
    EXPECT_EQ(game.Player().Lines, nullptr);
    EXPECT_TRUE(game.Player().Visible);
    EXPECT_EQ(game.Player().X, 40);
}

TEST_F(LoaderTest, DefinitionsRunPlayerFirstThenFileOrderThenStartWithTheTimerOff) {
    // Every "Mark" is a word that does nothing; the probe hears them in the order they run.
    dir.WriteStage(
        "/Start\n"          // 1
        "Mark\n"            // 2: no target
        "/Chr A\n"          // 3
        "Mark\n"            // 4
        "/Evt E\n"          // 5
        "Mark\n"            // 6: never runs
        "/Chr Player\n"     // 7
        "Mark\n"            // 8
        "/B\n"              // 9
        "Mark\n"            // 10
        "/Chr C\n"          // 11
        "Mark\n"            // 12
        "/Start\n"          // 13
        "Mark\n");          // 14
    Probe probe;
    probe.form = &game.F();
    game.F().Observer = &probe;
    ASSERT_TRUE(game.Show());
    EXPECT_EQ(probe.lines, (std::vector<int>{8, 4, 10, 12, 2, 14}));
    EXPECT_EQ(probe.timer, std::vector<bool>(6, false));
    EXPECT_TRUE(game.F().Timer.Enabled());

    // At a restart the clock runs on through the load.
    probe.lines.clear();
    probe.timer.clear();
    ASSERT_TRUE(game.Restart());
    EXPECT_EQ(probe.lines, (std::vector<int>{8, 4, 10, 12, 2, 14}));
    EXPECT_EQ(probe.timer, std::vector<bool>(6, true));
}

TEST_F(LoaderTest, DefinitionLinesAreGoneAfterTheirOwnDefinition) {
    dir.WriteStage(
        "/Chr Early\n"
        "Pos,1,1\n"
        "/Chr A\n"
        "Later\n"  // runs Later's lines, before Later's own definition
        "Early\n"  // Early's lines went with its definition
        "/Chr Later\n"
        "Radius,5\n"
        "/Start\n"
        "Player.Later\n"
        "Player.Early\n");
    ASSERT_TRUE(game.Show());
    ASSERT_EQ(game.F().FCharas.size(), 5u);
    TChara& a = Named("A");
    EXPECT_EQ(a.Radius, 5);
    EXPECT_FALSE(a.Visible);
    EXPECT_TRUE(Named("Early").Visible);
    EXPECT_EQ(Named("Later").Radius, 5);
    // The Start block calls both after their definitions: nothing runs.
    EXPECT_FALSE(game.Player().Visible);
    EXPECT_EQ(game.Player().Radius, 0);
}

TEST_F(LoaderTest, MissingStageFile) {
    EXPECT_EQ(game.F().FStart, nullptr);
    EXPECT_EQ(game.F().FPlayer, nullptr);
    EXPECT_FALSE(game.Show());
    ASSERT_EQ(game.errors.size(), 1u);
    EXPECT_EQ(game.errors[0], "ﾌｧｲﾙ Stage4.dat は開けません.");
    ASSERT_EQ(game.F().FCharas.size(), 2u);
    EXPECT_EQ(game.F().FStart, &game.Chara(0));
    EXPECT_EQ(game.F().FPlayer, &game.Chara(1));
    EXPECT_EQ(game.Get("Start"), 0);
    EXPECT_EQ(game.Get("Player"), 1);
    EXPECT_FALSE(game.F().Timer.Enabled());

    // Once the file is there, the menu loads it.
    dir.WriteStage("/Chr Dog\nPos,1,1\n");
    EXPECT_TRUE(game.Restart());
    EXPECT_EQ(game.F().FCharas.size(), 3u);
    EXPECT_TRUE(game.F().Timer.Enabled());
}

TEST_F(LoaderTest, StageFileThatIsAFolderCannotBeOpened) {
    fs::create_directory(dir.Path() / "Stage4.dat");
    EXPECT_FALSE(game.Show());
    ASSERT_EQ(game.errors.size(), 1u);
    EXPECT_EQ(game.errors[0], "ﾌｧｲﾙ Stage4.dat は開けません.");
}

TEST_F(LoaderTest, ErrorInADefinitionStopsTheLoadThere) {
    dir.WriteStage(
        "/Chr Player\n"
        "Pos,1,1\n"
        "/Chr A\n"
        "Radius,2\n"
        "Image,missing.bmp,8,8\n"
        "Pos,5,5\n"
        "/Chr B\n"
        "Pos,7,7\n"
        "/Start\n"
        "Player.Pos,9,9\n");
    EXPECT_FALSE(game.Show());
    ASSERT_EQ(game.errors.size(), 1u);
    EXPECT_EQ(game.errors[0], "ﾌｧｲﾙ missing.bmp は開けません.");
    ASSERT_EQ(game.F().FCharas.size(), 4u);
    EXPECT_EQ(game.Get("B"), 3);
    EXPECT_EQ(game.Player().X, 1);
    EXPECT_EQ(game.Chara(2).Radius, 2);
    EXPECT_FALSE(game.Chara(2).Visible);
    EXPECT_FALSE(game.Chara(3).Visible);
    EXPECT_FALSE(game.F().Timer.Enabled());
}

TEST_F(LoaderTest, ErrorInTheStartBlockLeavesTheTimerOff) {
    dir.WriteStage("/Chr Player\nPos,1,1\n/Start\nBack,missing.bmp\n");
    EXPECT_FALSE(game.Show());
    EXPECT_EQ(game.errors, V{"ﾌｧｲﾙ missing.bmp は開けません."});
    EXPECT_TRUE(game.Player().Visible);
    EXPECT_FALSE(game.F().Timer.Enabled());
}

TEST_F(LoaderTest, RestartRebuildsCharactersAndKeepsTheRest) {
    dir.WriteSolidBmp("hero.bmp", 32, 32, clRed);
    dir.WriteSolidBmp("map.bmp", 40, 30, clRed);
    dir.WriteSolidBmp("bg.bmp", 40, 30, clBlue);
    dir.WriteStage(
        "/Chr Player\n"
        "Image,hero.bmp,16,16\n"
        "/Chr Dog\n"
        "Pos,3,3\n"
        "/Evt Gone\n"
        "Hide\n"
        "/Start\n"
        "Back,bg.bmp\n"
        "Data,map.bmp\n");
    ASSERT_TRUE(game.Show());
    TfmMain& f = game.F();
    TImageList* sheet = game.Player().ImageList;
    game.Chara(2).X = 99;
    f.FKeyLeft = true;
    f.FShiftOn = true;

    // The new file drops the background, the map and the block Gone.
    dir.WriteStage("/Chr Dog\nRadius,1\n/Chr Player\nImage,hero.bmp,16,16\n");
    ASSERT_TRUE(game.Restart());
    EXPECT_TRUE(game.errors.empty());
    ASSERT_EQ(f.FCharas.size(), 3u);
    EXPECT_EQ(game.Chara(2).X, 0);  // a new record, from the new file
    EXPECT_EQ(game.Chara(2).Radius, 1);
    EXPECT_FALSE(game.Chara(2).Visible);
    EXPECT_EQ(game.Get("Gone"), 3);  // a name the file no longer holds keeps its index
    EXPECT_EQ(game.Player().ImageList, sheet);
    EXPECT_EQ(f.FImageLists.size(), 1u);
    EXPECT_EQ(f.FMap.Count(), 1);
    EXPECT_EQ(f.FDataMap->Width(), 40);
    EXPECT_EQ(f.ClientWidth(), 40);
    EXPECT_TRUE(f.FKeyLeft);
    EXPECT_TRUE(f.FShiftOn);
    EXPECT_TRUE(f.Timer.Enabled());
}

TEST_F(LoaderTest, FailedRestartKeepsTheTimerRunning) {
    dir.WriteStage("/Chr Dog\n");
    ASSERT_TRUE(game.Show());
    ASSERT_TRUE(game.F().Timer.Enabled());
    dir.WriteStage("/Chr Dog\nImage,missing.bmp,8,8\n");
    EXPECT_FALSE(game.Restart());
    EXPECT_TRUE(game.F().Timer.Enabled());
    fs::remove(dir.Path() / "Stage4.dat");
    EXPECT_FALSE(game.Restart());
    EXPECT_EQ(game.errors.back(), "ﾌｧｲﾙ Stage4.dat は開けません.");
    EXPECT_EQ(game.F().FCharas.size(), 2u);
    EXPECT_TRUE(game.F().Timer.Enabled());
}

TEST_F(LoaderTest, StaleBlockNameAfterRestart) {
    dir.WriteStage("/Chr A\n/Chr B\n/Evt Gone\nRadius,3\n");
    ASSERT_TRUE(game.Show());
    ASSERT_EQ(game.Get("Gone"), 4);
    struct Case {
        std::string stage;
        const char* error;  // nullptr: no error
        int radiusOfIndex2;
    };
    const Case cases[] = {
        // The index now lies beyond the end of FCharas: as a block call and as a "." prefix.
        {"/Chr Dog\nGone\n", "ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています.", 0},
        {"/Start\nGone.Hide\n", "ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています.", 0},
        // Within the list, it reaches whatever block now has index 4.
        {"/Chr Dog\nGone\n/Evt X\n/Evt Y\nRadius,6\n", nullptr, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        game.errors.clear();
        dir.WriteStage(c.stage);
        EXPECT_EQ(game.Restart(), c.error == nullptr);
        if (c.error != nullptr) {
            EXPECT_EQ(game.errors, V{c.error});
        }
        if (game.F().FCharas.size() > 2) {
            EXPECT_EQ(game.Chara(2).Radius, c.radiusOfIndex2);
        }
        EXPECT_EQ(game.Get("Gone"), 4);
    }
}

TEST_F(LoaderTest, StageFileIsFoundWithoutRegardToLetterCase) {
    dir.Write("stage4.DAT", "/Chr Dog\nPos,1,1\n");
    ASSERT_TRUE(game.Show());
    EXPECT_TRUE(game.errors.empty());
    ASSERT_EQ(game.F().FCharas.size(), 3u);
    EXPECT_TRUE(game.Chara(2).Visible);
}

TEST_F(LoaderTest, BitmapPathWithBackslashIsFoundCaseBlind) {
    fs::create_directory(dir.Path() / "sub");
    dir.WriteSolidBmp("sub/hero.bmp", 32, 16, clRed);
    dir.WriteSolidBmp("sub/bg.bmp", 20, 10, clRed);
    dir.WriteStage(
        "/Chr Player\n"
        "Image,Sub\\Hero.bmp,16,16\n"
        "/Start\n"
        "Back,SUB\\bg.BMP\n");
    ASSERT_TRUE(game.Show());
    EXPECT_TRUE(game.errors.empty());
    ASSERT_NE(game.Player().ImageList, nullptr);
    EXPECT_EQ(game.Player().ImageList->Count(), 2);
    EXPECT_EQ(game.Get("il:Sub\\Hero.bmp,16,16"), 0);
    EXPECT_EQ(game.F().FMap.Width(), 20);
}

TEST_F(LoaderTest, LongFileOfManyBlocks) {
    std::string s = "/Chr Player\n";
    for (int i = 0; i < 2000; ++i) s += "/Chr B" + std::to_string(i) + "\nPos," + std::to_string(i) + ",1\n";
    dir.WriteStage(s);
    ASSERT_TRUE(game.Show());
    ASSERT_EQ(game.F().FCharas.size(), 2002u);
    EXPECT_EQ(game.Get("B1999"), 2001);
    EXPECT_EQ(game.Chara(2001).X, 1999);
}

}  // namespace
