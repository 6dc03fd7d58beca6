// Sprite sheets: cutting into cells column by column, the row count, the cache in the registry
// and its reuse across characters and restarts, and the failure path.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/TestStage.h"

namespace {

using TChara = TfmMain::TChara;

// Every pixel of a sheet says where it stands: red = x, green = y, blue = 0x40 (never yellow).
TColor Where(int x, int y) { return static_cast<TColor>((x & 0xFF) | ((y & 0xFF) << 8) | (0x40 << 16)); }

// Fills the pixels row by row, top row first, so entry y * w + x holds Where(x, y). Because x and
// y are masked to 8 bits, every sheet here is at most 256 wide and tall, so each pixel's value is
// unique.
std::vector<TColor> WherePixels(int w, int h) {
    std::vector<TColor> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px.push_back(Where(x, y));
    return px;
}

// Image index of list drawn onto white at (0, 0).
TBitmap DrawCell(const TImageList& list, int index) {
    // The bitmap is filled with white first, so any pixel the cell does not paint reads as white
    // rather than whatever a new bitmap holds.
    TBitmap out(list.Width(), list.Height());
    TCanvas canvas(out);
    canvas.FillRect(0, 0, out.Width(), out.Height(), clWhite);
    list.Draw(canvas, 0, 0, index);
    return out;
}

class SpritesTest : public ::testing::Test {
protected:
    // The stage declares Player, A and B. A and B are reached as characters 2 and 3 through A()
    // and B().
    void SetUp() override {
        dir.WriteStage("/Chr Player\n/Chr A\n/Chr B\n");
        ASSERT_TRUE(game.Show());
    }
    // LoadImage as the Image command calls it; false when it raised (the error is in errors).
    bool Cut(TChara& c, const std::string& file, int w, int h) {
        return game.app.Guard(nullptr, [&] { game.F().LoadImage(&c, file, w, h); });
    }
    TChara& A() { return game.Chara(2); }
    TChara& B() { return game.Chara(3); }
    std::vector<std::string> Entries() {
        std::vector<std::string> out;
        // Entries come back in registry order, so the tests can compare whole sequences, order
        // included.
        for (int i = 0; i < game.F().FVariable->Count(); ++i) out.push_back(game.F().FVariable->Entry(i));
        return out;
    }

    TempDir dir;
    TestGame game;
};

TEST_F(SpritesTest, CellsAreCutColumnByColumn) {
    using Corner = std::pair<int, int>;
    struct Case {
        int sheetW, sheetH, w, h;
        std::vector<Corner> corners;  // top-left of each cell, in list order
        int drCount;
    };
    // Cells run down each column before moving to the next. A sheet gets ceil(sheetW / w) columns
    // and ceil(sheetH / h) rows, and DrCount counts only full rows. For example, 20 x 70 cut at 8
    // x 30 gives 3 columns and 3 rows, so 9 cells, and DrCount is 70 / 30 = 2. A 64 x 32 sheet cut
    // at 64 x 64 still gives one cell, with DrCount 0.
    const Case cases[] = {
        {256, 128, 64, 64, {{0, 0}, {0, 64}, {64, 0}, {64, 64}, {128, 0}, {128, 64}, {192, 0}, {192, 64}}, 2},
        {100, 100, 64, 64, {{0, 0}, {0, 64}, {64, 0}, {64, 64}}, 1},
        {64, 32, 64, 64, {{0, 0}}, 0},
        {96, 64, 32, 48, {{0, 0}, {0, 48}, {32, 0}, {32, 48}, {64, 0}, {64, 48}}, 1},
        {20, 70, 8, 30, {{0, 0}, {0, 30}, {0, 60}, {8, 0}, {8, 30}, {8, 60}, {16, 0}, {16, 30}, {16, 60}}, 2},
        {5, 5, 1, 5, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sheetW) + "x" + std::to_string(c.sheetH) + " / " + std::to_string(c.w) +
                     "x" + std::to_string(c.h));
        // Naming the file after its size gives each case its own file, so no case writes over a
        // sheet an earlier case cut.
        const std::string file = "s" + std::to_string(c.sheetW) + "_" + std::to_string(c.sheetH) + ".bmp";
        dir.WriteBmp(file, c.sheetW, c.sheetH, WherePixels(c.sheetW, c.sheetH));
        ASSERT_TRUE(Cut(A(), file, c.w, c.h));
        const TImageList* list = A().ImageList;
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(A().DrCount, c.drCount);
        EXPECT_EQ(A().CellWidth, c.w);
        EXPECT_EQ(A().CellHeight, c.h);
        EXPECT_EQ(list->Width(), c.w);
        EXPECT_EQ(list->Height(), c.h);
        ASSERT_EQ(list->Count(), static_cast<int>(c.corners.size()));
        for (std::size_t i = 0; i < c.corners.size(); ++i) {
            SCOPED_TRACE("cell " + std::to_string(i));
            const auto [cx, cy] = c.corners[i];
            const TBitmap cell = DrawCell(*list, static_cast<int>(i));
            // Every pixel of the cell that lies on the sheet is the sheet's pixel there.
            const int onW = std::min(c.w, c.sheetW - cx);
            const int onH = std::min(c.h, c.sheetH - cy);
            // The product is taken in 64 bits so that onW * onH cannot overflow int.
            EXPECT_EQ(list->OpaquePixels(static_cast<int>(i)), std::int64_t{onW} * onH);
            for (int y = 0; y < onH; ++y)
                for (int x = 0; x < onW; ++x)
                    ASSERT_EQ(cell.Pixel(x, y), Where(cx + x, cy + y)) << "at " << x << "," << y;
        }
    }
}

