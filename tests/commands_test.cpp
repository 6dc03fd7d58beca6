// The thirteen scene and character commands and the five handler commands, run as script lines.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/TestStage.h"

namespace {

using TChara = TfmMain::TChara;
using TMoveType = TfmMain::TMoveType;

// Turns a handler list into plain strings, and turns a null handler into nullopt. This lets the
// tests tell a removed handler apart from one that holds a single empty line.
std::optional<std::vector<std::string>> LinesOf(const Script& s) {
    if (!s) return std::nullopt;
    std::vector<std::string> out;
    for (int i = 0; i < s->Count(); ++i) out.emplace_back((*s)[i]);
    return out;
}

// Returns Motion as a vector by value, so EXPECT_EQ can compare it with a vector literal.
std::vector<std::int32_t> MotionOf(const TChara& c) { return c.Motion; }

// The colour of image 0 of list at (x, y), drawn onto white.
TColor DrawnPixel(const TImageList& list, int x, int y) {
    // The canvas is filled with white before the image is drawn. Any pixel the draw leaves
    // untouched, such as a transparent yellow one, then reads back as clWhite.
    TBitmap canvasBitmap(list.Width(), list.Height());
    TCanvas canvas(canvasBitmap);
    canvas.FillRect(0, 0, list.Width(), list.Height(), clWhite);
    list.Draw(canvas, 0, 0, 0);
    return canvasBitmap.Pixel(x, y);
}

class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The stage's characters are Player and Door, which is Chara(2). The blocks Bang and
        // OnClick set Radius to 7 and 8, so a test can see whether a block ran by the Radius it
        // left.
        dir.WriteStage(
            "/Chr Player\n"
            "/Chr Door\n"
            "/Evt Bang\n"
            "Radius,7\n"
            "/Evt OnClick\n"
            "Radius,8\n");
        // The sheet is 64 wide and 96 high, and the Image cases count on these sizes. With 32 x 32
        // cells it gives 2 columns by 3 rows.
        dir.WriteSolidBmp("hero.bmp", 64, 96, clRed);
        game = Fresh();
    }
    // Each case takes its own game from this, so the fields set by one case never carry into the
    // next.
    std::unique_ptr<TestGame> Fresh() {
        auto g = std::make_unique<TestGame>();
        EXPECT_TRUE(g->Show());
        return g;
    }
    TChara& Door() { return game->Chara(2); }

    // Members are destroyed in reverse order, so the game is torn down before the directory
    // holding its stage files.
    TempDir dir;
    std::unique_ptr<TestGame> game;
};

