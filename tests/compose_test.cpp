// The composed frame, pixel by pixel: the cleared buffer, the background with its yellow holes,
// the characters in list order, and the player behind or in front of the scenery.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/TestStage.h"

namespace {

using TChara = TfmMain::TChara;

constexpr TColor kGrey = 0x808080;     // the background
constexpr TColor kMagenta = 0xFF00FF;  // the player
constexpr TColor kGreen = 0x00FF00;    // A
constexpr TColor kTeal = 0x808000;     // B

// An 8 x 8 stage. The attribute map is red on the left half (x < 4) and blue on the right.
// The background is grey with yellow holes in column 5 (y 0..1) and column 1 (y 0..1).
// Sprites are solid 2 x 2 cells whose hot point is their top-left corner.
std::vector<TColor> HalfBlueMap() {
    std::vector<TColor> px(64);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) px[static_cast<std::size_t>(y * 8 + x)] = x < 4 ? clRed : clBlue;
    return px;
}

std::vector<TColor> HoledBackground() {
    std::vector<TColor> px(64, kGrey);
    for (int y = 0; y < 2; ++y) {
        px[static_cast<std::size_t>(y * 8 + 5)] = clYellow;
        px[static_cast<std::size_t>(y * 8 + 1)] = clYellow;
    }
    return px;
}

const char* kSprites =
    "/Player\nImage p.bmp,2,2\nHotPt -1,-1\nPos 0,6\n"
    "/Chr A\nImage a.bmp,2,2\nHotPt -1,-1\nType Stop\n"
    "/Chr B\nImage b.bmp,2,2\nHotPt -1,-1\nType Stop\n";

struct ComposeTest : ::testing::Test {
    TempDir dir;
    TestGame game;

    void Load(const std::string& start = "Back bg.bmp\nData map.bmp") {
        dir.WriteBmp("map.bmp", 8, 8, HalfBlueMap());
        dir.WriteBmp("bg.bmp", 8, 8, HoledBackground());
        dir.WriteSolidBmp("p.bmp", 2, 2, kMagenta);
        dir.WriteSolidBmp("a.bmp", 2, 2, kGreen);
        dir.WriteSolidBmp("b.bmp", 2, 2, kTeal);
        dir.WriteStage(std::string(kSprites) + "/Start\n" + start + "\n");
        ASSERT_TRUE(game.Show());
    }
    TChara& P() { return game.Player(); }
    TChara& A() { return game.Chara(2); }
    TChara& B() { return game.Chara(3); }
    void Place(TChara& c, int x, int y) {
        c.Visible = true;
        c.X = x;
        c.Y = y;
    }
    TBitmap Picture() { return game.Shown(); }
    TColor At(int x, int y) { return Picture().Pixel(x, y); }
    void TickOk() {
        ASSERT_TRUE(game.Tick());
        ASSERT_TRUE(game.errors.empty()) << game.errors.front();
    }
};

struct PixelCase {
    int x, y;
    TColor colour;
};

void ExpectPixels(ComposeTest& t, const std::vector<PixelCase>& cases) {
    for (const PixelCase& k : cases)
        EXPECT_EQ(t.At(k.x, k.y), k.colour) << "at " << k.x << "," << k.y;
}

TEST_F(ComposeTest, BackgroundOverWhiteWithItsHolesLeftWhite) {
    Load();
    TickOk();
    ASSERT_EQ(Picture().Width(), 8);
    ASSERT_EQ(Picture().Height(), 8);
    ExpectPixels(*this, {{5, 0, clWhite}, {5, 1, clWhite}, {1, 0, clWhite}, {0, 0, kGrey},
                         {6, 0, kGrey}, {5, 2, kGrey}, {7, 7, kGrey}});
}

TEST_F(ComposeTest, EveryFrameStartsFromWhite) {
    Load();
    Place(A(), 5, 0);  // shows through the hole in column 5
    TickOk();
    ASSERT_EQ(At(5, 0), kGreen);
    A().X = 2;
    A().Y = 4;
    TickOk();
    ExpectPixels(*this, {{5, 0, clWhite}, {5, 1, clWhite}, {2, 4, kGreen}});
}

TEST_F(ComposeTest, PlayerOnBlueShowsOnlyThroughTheHolesOfTheBackground) {
    Load();
    Place(P(), 4, 0);  // covers (4..5, 0..1); the hole is column 5
    TickOk();
    ExpectPixels(*this, {{5, 0, kMagenta}, {5, 1, kMagenta}, {4, 0, kGrey}, {4, 1, kGrey}});
}