TEST_F(SpritesTest, FrameAndDirectionPickTheCell) {
    dir.WriteBmp("walk.bmp", 256, 128, WherePixels(256, 128));
    TChara& a = A();
    ASSERT_TRUE(game.Run(&a, {"Image,walk.bmp,64,64", "HotPt,-1,-1", "Pos,0,0", "Motion,0,1,2,3"}));
    struct Case {
        int c, dr;
        int cx, cy;  // the sheet corner the drawn cell starts at
    };
    // With two rows listed column by column, frame f and direction d give cell f * 2 + d. C 3 with
    // Dr 1 is cell 7, whose corner is (192, 64). Dr 3 on this sheet with DrCount 2 still lands on
    // the second row. Motion 0,1,2,3 makes the frame equal C.
    const Case cases[] = {{0, 0, 0, 0}, {2, 0, 128, 0}, {2, 1, 128, 64}, {3, 1, 192, 64}, {1, 3, 64, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE("C " + std::to_string(c.c) + " Dr " + std::to_string(c.dr));
        a.C = c.c;
        a.Dr = c.dr;
        TBitmap out(64, 64);
        TCanvas canvas(out);
        a.Draw(canvas);
        // Checking the first and last pixel shows the whole 64 x 64 cell came from one place on
        // the sheet.
        EXPECT_EQ(out.Pixel(0, 0), Where(c.cx, c.cy));
        EXPECT_EQ(out.Pixel(63, 63), Where(c.cx + 63, c.cy + 63));
    }
}

TEST_F(SpritesTest, PartialCellsAreDrawnByFrameNumber) {
    dir.WriteBmp("odd.bmp", 100, 100, WherePixels(100, 100));
    TChara& a = A();
    ASSERT_TRUE(game.Run(&a, {"Image,odd.bmp,64,64", "HotPt,-1,-1", "Pos,0,0", "Motion,0,1,2,3"}));
    ASSERT_EQ(a.DrCount, 1);
    // DrCount is 1, yet the list holds 4 cells: 2 columns of 2. Frame f with Dr 0 draws cell f
    // itself, so frame 1 shows the partial lower cell of column 0 at (0, 64), not column 1.
    const std::pair<int, int> corners[] = {{0, 0}, {0, 64}, {64, 0}, {64, 64}};
    for (int f = 0; f < 4; ++f) {
        SCOPED_TRACE(f);
        a.C = f;
        TBitmap out(64, 64);
        TCanvas canvas(out);
        a.Draw(canvas);
        EXPECT_EQ(out.Pixel(0, 0), Where(corners[f].first, corners[f].second));
    }
}

TEST_F(SpritesTest, CutSheetIsRegisteredUnderItsKeys) {
    dir.WriteSolidBmp("chr.bmp", 64, 100, clRed);
    const auto before = Entries();
    ASSERT_TRUE(Cut(A(), "chr.bmp", 32, 48));
    auto expected = before;
    // Each cut adds two entries: the key holds the list's index in FImageLists, and the DrCount
    // key holds the number of full rows.
    expected.push_back("il:chr.bmp,32,48=0");
    expected.push_back("il:chr.bmp,32,48,DrCount=2");
    EXPECT_EQ(Entries(), expected);
    ASSERT_EQ(game.F().FImageLists.size(), 1u);
    EXPECT_EQ(&game.F().FImageLists[0]->list, A().ImageList);
    // 2 columns of 3 cells: the third row is partial and DrCount leaves it out.
    EXPECT_EQ(A().ImageList->Count(), 6);
    EXPECT_EQ(A().DrCount, 2);

    // The same file at another cell size is a new key, so it is cut again. It gives 4 columns and
    // ceil(100 / 16) = 7 rows, and DrCount 100 / 16 = 6. Its list gets index 1.
    ASSERT_TRUE(Cut(A(), "chr.bmp", 16, 16));
    EXPECT_EQ(game.Get("il:chr.bmp,16,16"), 1);
    EXPECT_EQ(game.Get("il:chr.bmp,16,16,DrCount"), 6);
    EXPECT_EQ(game.F().FImageLists.size(), 2u);
    EXPECT_EQ(game.F().FVariable->Count(), static_cast<int>(before.size()) + 4);
}

TEST_F(SpritesTest, SecondCharacterSharesTheListWithoutReadingTheFile) {
    dir.WriteSolidBmp("hero.bmp", 64, 64, clRed);
    ASSERT_TRUE(Cut(A(), "hero.bmp", 32, 32));
    // Removing the file proves that B's cut is served from the registry and never opens the file.
    fs::remove(dir.Path() / "hero.bmp");
    const int entries = game.F().FVariable->Count();
    ASSERT_TRUE(Cut(B(), "hero.bmp", 32, 32));
    EXPECT_TRUE(game.errors.empty());
    EXPECT_EQ(B().ImageList, A().ImageList);
    EXPECT_EQ(B().DrCount, 2);
    EXPECT_EQ(B().CellWidth, 32);
    EXPECT_EQ(game.F().FImageLists.size(), 1u);
    EXPECT_EQ(game.F().FVariable->Count(), entries);
}

// The key uses the lowercased file name, so Hero.bmp and HERO.BMP map to the one entry
// il:hero.bmp,32,32.
TEST_F(SpritesTest, FileNamesThatDifferOnlyInLetterCaseShareAList) {
    dir.WriteSolidBmp("hero.bmp", 64, 64, clRed);
    ASSERT_TRUE(Cut(A(), "Hero.bmp", 32, 32));
    fs::remove(dir.Path() / "hero.bmp");
    ASSERT_TRUE(Cut(B(), "HERO.BMP", 32, 32));
    EXPECT_EQ(B().ImageList, A().ImageList);
    EXPECT_EQ(game.F().FImageLists.size(), 1u);
    EXPECT_EQ(game.Get("il:hero.bmp,32,32"), 0);
}

TEST_F(SpritesTest, AnotherNameOfTheSameFileCutsAgain) {
    dir.WriteSolidBmp("hero.bmp", 64, 64, clRed);
    ASSERT_TRUE(Cut(A(), "hero.bmp", 32, 32));
    // The key is built from the name as written, not as a resolved path, so ./hero.bmp misses the
    // cache and cuts a second list.
    ASSERT_TRUE(Cut(B(), "./hero.bmp", 32, 32));
    EXPECT_NE(B().ImageList, A().ImageList);
    EXPECT_EQ(game.F().FImageLists.size(), 2u);
}

// FImageLists and the registry entries survive Restart. After the file is removed, both characters
// still get the first list, with no error and no new entry.
TEST_F(SpritesTest, RestartReusesEveryCutSheet) {
    dir.WriteSolidBmp("hero.bmp", 64, 64, clRed);
    dir.WriteStage(
        "/Chr Player\n"
        "Image,hero.bmp,32,32\n"
        "/Chr Dog\n"
        "Image,HERO.bmp,32,32\n");
    ASSERT_TRUE(game.Restart());
    ASSERT_EQ(game.F().FImageLists.size(), 1u);
    TImageList* list = game.Player().ImageList;
    ASSERT_NE(list, nullptr);
    const int entries = game.F().FVariable->Count();

    fs::remove(dir.Path() / "hero.bmp");
    ASSERT_TRUE(game.Restart());
    EXPECT_TRUE(game.errors.empty());
    EXPECT_EQ(game.F().FImageLists.size(), 1u);
    EXPECT_EQ(game.Player().ImageList, list);
    EXPECT_EQ(game.Chara(2).ImageList, list);
    EXPECT_EQ(game.Chara(2).DrCount, 2);
    EXPECT_EQ(game.F().FVariable->Count(), entries);
}

// Each case uses a fresh game, so FImageLists starts with only the ok.bmp list.
TEST_F(SpritesTest, FailedCutLeavesAnEmptyUnregisteredList) {
    dir.WriteSolidBmp("ok.bmp", 16, 48, clRed);
    dir.Write("junk.bmp", "not a bitmap at all");
    struct Case {
        const char* file;
        const char* error;
    };
    const Case cases[] = {
        {"missing.bmp", "ﾌｧｲﾙ missing.bmp は開けません."},
        {"junk.bmp", "ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TestGame g;
        ASSERT_TRUE(g.Show());
        TChara& a = g.Chara(2);
        ASSERT_TRUE(g.Run(&a, {"Image,ok.bmp,16,16"}));
        TImageList* old = a.ImageList;
        const int entries = g.F().FVariable->Count();

        // The error stops the script, so Pos never runs and the character stays hidden.
        EXPECT_FALSE(g.Run(&a, {std::string("Image,") + c.file + ",8,4", "Pos,1,1"}));
        ASSERT_EQ(g.errors.size(), 1u);
        EXPECT_EQ(g.errors[0], c.error);
        EXPECT_FALSE(a.Visible);
        // The cell size is already set to 8 x 4 when loading fails, while ImageList and DrCount
        // keep the ok.bmp values. DrCount is 48 / 16 = 3.
        EXPECT_EQ(a.CellWidth, 8);
        EXPECT_EQ(a.CellHeight, 4);
        EXPECT_EQ(a.ImageList, old);
        EXPECT_EQ(a.DrCount, 3);
        // The failed cut still appends a list, but it is empty and no key names it, so Get returns
        // -1.
        ASSERT_EQ(g.F().FImageLists.size(), 2u);
        EXPECT_EQ(g.F().FImageLists[1]->list.Count(), 0);
        EXPECT_EQ(g.F().FVariable->Count(), entries);
        EXPECT_EQ(g.Get(std::string("il:") + c.file + ",8,4"), -1);

        // The next try cuts again and appends a further list.
        EXPECT_FALSE(g.Run(&a, {std::string("Image,") + c.file + ",8,4"}));
        // With no key cached, every retry cuts again and appends yet another list.
        EXPECT_EQ(g.F().FImageLists.size(), 3u);
    }
}

// Unlike junk.bmp, an empty file does not raise. It is registered at index 0 with zero cells and
// DrCount 0.
TEST_F(SpritesTest, EmptySheetGivesARegisteredListWithoutCells) {
    dir.Write("empty.bmp", "");
    ASSERT_TRUE(Cut(A(), "empty.bmp", 8, 8));
    ASSERT_NE(A().ImageList, nullptr);
    EXPECT_EQ(A().ImageList->Count(), 0);
    EXPECT_EQ(A().DrCount, 0);
    EXPECT_EQ(game.Get("il:empty.bmp,8,8"), 0);
    EXPECT_EQ(game.Get("il:empty.bmp,8,8,DrCount"), 0);
    // A record without rows draws nothing and does not fail.
    TBitmap out(8, 8);
    TCanvas canvas(out);
    A().Draw(canvas);
    EXPECT_EQ(out.Pixel(0, 0), clWhite);
}

// Restarting with a stage that no longer declares Dog keeps the list at index 0 with its pixels
// intact, as the Where(5, 7) check shows.
TEST_F(SpritesTest, ListsOutliveTheCharactersThatUsedThem) {
    dir.WriteBmp("hero.bmp", 16, 16, WherePixels(16, 16));
    dir.WriteStage("/Chr Dog\nImage,hero.bmp,16,16\n");
    ASSERT_TRUE(game.Restart());
    TImageList* list = game.Chara(2).ImageList;
    dir.WriteStage("/Chr Player\n");
    ASSERT_TRUE(game.Restart());
    ASSERT_EQ(game.F().FImageLists.size(), 1u);
    EXPECT_EQ(&game.F().FImageLists[0]->list, list);
    EXPECT_EQ(DrawCell(*list, 0).Pixel(5, 7), Where(5, 7));
}

}  // namespace