TEST_F(CommandsTest, CharacterCommandsSetTheirFields) {
    struct Case {
        std::vector<std::string> lines;
        std::function<void(const TChara&)> check;
    };
    // Cases with no block of their own also show these rules. Type names match only in their exact
    // letter case, so "fall" and "2" keep the old type. Values after the type name are dropped.
    // "Length,x" gives 8, not 0 and not the old 12. "?", "-" and an empty value give 0 for Radius,
    // Dr and C. "HotPt,1" leaves HotX at 0.
    const Case cases[] = {
        {{"Pos,10,20"},
         [](const TChara& c) {
             // Pos also makes the character visible, which is why Hide followed by Pos shows it
             // again.
             EXPECT_TRUE(c.Visible);
             EXPECT_EQ(c.X, 10);
             EXPECT_EQ(c.Y, 20);
         }},
        {{"Pos,abc,10"},
         [](const TChara& c) {
             EXPECT_TRUE(c.Visible);
             // A value that is not a number reads as 0, and Y is still set from its own value.
             EXPECT_EQ(c.X, 0);
             EXPECT_EQ(c.Y, 10);
         }},
        {{"Pos,-5,$10,99"},
         [](const TChara& c) {
             // A "$" prefix reads the value as hexadecimal, so "$10" is 16. The fourth value
             // raises no error.
             EXPECT_EQ(c.X, -5);
             EXPECT_EQ(c.Y, 16);
         }},
        {{"Pos,1,2", "Hide"}, [](const TChara& c) { EXPECT_FALSE(c.Visible); }},
        {{"Pos,1,2", "Hide", "Pos,3,4"},
         [](const TChara& c) {
             EXPECT_TRUE(c.Visible);
             EXPECT_EQ(c.X, 3);
         }},
        {{"In,100,100,200,300"},
         [](const TChara& c) {
             // In sets all four sides of the area from its four values, in the order left, top,
             // right, bottom.
             EXPECT_EQ(c.InLeft, 100);
             EXPECT_EQ(c.InTop, 100);
             EXPECT_EQ(c.InRight, 200);
             EXPECT_EQ(c.InBottom, 300);
         }},
        {{"In,1,2,3,4", "In,a,b,c,d"},
         [](const TChara& c) {
             // After "In,1,2,3,4", four non-numbers give 0, 0, 730 and 480 rather than keeping the
             // old sides. A three-value In likewise leaves InRight at 730.
             EXPECT_EQ(c.InLeft, 0);
             EXPECT_EQ(c.InTop, 0);
             EXPECT_EQ(c.InRight, 730);
             EXPECT_EQ(c.InBottom, 480);
         }},
        {{"In,0,0,640"}, [](const TChara& c) { EXPECT_EQ(c.InRight, 730); }},
        {{"C,2", "Motion,3,4,5"},
         [](const TChara& c) {
             // Motion keeps its values in order, and C picks one of them.
             EXPECT_EQ(MotionOf(c), (std::vector<std::int32_t>{3, 4, 5}));
             EXPECT_EQ(c.C, 2);
             // CurrentFrame is the motion value at index C: index 2 of {3, 4, 5} gives 5.
             EXPECT_EQ(c.CurrentFrame(), 5);
         }},
        {{"Motion,1,x,2"}, [](const TChara& c) { EXPECT_EQ(MotionOf(c), (std::vector<std::int32_t>{1, 0, 2})); }},
        {{"Motion,1,,2"}, [](const TChara& c) { EXPECT_EQ(MotionOf(c), (std::vector<std::int32_t>{1, 0, 2})); }},
        {{"Motion,7,8", "Motion"},
         [](const TChara& c) {
             // A bare Motion empties the list. With no values, the current frame is 0 whatever C
             // holds.
             EXPECT_EQ(c.MotionCount(), 0);
             EXPECT_EQ(c.CurrentFrame(), 0);
         }},
        {{"Motion,7,8", "Motion,9"}, [](const TChara& c) { EXPECT_EQ(MotionOf(c), (std::vector<std::int32_t>{9})); }},
        {{"Type,Stop"}, [](const TChara& c) { EXPECT_EQ(c.Type, TMoveType::Stop); }},
        {{"Type,Fall"}, [](const TChara& c) { EXPECT_EQ(c.Type, TMoveType::Fall); }},
        {{"Type,Horz"}, [](const TChara& c) { EXPECT_EQ(c.Type, TMoveType::Horz); }},
        {{"Type,Vert"}, [](const TChara& c) { EXPECT_EQ(c.Type, TMoveType::Vert); }},
        {{"Type,Random"}, [](const TChara& c) { EXPECT_EQ(c.Type, TMoveType::Random); }},
        {{"Type,Fall", "Type,Key"}, [](const TChara& c) { EXPECT_EQ(c.Type, TMoveType::Key); }},
        {{"Type,Fall,Key"}, [](const TChara& c) { EXPECT_EQ(c.Type, TMoveType::Fall); }},
        {{"Type,Stop", "Type,fall"}, [](const TChara& c) { EXPECT_EQ(c.Type, TMoveType::Stop); }},
        {{"Type,Stop", "Type,2"}, [](const TChara& c) { EXPECT_EQ(c.Type, TMoveType::Stop); }},
        {{"Length,12"}, [](const TChara& c) { EXPECT_EQ(c.Length, 12); }},
        {{"Length,12", "Length,x"}, [](const TChara& c) { EXPECT_EQ(c.Length, 8); }},
        {{"Length,$10"}, [](const TChara& c) { EXPECT_EQ(c.Length, 16); }},
        {{"HotPt,-1,1"},
         [](const TChara& c) {
             // Negative hot-point values are kept as they are.
             EXPECT_EQ(c.HotX, -1);
             EXPECT_EQ(c.HotY, 1);
         }},
        {{"HotPt,a,b"},
         [](const TChara& c) {
             // Non-numeric hot-point values give 64 for both coordinates here, not 0.
             EXPECT_EQ(c.HotX, 64);
             EXPECT_EQ(c.HotY, 64);
         }},
        {{"HotPt,1"}, [](const TChara& c) { EXPECT_EQ(c.HotX, 0); }},
        {{"Radius,12"}, [](const TChara& c) { EXPECT_EQ(c.Radius, 12); }},
        {{"Radius,12", "Radius,?"}, [](const TChara& c) { EXPECT_EQ(c.Radius, 0); }},
        {{"Dr,1"}, [](const TChara& c) { EXPECT_EQ(c.Dr, 1); }},
        {{"Dr,1", "Dr,-"}, [](const TChara& c) { EXPECT_EQ(c.Dr, 0); }},
        {{"C,3"}, [](const TChara& c) { EXPECT_EQ(c.C, 3); }},
        {{"C,3", "C,"}, [](const TChara& c) { EXPECT_EQ(c.C, 0); }},
        {{"Image,hero.bmp,,48"},
         [](const TChara& c) {
             // An empty width gives a CellWidth of 64. With cells 48 high, the 96-pixel sheet has
             // 96 / 48 = 2 rows, so DrCount is 2.
             EXPECT_EQ(c.CellWidth, 64);
             EXPECT_EQ(c.CellHeight, 48);
             EXPECT_NE(c.ImageList, nullptr);
             EXPECT_EQ(c.DrCount, 2);
         }},
        {{"Image,hero.bmp,32,32"},
         [](const TChara& c) {
             EXPECT_EQ(c.CellWidth, 32);
             EXPECT_EQ(c.CellHeight, 32);
             ASSERT_NE(c.ImageList, nullptr);
             // 64 / 32 = 2 columns times 96 / 32 = 3 rows gives 6 images. DrCount counts only the
             // rows.
             EXPECT_EQ(c.ImageList->Count(), 6);
             EXPECT_EQ(c.DrCount, 3);
         }},
    };
    // Each case runs its lines with Door as the target, on a fresh game. The joined lines become
    // the failure trace, and no case may report an error.
    for (const Case& c : cases) {
        std::string trace;
        for (const auto& l : c.lines) trace += l + " | ";
        SCOPED_TRACE(trace);
        auto g = Fresh();
        TChara& door = g->Chara(2);
        EXPECT_TRUE(g->Run(&door, c.lines));
        c.check(door);
        EXPECT_TRUE(g->errors.empty());
    }
}

