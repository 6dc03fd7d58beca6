// The name registry: Put and Get on their own, and the entries that loading a stage writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "game/Variable.h"
#include "tests/TestStage.h"

namespace {

using TVariable = TfmMain::TVariable;

std::vector<std::string> Entries(const TVariable& v) {
    std::vector<std::string> out;
    for (int i = 0; i < v.Count(); ++i) out.push_back(v.Entry(i));
    return out;
}

TEST(Registry, GetOfMissingNameIsMinusOne) {
    TVariable v;
    EXPECT_EQ(v.Get("Dog"), -1);
    EXPECT_EQ(v.Get(""), -1);
    EXPECT_EQ(v.Count(), 0);
}

TEST(Registry, ValuesReadBackExactly) {
    const std::int32_t values[] = {0, 1, 7, -1, -42, 2147483647, -2147483647 - 1};
    TVariable v;
    for (std::int32_t value : values) {
        SCOPED_TRACE(value);
        v.Put("n", value);
        EXPECT_EQ(v.Get("n"), value);
        EXPECT_EQ(v.Entry(0), "n=" + std::to_string(value));
    }
    EXPECT_EQ(v.Count(), 1);
}

TEST(Registry, EntriesKeepTheOrderInWhichTheyWereFirstMade) {
    TVariable v;
    v.Put("Start", 0);
    v.Put("Player", 1);
    v.Put("Dog", 2);
    v.Put("Player", 5);
    EXPECT_EQ(Entries(v), (std::vector<std::string>{"Start=0", "Player=5", "Dog=2"}));
}

TEST(Registry, PutInOtherLetterCaseOverwritesAndTakesTheNewCase) {
    TVariable v;
    v.Put("Dog", 2);
    v.Put("DOG", 3);
    EXPECT_EQ(Entries(v), (std::vector<std::string>{"DOG=3"}));
    EXPECT_EQ(v.Get("dog"), 3);
    EXPECT_EQ(v.Get("Dog"), 3);
    EXPECT_EQ(v.Get("DOG"), 3);
}

TEST(Registry, MatchingIgnoresLetterCaseOnly) {
    struct Case {
        const char* stored;
        const char* asked;
        bool found;
    };
    const Case cases[] = {
        {"Dog", "dOG", true},
        {"Dog", "Dog ", false},      // blanks count
        {"Dog", " Dog", false},
        {"Big Dog", "BigDog", false},
        {"il:Hero.bmp,32,32", "IL:HERO.BMP,32,32", true},
        {"Dog", "Do", false},        // no prefixes
        {"Do", "Dog", false},
        // Full-width Latin letters of Shift-JIS fold too: "Ａ" (82 60) and "ａ" (82 81).
        {"\x82\x60", "\x82\x81", true},
        // A trail byte that looks like an ASCII letter is not a letter: "ア" (83 41) is not 83 61.
        {"\x83\x41", "\x83\x61", false},
        {"Dog", "Ｄｏｇ", false},
        // Every letter that has a case folds: Greek and Cyrillic in Shift-JIS and in UTF-8.
        {"\x83\x9F", "\x83\xBF", true},
        {"\x84\x40\x84\x41", "\x84\x70\x84\x71", true},
        {"\xCE\x91", "\xCE\xB1", true},
        {"\xCE\x91", "\x83\xBF", false},  // a UTF-8 and a Shift-JIS spelling stay apart
        {"Stra\xC3\x9F" "e", "STRASSE", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " / " + c.asked);
        TVariable v;
        v.Put(c.stored, 9);
        EXPECT_EQ(v.Get(c.asked), c.found ? 9 : -1);
    }
}

TEST(Registry, NameWithEqualsSignIsStoredButNeverFound) {
    TVariable v;
    v.Put("a=b", 4);
    v.Put("a=b", 5);
    // Each Put appends: the name never matches its own entry.
    EXPECT_EQ(Entries(v), (std::vector<std::string>{"a=b=4", "a=b=5"}));
    EXPECT_EQ(v.Get("a=b"), -1);
    // The part before the "=" finds the first entry, whose value text still holds "=".
    EXPECT_EQ(v.Get("a"), -1);
    EXPECT_EQ(v.Get("A"), -1);
    // A later Put of that part overwrites the first entry whole.
    v.Put("A", 6);
    EXPECT_EQ(Entries(v), (std::vector<std::string>{"A=6", "a=b=5"}));
    EXPECT_EQ(v.Get("a"), 6);
}

TEST(Registry, EarlierEntryAnswersBeforeAnEqualsSignEntry) {
    TVariable v;
    v.Put("a", 1);
    v.Put("a=b", 2);
    EXPECT_EQ(v.Get("a"), 1);
    v.Put("a", 3);
    EXPECT_EQ(Entries(v), (std::vector<std::string>{"a=3", "a=b=2"}));
}

TEST(Registry, StoredMinusOneLooksLikeAMissingName) {
    TVariable v;
    v.Put("x", -1);
    EXPECT_EQ(v.Get("x"), -1);
    EXPECT_EQ(v.Count(), 1);
}

TEST(Registry, SheetKeyIsNoBlockForTheInterpreter) {
    TVariable v;
    v.Put("il:a.bmp,8,8", 0, TVariable::Kind::Sheet);
    EXPECT_EQ(v.Get("il:a.bmp,8,8"), 0);
    EXPECT_EQ(v.GetBlock("il:a.bmp,8,8"), -1);
    // A block of the same name takes the entry over, and is a block again.
    v.Put("IL:A.BMP,8,8", 3);
    EXPECT_EQ(v.GetBlock("il:a.bmp,8,8"), 3);
    EXPECT_EQ(v.Count(), 1);
}

// The block name of a value is the one written last among the block entries that hold it. The
// registry finds it without a walk; a walk over a model of the entries says what it must find,
// after every write of a long random run that writes names over and over (as restarts do), turns
// them into sheet keys and back, and writes values far from any block index.
TEST(Registry, BlockNameOfFindsTheNameWrittenLastForAValue) {
    struct Model {
        std::string name;
        std::int32_t value;
        bool block;
        std::uint64_t written;
    };
    const auto folded = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    const std::vector<std::string> names = {"a", "B", "cc", "Dd", "eee", "F"};
    const std::vector<std::int32_t> values = {0, 1, 2, 3, 5, -7, 2'000'000'000};
    std::mt19937 rng(20);
    TVariable v;
    std::vector<Model> model;
    std::uint64_t clock = 0;
    for (int step = 0; step < 20000; ++step) {
        std::string name = names[rng() % names.size()];
        if (rng() % 2) std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
        const std::int32_t value = values[rng() % values.size()];
        const bool block = rng() % 4 != 0;
        v.Put(name, value, block ? TVariable::Kind::Block : TVariable::Kind::Sheet);
        auto it = std::find_if(model.begin(), model.end(), [&](const Model& m) { return folded(m.name) == folded(name); });
        if (it == model.end()) it = model.insert(model.end(), Model{});
        *it = {name, value, block, ++clock};
        for (const std::int32_t asked : values) {
            const Model* last = nullptr;
            for (const Model& m : model)
                if (m.block && m.value == asked && (last == nullptr || m.written > last->written)) last = &m;
            const std::optional<std::string> want = last ? std::optional<std::string>(last->name) : std::nullopt;
            ASSERT_EQ(v.BlockNameOf(asked), want) << "step " << step << ", value " << asked;
        }
    }
}

// Registry entries that loading writes.
class RegistryStage : public ::testing::Test {
protected:
    TempDir dir;
    TestGame game;
};

TEST_F(RegistryStage, LoadWritesFixedNamesAndBlockNamesInFileOrder) {
    dir.WriteStage(
        "/Chr Player\n"
        "/Chr Dog\n"
        "/Evt Bark\n"
        "/Chr\n"  // empty name: listed, not registered
        "/Chr Cat\n");
    ASSERT_TRUE(game.Show());
    EXPECT_EQ(Entries(*game.F().FVariable),
              (std::vector<std::string>{"Start=0", "Player=1", "Dog=2", "Bark=3", "Cat=5"}));
    EXPECT_EQ(game.F().FCharas.size(), 6u);
}

TEST_F(RegistryStage, FixedNamesAreWrittenEvenWhenTheStageFileIsMissing) {
    EXPECT_FALSE(game.Show());
    EXPECT_EQ(game.Get("Start"), 0);
    EXPECT_EQ(game.Get("Player"), 1);
}

TEST_F(RegistryStage, SameNameTwiceMapsToTheLaterBlock) {
    dir.WriteStage("/Chr Dog\n/Chr dog\n");
    ASSERT_TRUE(game.Show());
    EXPECT_EQ(game.F().FCharas.size(), 4u);
    EXPECT_EQ(game.Get("Dog"), 3);
    EXPECT_EQ(Entries(*game.F().FVariable), (std::vector<std::string>{"Start=0", "Player=1", "dog=3"}));
}

TEST_F(RegistryStage, FixedNameInOtherCaseTakesOverTheEntry) {
    dir.WriteStage(
        "/Evt player\n"
        "Radius,3\n"
        "/Chr Dog\n"
        "Player\n"  // calls the block now registered as Player, with Dog as target
        "/Start\n"
        "Player.Pos,5,5\n");
    ASSERT_TRUE(game.Show());
    EXPECT_EQ(game.Get("Player"), 2);
    EXPECT_EQ(game.F().FVariable->Entry(1), "player=2");
    EXPECT_EQ(game.Chara(3).Radius, 3);
    EXPECT_TRUE(game.Chara(2).Visible);
    EXPECT_EQ(game.Chara(2).X, 5);
    // The fixed player stays index 1 and untouched.
    EXPECT_EQ(game.F().FPlayer, &game.Chara(1));
    EXPECT_FALSE(game.Player().Visible);
}

TEST_F(RegistryStage, RestartWithTheSameFileKeepsEveryIndex) {
    dir.WriteStage("/Chr Dog\n/Evt Bark\nHide\n/Chr Cat\n");
    ASSERT_TRUE(game.Show());
    const auto before = Entries(*game.F().FVariable);
    ASSERT_TRUE(game.Restart());
    EXPECT_EQ(Entries(*game.F().FVariable), before);
}

TEST_F(RegistryStage, BlockNamedLikeASheetKeyIsReadAsTheCachedListIndex) {
    dir.WriteSolidBmp("s.bmp", 16, 16, clRed);
    dir.WriteStage(
        "/Chr Player\n"
        "Image,s.bmp,8,8\n"
        "/Evt il:s.bmp,8,8\n");  // registered while the file is read, before any definition
    // One namespace: the key finds the block's index 2, read as a position in the list of
    // image lists, which is empty.
    EXPECT_FALSE(game.Show());
    ASSERT_EQ(game.errors.size(), 1u);
    EXPECT_EQ(game.errors[0], "ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています.");
    EXPECT_TRUE(game.F().FImageLists.empty());
    EXPECT_EQ(game.Player().CellWidth, 8);
    EXPECT_EQ(game.Player().ImageList, nullptr);
}

}  // namespace