TEST_F(ComposeTest, PlayerOnBlueIsCoveredByTheCharacters) {
    Load();
    Place(P(), 4, 0);
    Place(A(), 5, 1);  // over the player's visible column
    TickOk();
    ExpectPixels(*this, {{5, 0, kMagenta}, {5, 1, kGreen}, {6, 2, kGreen}});
}

TEST_F(ComposeTest, PlayerOffBlueIsDrawnOverEverything) {
    Load();
    struct Case {
        const char* name;
        int x, y;
        std::vector<PixelCase> pixels;
    };
    // A and B sit on the sprite's place in every case.
    const Case cases[] = {
        {"on red", 2, 4, {{2, 4, kMagenta}, {3, 5, kMagenta}, {4, 4, kTeal}}},
        {"on red over a hole", 0, 0, {{1, 0, kMagenta}, {0, 0, kMagenta}}},
        {"partly outside the map", -1, 3, {{0, 3, kMagenta}, {0, 4, kMagenta}, {1, 3, kTeal}}},
        // Above the blue half: a point outside the map is not blue.
        {"above the map", 4, -1, {{4, 0, kMagenta}, {5, 0, kMagenta}, {6, 0, kTeal}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Place(P(), k.x, k.y);
        Place(A(), k.x, k.y);
        Place(B(), k.x + 1, k.y);
        TickOk();
        ExpectPixels(*this, k.pixels);
    }
}

TEST_F(ComposeTest, PlayerIsDrawnWhateverItsVisibleFlag) {
    Load();
    for (bool blue : {false, true}) {
        SCOPED_TRACE(blue ? "behind" : "in front");
        P().X = blue ? 4 : 2;
        P().Y = blue ? 0 : 4;
        P().Visible = false;
        TickOk();
        EXPECT_EQ(At(blue ? 5 : 2, blue ? 0 : 4), kMagenta);
    }
}

TEST_F(ComposeTest, LaterCharactersCoverEarlierOnes) {
    Load();
    Place(A(), 2, 4);
    Place(B(), 3, 5);
    TickOk();
    ExpectPixels(*this, {{2, 4, kGreen}, {3, 4, kGreen}, {3, 5, kTeal}, {4, 6, kTeal}, {2, 5, kGreen}});
    // Hidden characters are left out.
    B().Visible = false;
    TickOk();
    ExpectPixels(*this, {{3, 5, kGreen}, {4, 6, kGrey}});
}

TEST_F(ComposeTest, ACharacterHiddenDuringItsOwnStepIsDrawnInThatFrame) {
    Load();
    Place(A(), 2, 4);
    Place(B(), 4, 6);
    A().InBottom = 0;
    A().OnOut = std::make_shared<TStringList>();
    A().OnOut->Add("Hide");
    A().OnOut->Add("B.Hide");  // B comes later: it is out of this frame already
    TickOk();
    EXPECT_FALSE(A().Visible);
    ExpectPixels(*this, {{2, 4, kGreen}, {4, 6, kGrey}});
    TickOk();
    EXPECT_EQ(At(2, 4), kGrey);
}

TEST_F(ComposeTest, WithoutABackgroundCharactersAreDrawnOnWhite) {
    Load("Data map.bmp");
    Place(A(), 2, 4);
    Place(P(), 4, 0);  // on blue: behind nothing
    TickOk();
    ExpectPixels(*this, {{2, 4, kGreen}, {0, 0, clWhite}, {7, 7, clWhite}, {4, 0, kMagenta}, {5, 1, kMagenta}});
}

TEST_F(ComposeTest, CharactersThatCannotBeDrawnLeaveNoTraceAndRaiseNothing) {
    Load();
    struct Case {
        const char* name;
        void (*set)(TChara& c);
    };
    const Case cases[] = {
        {"no image list", [](TChara& c) { c.ImageList = nullptr; }},
        {"frame beyond the sheet", [](TChara& c) {
             c.Motion = {5};
             c.C = 0;
             c.Type = TfmMain::TMoveType::Stop;
             c.OnEnd = std::make_shared<TStringList>();  // back to frame 5 on every tick
             c.OnEnd->Add("C 0");
         }},
        {"row before the sheet", [](TChara& c) {
             c.DrCount = 2;  // frame 0, row -1: index -1
             c.Dr = -1;
         }},
        {"no rows", [](TChara& c) { c.DrCount = 0; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TestGame g2;  // a fresh form per case, on the same stage
        ASSERT_TRUE(g2.Show());
        TChara& a = g2.Chara(2);
        a.Visible = true;
        a.X = 2;
        a.Y = 4;
        k.set(a);
        ASSERT_TRUE(g2.Tick());
        EXPECT_TRUE(g2.errors.empty());
        EXPECT_EQ(g2.Shown().Pixel(2, 4), kGrey);
    }
}

TEST_F(ComposeTest, WithoutAnAttributeMapThePictureStaysWhite) {
    Load("Back bg.bmp");
    Place(A(), 2, 4);
    TickOk();
    ASSERT_EQ(Picture().Width(), 640);
    ASSERT_EQ(Picture().Height(), 480);
    ExpectPixels(*this, {{0, 0, clWhite}, {2, 4, clWhite}, {639, 479, clWhite}});
}

TEST_F(ComposeTest, PictureFollowsTheClientSizeAcrossRestarts) {
    Load();
    TickOk();
    ASSERT_EQ(Picture().Width(), 8);

    // A larger map: the whole frame is shown, not cut at the first picture's size.
    std::vector<TColor> big(12 * 10, clRed);
    dir.WriteBmp("big.bmp", 12, 10, big);
    dir.WriteSolidBmp("bigbg.bmp", 12, 10, kGrey);
    dir.WriteStage(std::string(kSprites) + "/Start\nBack bigbg.bmp\nData big.bmp\nA.Pos 10,8\n");
    ASSERT_TRUE(game.Restart());
    EXPECT_EQ(Picture().Width(), 8) << "the frame in view stays until the next one is finished";
    TickOk();
    EXPECT_EQ(game.F().ClientWidth(), 12);
    ASSERT_EQ(Picture().Width(), 12);
    ASSERT_EQ(Picture().Height(), 10);
    ExpectPixels(*this, {{11, 9, kGreen}, {10, 8, kGreen}, {9, 9, kGrey}, {11, 0, kGrey}, {0, 9, kGrey}});

    // A smaller one.
    dir.WriteSolidBmp("small.bmp", 4, 3, clRed);
    dir.WriteStage(std::string(kSprites) + "/Start\nData small.bmp\nA.Pos 2,1\n");
    ASSERT_TRUE(game.Restart());
    TickOk();
    ASSERT_EQ(Picture().Width(), 4);
    ASSERT_EQ(Picture().Height(), 3);
    ExpectPixels(*this, {{3, 2, kGreen}, {2, 1, kGreen}});
}

// ---- The picture in view ----

TEST_F(ComposeTest, TheWindowShowsTheBufferTheFrameWasComposedIn) {
    Load();
    EXPECT_EQ(game.F().ShownPicture(), nullptr) << "no frame before the first tick";
    TickOk();
    EXPECT_EQ(game.F().ShownPicture(), game.F().FBuffer.get());
}

TEST_F(ComposeTest, AFrameCutShortOrAResizedBufferNeverReachesTheWindow) {
    Load();
    Place(A(), 2, 4);
    TickOk();
    const TBitmap before = Picture();
    // A handler loads a larger attribute map, which resizes the buffer, and then fails: what the
    // window paints while the error box is open, and after it, is the frame before.
    dir.WriteSolidBmp("big.bmp", 12, 10, clRed);
    A().InBottom = 0;
    A().OnOut = std::make_shared<TStringList>();
    A().OnOut->Add("Data big.bmp");
    A().OnOut->Add("Back no-such-file.bmp");
    std::vector<TBitmap> duringBox;
    game.onErrorBox = [&](const ErrorBox&) { duringBox.push_back(Picture()); };
    ASSERT_FALSE(game.Tick());
    ASSERT_EQ(duringBox.size(), 1u);
    EXPECT_EQ(duringBox[0].Data(), before.Data());
    EXPECT_EQ(duringBox[0].Width(), 8);
    EXPECT_EQ(Picture().Data(), before.Data());
    EXPECT_EQ(game.F().FBuffer->Width(), 12);
    // The next tick that finishes shows its frame, at the new size, in the buffer itself.
    A().OnOut.reset();
    ASSERT_TRUE(game.Tick());
    EXPECT_EQ(game.errors.size(), 1u);
    EXPECT_EQ(game.F().ShownPicture(), game.F().FBuffer.get());
    EXPECT_EQ(Picture().Width(), 12);
    EXPECT_EQ(At(2, 4), kGreen);
}

}  // namespace