// An Image line with a cell side below 1 must change nothing and raise no error. The last line
// shows that even a missing file goes unnoticed.
TEST_F(CommandsTest, ImageWithACellSideBelowOneDoesNothingAtAll) {
    const char* lines[] = {
        "Image,hero.bmp,0,32",
        "Image,hero.bmp,32,0",
        "Image,hero.bmp,-4,32",
        "Image,hero.bmp,32,$FFFFFFFF",
        "Image,missing.bmp,0,0",  // not even the file is looked at
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        auto g = Fresh();
        TChara& door = g->Chara(2);
        // The first load sets 16 x 16 cells, which gives 96 / 16 = 6 rows. The checks below
        // compare against this state.
        ASSERT_TRUE(g->Run(&door, {"Image,hero.bmp,16,16"}));
        TImageList* before = door.ImageList;
        // The variable count is noted so the test can show the rejected line added no entry.
        const int entries = g->F().FVariable->Count();
        EXPECT_TRUE(g->Run(&door, {line}));
        EXPECT_TRUE(g->errors.empty());
        EXPECT_EQ(door.CellWidth, 16);
        EXPECT_EQ(door.CellHeight, 16);
        EXPECT_EQ(door.ImageList, before);
        EXPECT_EQ(door.DrCount, 6);
        // A single image list means the rejected line built no second one.
        EXPECT_EQ(g->F().FImageLists.size(), 1u);
        EXPECT_EQ(g->F().FVariable->Count(), entries);
    }
}

TEST_F(CommandsTest, BackSetsTheBackgroundWithYellowTransparent) {
    std::vector<TColor> px(4 * 2, clRed);
    // Index 1 of the 4-wide bitmap is pixel (1, 0). It is the one yellow pixel, and it must come
    // out white, as transparent.
    px[1] = clYellow;
    dir.WriteBmp("bg.bmp", 4, 2, px);
    EXPECT_TRUE(game->Run(nullptr, {"Back,bg.bmp"}));
    const TImageList& map = game->F().FMap;
    ASSERT_EQ(map.Count(), 1);
    EXPECT_EQ(map.Width(), 4);
    EXPECT_EQ(map.Height(), 2);
    EXPECT_EQ(DrawnPixel(map, 0, 0), clRed);
    EXPECT_EQ(DrawnPixel(map, 1, 0), clWhite);
}

TEST_F(CommandsTest, LaterBackReplacesTheBackgroundInView) {
    dir.WriteSolidBmp("red.bmp", 8, 6, clRed);
    dir.WriteSolidBmp("blue.bmp", 8, 6, clBlue);
    dir.WriteSolidBmp("wide.bmp", 12, 6, clRed);
    struct Case {
        const char* second;
        int width;
        TColor colour;
    };
    // Whatever the size or colour of the second file, the background keeps one image. Its width
    // and colour follow the later Back.
    const Case cases[] = {
        {"Back,blue.bmp", 8, clBlue},  // same size
        {"Back,wide.bmp", 12, clRed},  // another size
        {"Back,red.bmp", 8, clRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        auto g = Fresh();
        ASSERT_TRUE(g->Run(nullptr, {"Back,red.bmp", c.second}));
        const TImageList& map = g->F().FMap;
        EXPECT_EQ(map.Count(), 1);
        EXPECT_EQ(map.Width(), c.width);
        EXPECT_EQ(DrawnPixel(map, 0, 0), c.colour);
    }
}

TEST_F(CommandsTest, RestartRunningBackAgainKeepsOneBackground) {
    dir.WriteSolidBmp("bg.bmp", 8, 6, clBlue);
    // Writing the stage again makes each Restart run /Start, and so its Back, once more.
    dir.WriteStage("/Start\nBack,bg.bmp\n");
    auto g = Fresh();
    ASSERT_TRUE(g->Restart());
    ASSERT_TRUE(g->Restart());
    // Two restarts still leave a single background image, not one per run.
    EXPECT_EQ(g->F().FMap.Count(), 1);
    EXPECT_EQ(DrawnPixel(g->F().FMap, 0, 0), clBlue);
}

TEST_F(CommandsTest, FailingBackLeavesTheBackgroundAlone) {
    dir.WriteSolidBmp("bg.bmp", 8, 6, clBlue);
    dir.Write("junk.bmp", "this is not a bitmap");
    struct Case {
        const char* line;
        const char* error;
    };
    // A file that cannot be opened and a file whose bitmap is invalid each give their own error
    // text.
    const Case cases[] = {
        {"Back,missing.bmp", "ﾌｧｲﾙ missing.bmp は開けません."},
        {"Back,junk.bmp", "ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto g = Fresh();
        ASSERT_TRUE(g->Run(nullptr, {"Back,bg.bmp"}));
        // The Player.Pos line after the failing Back shows whether the run went on. Run returns
        // false and Player stays hidden.
        EXPECT_FALSE(g->Run(nullptr, {c.line, "Player.Pos,1,1"}));
        ASSERT_EQ(g->errors.size(), 1u);
        EXPECT_EQ(g->errors[0], c.error);
        EXPECT_FALSE(g->Player().Visible);  // the run ended at the failing line
        // The background loaded before the failure stays, with its count, width and colour
        // unchanged.
        EXPECT_EQ(g->F().FMap.Count(), 1);
        EXPECT_EQ(g->F().FMap.Width(), 8);
        EXPECT_EQ(DrawnPixel(g->F().FMap, 0, 0), clBlue);
    }
}

TEST_F(CommandsTest, DataSizesTheBufferAndTheClientAreaToTheMap) {
    std::vector<TColor> px(50 * 30, clRed);
    // The one blue pixel at (0, 0) shows that FDataMap holds the map's pixels and not only its
    // size.
    px[0] = clBlue;
    dir.WriteBmp("map.bmp", 50, 30, px);
    dir.WriteSolidBmp("bg.bmp", 70, 90, clWhite);
    // Whatever the size of the background, and whichever comes first.
    for (const auto& lines : {std::vector<std::string>{"Back,bg.bmp", "Data,map.bmp"},
                              std::vector<std::string>{"Data,map.bmp", "Back,bg.bmp"},
                              std::vector<std::string>{"Door.Data,map.bmp"}}) {
        SCOPED_TRACE(lines[0]);
        auto g = Fresh();
        ASSERT_TRUE(g->Run(nullptr, lines));
        TfmMain& f = g->F();
        EXPECT_EQ(f.FDataMap->Width(), 50);
        EXPECT_EQ(f.FDataMap->Height(), 30);
        EXPECT_EQ(f.FDataMap->Pixel(0, 0), clBlue);
        EXPECT_EQ(f.FDataMap->Pixel(1, 0), clRed);
        // The 70 x 90 background never sets these sizes, whether Back runs before or after Data.
        EXPECT_EQ(f.FBuffer->Width(), 50);
        EXPECT_EQ(f.FBuffer->Height(), 30);
        EXPECT_EQ(f.ClientWidth(), 50);
        EXPECT_EQ(f.ClientHeight(), 30);
    }
}

TEST_F(CommandsTest, FailingDataChangesNoSize) {
    dir.WriteSolidBmp("map.bmp", 50, 30, clRed);
    // This file starts with the "BM" bitmap marker but has only filler after it. It fails while
    // being read, not while being opened.
    dir.Write("junk.bmp", std::string("BM") + std::string(60, '\x01'));
    for (const char* line : {"Data,missing.bmp", "Data,junk.bmp"}) {
        SCOPED_TRACE(line);
        auto g = Fresh();
        ASSERT_TRUE(g->Run(nullptr, {"Data,map.bmp"}));
        // Each failure gives exactly one error, and the map, buffer and client size keep the 50 x
        // 30 of the earlier load.
        EXPECT_FALSE(g->Run(nullptr, {line}));
        EXPECT_EQ(g->errors.size(), 1u);
        TfmMain& f = g->F();
        EXPECT_EQ(f.FDataMap->Width(), 50);
        EXPECT_EQ(f.FDataMap->Pixel(0, 0), clRed);
        EXPECT_EQ(f.FBuffer->Width(), 50);
        EXPECT_EQ(f.ClientWidth(), 50);
        EXPECT_EQ(f.ClientHeight(), 30);
    }
}

// The five handler commands.
TEST_F(CommandsTest, EachHandlerCommandSetsOnlyItsOwnField) {
    struct Field {
        const char* word;
        // A pointer to member lets one loop check every handler field against all the others.
        Script TChara::*field;
    };
    const Field fields[] = {
        {"OnTouch", &TChara::OnTouch}, {"OnEnd", &TChara::OnEnd},         {"OnOut", &TChara::OnOut},
        {"OnShift", &TChara::OnShift}, {"OnNoShift", &TChara::OnNoShift},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.word);
        auto g = Fresh();
        TChara& door = g->Chara(2);
        // The quoted token stays a single line with its comma, while "Hide" is a line of its own.
        ASSERT_TRUE(g->Run(nullptr, {std::string("Door.") + f.word + ",Hide,\"Pos,1,2\""}));
        EXPECT_EQ(LinesOf(door.*f.field), (std::vector<std::string>{"Hide", "Pos,1,2"}));
        for (const Field& other : fields) {
            if (other.field == f.field) continue;
            EXPECT_EQ(door.*other.field, nullptr) << other.word;
        }
        // Replacing refills the same list; a lone keyword removes it.
        const TStringList* list = (door.*f.field).get();
        // The "=" form splits its text on commas as well, so "Radius,3" becomes two lines. The
        // list pointer is the same as before, so the list was refilled in place.
        ASSERT_TRUE(g->Run(&door, {std::string(f.word) + "=Radius,3"}));
        EXPECT_EQ((door.*f.field).get(), list);
        EXPECT_EQ(LinesOf(door.*f.field), (std::vector<std::string>{"Radius", "3"}));
        // A bare keyword sets the handler to null. Given again while it is already null, it leaves
        // it null.
        ASSERT_TRUE(g->Run(&door, {f.word}));
        EXPECT_EQ(door.*f.field, nullptr);
        ASSERT_TRUE(g->Run(&door, {f.word}));
        EXPECT_EQ(door.*f.field, nullptr);
        // Nothing of this ran the handler.
        EXPECT_FALSE(door.Visible);
        EXPECT_EQ(door.Radius, 0);
    }
}

TEST_F(CommandsTest, HandlerLinesAreTheLinesTokens) {
    using V = std::vector<std::string>;
    struct Case {
        const char* line;
        std::optional<V> lines;
    };
    // Each comma token becomes one line. A quoted token keeps its commas, and doubled quotes
    // inside it stand for one quote. Tabs and spaces around a token are trimmed. An empty token
    // gives an empty line. A bare "OnTouch" gives no list at all.
    const Case cases[] = {
        {"OnTouch,Hide", V{"Hide"}},
        {"OnTouch,Pos,1,2", V{"Pos", "1", "2"}},
        {"OnTouch,\"Pos,100,200\",Hide", V{"Pos,100,200", "Hide"}},
        {"OnTouch,\"Say \"\"hi\"\"\"", V{"Say \"hi\""}},
        {"OnTouch,", V{""}},
        {"OnTouch=", V{""}},
        {"OnTouch=Hide", V{"Hide"}},
        {"OnTouch=Player.Hide,Bang", V{"Player.Hide", "Bang"}},
        {"OnTouch,,Hide", V{"", "Hide"}},
        {"OnTouch", std::nullopt},
        {"OnTouch,Hide\t,  Bang ", V{"Hide", "Bang"}},
        // Unknown handler words, and words in another letter case, do nothing.
        {"OnClick,Hide", std::nullopt},
        {"Ontouch,Hide", std::nullopt},
        {"ONTOUCH,Hide", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto g = Fresh();
        TChara& door = g->Chara(2);
        // Pos makes Door visible first, so a Hide that ran would show up as Visible being false.
        ASSERT_TRUE(g->Run(&door, {"Pos,5,5", c.line}));
        EXPECT_EQ(LinesOf(door.OnTouch), c.lines);
        // Neither the handler nor a block of the word ran.
        EXPECT_TRUE(door.Visible);
        EXPECT_EQ(door.Radius, 0);
    }
}

TEST_F(CommandsTest, HandlerCommandNeedsATarget) {
    // With no target, both handler lines complete without error but set nothing on any character.
    EXPECT_TRUE(game->Run(nullptr, {"OnTouch,Hide", "OnShift,Hide"}));
    for (const auto& c : game->F().FCharas) {
        EXPECT_EQ(c->OnTouch, nullptr);
        EXPECT_EQ(c->OnShift, nullptr);
    }
    // A "." prefix names the character from a script that has no target.
    EXPECT_TRUE(game->Run(nullptr, {"Player.OnShift,\"Motion,4,5\""}));
    EXPECT_EQ(LinesOf(game->Player().OnShift), (std::vector<std::string>{"Motion,4,5"}));
}

TEST_F(CommandsTest, RunningAHandler) {
    struct Case {
        const char* set;
        std::function<void(TestGame&)> check;
    };
    const Case cases[] = {
        {"Door.OnTouch,Hide", [](TestGame& g) { EXPECT_FALSE(g.Chara(2).Visible); }},
        {"Door.OnTouch,Player.Hide",
         [](TestGame& g) {
             EXPECT_TRUE(g.Chara(2).Visible);
             EXPECT_FALSE(g.Player().Visible);
         }},
        // A block call from a handler runs with the handler's character as target.
        {"Door.OnTouch,Bang",
         [](TestGame& g) {
             EXPECT_EQ(g.Chara(2).Radius, 7);
             EXPECT_EQ(g.Player().Radius, 0);
         }},
        {"Door.OnTouch,,Hide", [](TestGame& g) { EXPECT_FALSE(g.Chara(2).Visible); }},
        {"Door.OnTouch,", [](TestGame& g) { EXPECT_TRUE(g.Chara(2).Visible); }},
        {"Door.OnTouch,\"Pos,100,200\",Radius,4",
         [](TestGame& g) {
             EXPECT_EQ(g.Chara(2).X, 100);
             EXPECT_EQ(g.Chara(2).Radius, 0);  // "Radius" alone and "4" are block names
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        auto g = Fresh();
        TChara& door = g->Chara(2);
        // Both characters are placed, so they start visible and a Hide on either one can be seen.
        ASSERT_TRUE(g->Run(nullptr, {"Door.Pos,5,5", "Player.Pos,6,6", c.set}));
        ASSERT_NE(door.OnTouch, nullptr);
        // The handler is run straight away from the test, inside the guard, instead of waiting for
        // a touch during play.
        EXPECT_TRUE(g->app.Guard(&g->F().Timer, [&] { g->F().RunScript(&door, door.OnTouch); }));
        c.check(*g);
    }
}

TEST_F(CommandsTest, HandlerThatReplacesItselfGoesOnOverItsNewLines) {
    TChara& door = Door();
    ASSERT_TRUE(game->Run(&door, {"OnTouch,\"OnTouch,\"\"Pos,1,2\"\",\"\"Radius,9\"\"\",Hide"}));
    ASSERT_EQ(LinesOf(door.OnTouch),
              (std::vector<std::string>{"OnTouch,\"Pos,1,2\",\"Radius,9\"", "Hide"}));
    EXPECT_TRUE(game->app.Guard(&game->F().Timer, [&] { game->F().RunScript(&door, door.OnTouch); }));
    // Line 0 refilled the list; the run went on with the new line 1.
    EXPECT_EQ(LinesOf(door.OnTouch), (std::vector<std::string>{"Pos,1,2", "Radius,9"}));
    EXPECT_EQ(door.Radius, 9);
    EXPECT_FALSE(door.Visible);
}

TEST_F(CommandsTest, HandlerThatRemovesItselfWhileRunning) {
    // What follows the removing line is ours to choose; it must never read the released list.
    for (const char* handler : {"Door.OnEnd,OnEnd,Hide,Hide,Hide", "Door.OnEnd,Bang,OnEnd,Radius,Hide"}) {
        SCOPED_TRACE(handler);
        auto g = Fresh();
        TChara& door = g->Chara(2);
        ASSERT_TRUE(g->Run(nullptr, {handler}));
        EXPECT_TRUE(g->app.Guard(&g->F().Timer, [&] { g->F().RunScript(&door, door.OnEnd); }));
        // The run leaves OnEnd null and reports no error.
        EXPECT_EQ(door.OnEnd, nullptr);
        EXPECT_TRUE(g->errors.empty());
    }
}

}  // namespace
