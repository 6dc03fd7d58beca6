// The stage checker: every kind of finding on a small stage at its exact line, stages that must
// give no finding at all, and the exit status of quenwick --check.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "shell/author/Check.h"
#include "tests/RunProgram.h"
#include "tests/TestStage.h"


namespace {

using Kind = Finding::Kind;

struct Expected {
    int line;
    Kind kind;
};

struct Case {
    const char* name;
    const char* stage;
    std::vector<Expected> findings;  // all of them, in order
    const char* textHas = "";        // a piece of the first finding's text
};

// Bitmaps that the stages below name: a 64 x 48 walkable map and background, a sheet.
void WriteArt(const TempDir& dir) {
    dir.WriteSolidBmp("map.bmp", 64, 48, 0x0000FF);
    dir.WriteSolidBmp("back.bmp", 64, 48, 0x00FF00);
    dir.WriteSolidBmp("hero.bmp", 48, 16, 0xFF0000);  // three frames of 16 x 16
}

std::vector<Expected> Kinds(const std::vector<Finding>& f) {
    std::vector<Expected> out;
    for (const Finding& x : f) out.push_back({x.line, x.kind});
    return out;
}

bool operator==(const Expected& a, const Expected& b) { return a.line == b.line && a.kind == b.kind; }

void PrintTo(const Expected& e, std::ostream* os) { *os << "{" << e.line << ", kind " << static_cast<int>(e.kind) << "}"; }

std::string Texts(const std::vector<Finding>& f) {
    std::string s;
    for (const Finding& x : f) s += FormatFinding(x) + "\n";
    return s;
}

// Lines past the 4,095 bytes the game reads: a Motion of 601 frames cut inside its 586th token,
// and a short line followed by blanks, which loses nothing.
const std::string kCutMotion = [] {
    std::string s = "/Chr Dog\nMotion,1";
    for (int i = 0; i < 600; ++i) s += ",123456";
    return s + "\n";
}();
const std::string kLongBlanks = "/Chr Dog\nHide" + std::string(5000, ' ') + "\n";

const Case kCases[] = {
    {"UnknownWord", "/Chr Player\nBnag\n", {{2, Kind::UnknownWord}}, "Bnag is neither a command nor a block"},
    {"WrongCaseCommand", "/Chr Player\npos,1,2\n", {{2, Kind::UnknownWord}}, "did you mean `Pos`? (letter case counts)"},
    {"MistypedCommand", "/Chr Player\nImgae,hero.bmp,16,16\n", {{2, Kind::UnknownWord}}, "did you mean `Image`?"},
    {"MistypedBlockName", "/Evt Jump\nHide\n/Chr Dog\nJmup\n", {{1, Kind::UncalledBlock}, {4, Kind::UnknownWord}}, "did you mean `Jump`?"},
    {"HandlerWordWithASmallO", "/Chr Player\nonShift,Hide\n", {{2, Kind::UnknownWord}}, "did you mean `OnShift`?"},
    {"NothingNearEnough", "/Chr Player\nQwerty\n", {{2, Kind::UnknownWord}}, "this line does nothing"},
    {"UnknownWordWithoutTarget", "/Start\nBnag\n", {{2, Kind::UnknownWord}}, "neither a command nor a block"},
    {"TooFewTokens", "/Chr Player\nC,0\nPos,10\n", {{3, Kind::TooFewTokens}},
     "Pos needs 2 numbers (x and y); with fewer, this line is tried as a block name and does nothing"},
    {"TooFewTokensInABlockCalledLater", "/Evt Jump\nImage,hero.bmp,32\n", {{1, Kind::UncalledBlock}, {2, Kind::TooFewTokens}}, "Image needs"},
    {"TargetFreeKeywordAlone", "/Start\nBack\n", {{2, Kind::TooFewTokens}}, "Back needs a file name"},
    {"NoTargetForACommand", "/Start\nHide\n", {{2, Kind::NoTarget}}, "as in Player.Hide"},
    {"NoTargetForABlockCall", "/Evt Jump\nHide\n/Start\nJump\n", {{4, Kind::NoTarget}}, "calling the block Jump"},
    {"NoTargetForAHandler", "/Start\nOnTouch,Hide\n", {{2, Kind::NoTarget}}, "OnTouch needs a target"},
    {"UnknownHandlerWithoutTarget", "/Start\nOnClick,Hide\n", {{2, Kind::UnknownHandler}}, "OnClick is none"},
    {"PrefixNamesNoBlock", "/Chr Dog\nGhost.Hide\n", {{2, Kind::PrefixNotBlock}}, "Ghost, before the \".\""},
    {"UnknownHandler", "/Chr Dog\nOnClick,Hide\n/Evt OnClick\nHide\n", {{2, Kind::UnknownHandler}, {3, Kind::UncallableName}}, "OnClick is none"},
    {"HandlerInWrongCase", "/Chr Dog\nOntouch,Hide\n", {{2, Kind::UnknownHandler}}, "did you mean `OnTouch`?"},
    {"MistypedHandler", "/Chr Dog\nOnTuoch,Hide\n", {{2, Kind::UnknownHandler}}, "did you mean `OnTouch`?"},
    {"UnknownType", "/Chr Dog\nType,fall\n", {{2, Kind::UnknownType}}, "Type fall"},
    {"TypeWithAnEmptyWord", "/Chr Dog\nType,\n", {{2, Kind::UnknownType}}, "Type "},
    {"NumberFallsBackToDefault", "/Chr Dog\nPos,5px,3\n", {{2, Kind::NumberDefault}}, "5px is not a number"},
    {"TwoBadNumbersOnOneLine", "/Chr Dog\nHotPt,a,b\n", {{2, Kind::NumberDefault}, {2, Kind::NumberDefault}, {2, Kind::HotPointFar}}, ""},
    {"BadNumberInAHandlerLine", "/Chr Dog\nOnEnd,\"C,one\"\n", {{2, Kind::NumberDefault}, {2, Kind::EndEveryTick}}, "one is not"},
    {"CellBelowOne", "/Chr Dog\nImage,nothere.bmp,0,16\n", {{2, Kind::CellBelowOne}}, "at least 1"},
    {"EmptyCommandWord", "/Chr Dog\n,Hide\n", {{2, Kind::EmptyWord}}, "empty"},
    {"CallOfADefinitionWhoseLinesAreGone", "/Chr Early\nPos,1,1\n/Chr Dog\nEarly\n", {{4, Kind::BlockWithoutLines}},
     "Early is a /Chr block"},
    {"HandlerCallsADefinition", "/Chr Dog\nOnTouch,Later\n/Chr Later\nHide\n",
     {{2, Kind::BlockWithoutLines}, {2, Kind::NeverTouched}}, ""},
    {"SplitHandler", "/Chr Dog\nOnTouch,Pos,1,2\n", {{2, Kind::SplitHandler}, {2, Kind::NeverTouched}},
     "OnTouch gets 3 lines, one per token: Pos, 1 and 2; a line of several words must be one quoted token, as in "
     "OnTouch,\"Pos,1,2\""},
    {"SplitHandlerOfAValidKeyword", "/Start\nPlayer.OnShift,Hide,Motion,4,5\n", {{2, Kind::SplitHandler}, {2, Kind::ShiftOnce}},
     "as in OnShift,Hide,\"Motion,4,5\""},
    {"SplitHandlerReplacedLater", "/Chr Dog\nOnTouch,Type,Fall\nOnTouch,Hide\n",
     {{2, Kind::SplitHandler}, {3, Kind::NeverTouched}},
     "OnTouch,\"Type,Fall\""},
    {"SplitHandlerInACallableBlock", "/Evt Land\nOnEnd,Radius,4\n", {{1, Kind::UncalledBlock}, {2, Kind::SplitHandler}}, ""},
    {"MisspeltHandlerLineIsNoSplit", "/Chr Dog\nOnTouch,\"Pos,1,2\",Bnag\n", {{2, Kind::UnknownWord}, {2, Kind::NeverTouched}},
     "Bnag"},
    {"ShiftHandlerOfAnotherCharacter", "/Chr Dog\nOnShift,Hide\n", {{2, Kind::HandlerNeverRuns}},
     "OnShift of Dog never runs"},
    {"TouchHandlerOfThePlayer", "/Start\nPlayer.OnTouch,Hide\n", {{2, Kind::HandlerNeverRuns}}, "OnTouch of the player"},
    {"OutHandlerOfThePlayer", "/Chr Player\nOnOut,Hide\n", {{2, Kind::HandlerNeverRuns}}, "OnOut of the player"},
    {"EndHandlerOfTheStartBlock", "/Start\nStart.OnEnd,Hide\n", {{2, Kind::HandlerNeverRuns}}, "Start block"},
    {"NeverRunsSetByAHandler", "/Chr Player\nOnShift,\"Player.OnOut,Hide\"\n", {{2, Kind::HandlerNeverRuns}, {2, Kind::ShiftOnce}}, ""},
    {"BitmapMissingAtLoad", "/Chr Dog\nImage,gone.bmp,16,16\nTypo\n/Start\nHide\n",
     {{2, Kind::ErrorBox}, {3, Kind::UnknownWord}, {5, Kind::NoTarget}}, "gone.bmp"},
    {"ErrorInsideACalledBlock", "/Evt Paint\nHide\nBack,gone.bmp\n/Start\nPlayer.Paint\n", {{2, Kind::HidePlayer}, {3, Kind::ErrorBox}},
     "loading stops at this line"},
    {"EndlessBlockCall", "/Evt Loop\nLoop\n/Start\nPlayer.Loop\n", {{2, Kind::ErrorBox}}, ""},
    {"NoStageFile", nullptr, {{0, Kind::ErrorBox}}, "Stage4.dat"},
    {"BitmapMissingInAHandler", "/Chr Dog\nRadius,4\nOnTouch,\"Back,gone.bmp\"\n/Start\nPlayer.Radius,4\n",
     {{3, Kind::BadBitmap}}, "gone.bmp cannot be loaded"},
    {"BitmapNotABitmapInABlock", "/Evt Dress\nImage,Stage4.dat,16,16\n", {{1, Kind::UncalledBlock}, {2, Kind::BadBitmap}}, ""},
    {"NestedHandlerLine", "/Chr Dog\nOnTouch,\"OnEnd,Bnag\"\n", {{2, Kind::UnknownWord}, {2, Kind::NeverTouched}}, "Bnag"},
    {"SeveralKindsOnOneLineInOrder", "/Start\nGhost.Pos,1\n", {{2, Kind::NoTarget}, {2, Kind::PrefixNotBlock}}, ""},
    // What the loader takes in silence.
    {"TagWithABlank", "/ Chr Dog\nHide\n", {{1, Kind::TagMistake}}, "did you mean /Chr Dog?"},
    {"TagInSmallLetters", "/chr Dog\nHide\n", {{1, Kind::TagMistake}}, "did you mean /Chr Dog?"},
    {"EventTagInCapitals", "/EVT Bark\nHide\n", {{1, Kind::TagMistake}}, "did you mean /Evt Bark?"},
    {"StartInCapitals", "/START\nHide\n", {{1, Kind::TagMistake}}, "takes the name Start over from the Start block; did you mean /Start?"},
    {"PlayerInSmallLetters", "/Chr player\nHide\n", {{1, Kind::TagMistake}}, "did you mean /Chr Player?"},
    {"TheSameNameOnTwoTags", "/Chr Dog\nHide\n/Evt dog\nHide\n", {{3, Kind::DuplicateName}, {3, Kind::UncalledBlock}}, "dog names the block of line 4 too"},
    {"DoubleSlashInABlock", "/Chr Dog\nHide\n// a note\nHide\n", {{3, Kind::DoubleSlash}}, "not a comment"},
    {"CurlyQuotesInUtf8", "/Evt Dog\nBack,\u201Cback.bmp\u201D\n", {{1, Kind::UncalledBlock}, {2, Kind::BadBitmap}, {2, Kind::CurlyQuote}},
     "cannot be loaded"},
    {"LineCutInsideAToken", kCutMotion.c_str(), {{2, Kind::LineCut}},
     "this line is 4208 bytes long, and the game reads only its first 4095: it keeps 586 of its 602 tokens, the last "
     "of them `12345`, cut from `123456`; the rest is never read"},
    {"LineLongOnlyByBlanks", kLongBlanks.c_str(), {}, ""},
    {"CurlyQuotesInShiftJis", "/Evt Dog\nPos,\x81\x67" "1\x81\x68,2\n", {{1, Kind::UncalledBlock}, {2, Kind::NumberDefault}, {2, Kind::CurlyQuote}}, ""},
    // What the load leaves that can never work.
    {"TouchOfACharacterWithoutRadius", "/Chr Dog\nPos,5,5\nOnTouch,Hide\n/Chr Player\nRadius,5\n",
     {{3, Kind::NeverTouched}}, "OnTouch of Dog never runs: Dog has no Radius"},
    {"TouchWhileThePlayerHasNoRadius", "/Chr Dog\nPos,5,5\nRadius,4\nOnTouch,Hide\n", {{4, Kind::NeverTouched}},
     "the player has no Radius"},
    {"TouchWithARadiusGivenLater", "/Chr Dog\nPos,5,5\nOnTouch,Hide\n/Evt Grow\nRadius,5\n", {{4, Kind::UncalledBlock}}, ""},
    {"OutBelowTheMapWithoutFalling", "/Chr Rock\nPos,5,5\nOnOut,Hide\n", {{3, Kind::NeverOut}},
     "its area's bottom, 480, lies below the map (48 high)"},
    {"OutOfAFallingRock", "/Chr Rock\nPos,5,5\nType,Fall\nOnOut,Hide\n", {{1, Kind::FallsOutOfSight}}, ""},
    {"FrameBeyondTheSheet", "/Chr Dog\nImage,hero.bmp,16,16\nMotion,0,5\nPos,5,5\n", {{3, Kind::NothingShown}},
     "frame 5: hero.bmp has 3 columns of 16 x 16 cells (frames 0 to 2), so Dog shows nothing in that frame"},
    {"RowBeforeTheSheet", "/Chr Dog\nImage,hero.bmp,16,8\nDr,-1\nPos,5,5\n", {{3, Kind::NothingShown}}, "row -1"},
    {"CellTallerThanTheSheet", "/Chr Dog\nImage,hero.bmp,16,32\nPos,5,5\n", {{2, Kind::NothingShown}},
     "cells of 16 x 32 are taller than hero.bmp"},
};

// The case's name, where a failure or a listing of the tests shows the parameter.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CheckCase : public ::testing::TestWithParam<Case> {};

TEST_P(CheckCase, FindsTheMistakeAtItsLine) {
    const Case& c = GetParam();
    TempDir dir;
    WriteArt(dir);
    if (c.stage != nullptr) dir.WriteStage(std::string("/Start\nBack,back.bmp\nData,map.bmp\n") + c.stage);
    const int shift = c.stage != nullptr ? 3 : 0;  // the lines written in front of the case's stage
    std::vector<Expected> expected = c.findings;
    for (Expected& e : expected)
        if (e.line > 0) e.line += shift;
    const std::vector<Finding> found = CheckStage();
    EXPECT_EQ(Kinds(found), expected) << Texts(found);
    EXPECT_NE(Texts(found).find(c.textHas), std::string::npos) << Texts(found);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CheckCase, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Findings about the stage file as a whole: each stage is written as it stands.
TEST(Check, FindsWhatTheWholeStageLacks) {
    const Case cases[] = {
        {"NoDataLine", "/Chr Player\nPos,1,1\n/Start\nBack,back.bmp\n", {{3, Kind::NoMap}}, "has no Data line"},
        {"NoStartBlockAtAll", "/Chr Player\nPos,1,1\n", {{1, Kind::NoMap}}, "has no Data line"},
        {"AByteOrderMark", "\xEF\xBB\xBF/Chr Player\nPos,5,5\n/Start\nData,map.bmp\n", {{1, Kind::TagMistake}},
         "byte-order mark"},
        {"ThePlayerOnAWall", "/Chr Player\nPos,5,5\n/Start\nData,back.bmp\n", {{2, Kind::PlayerStuck}, {4, Kind::NoWalkable}},
         "the player starts at 5,5, on a map pixel of 0,255,0, which is a wall"},
        {"ThePlayerOutsideTheMap", "/Chr Player\nPos,500,5\n/Start\nData,map.bmp\n", {{2, Kind::PlayerStuck}},
         "outside the attribute map (64 x 48)"},
        {"APlayerThatDoesNotWalk", "/Chr Player\nPos,5,5\nType,Stop\n/Start\nData,back.bmp\n", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteArt(dir);
        dir.WriteStage(c.stage);
        const std::vector<Finding> found = CheckStage();
        EXPECT_EQ(Kinds(found), c.findings) << Texts(found);
        if (!found.empty()) EXPECT_NE(found.front().text.find(c.textHas), std::string::npos) << Texts(found);
    }
}

// Everything the language allows, used as meant: not one finding.
TEST(Check, ACleanStageHasNoFinding) {
    TempDir dir;
    WriteArt(dir);
    dir.WriteStage(
        "A title line before any block\n"
        "/*notes: Bnag,Pos,1 are never looked at\n"
        "Bnag\n"
        "/Chr Player\n"
        "Image,hero.bmp,16,16\n"
        "HotPt,0,1\n"
        "Radius,6\n"
        "Length,$4\n"
        "Motion,0,1,,2\n"
        "Pos=10,20\n"
        "OnShift,\"Length,8\",\"Motion,0,1\"\n"
        "OnNoShift,\"Length,4\"\n"
        "/Chr Dog\n"
        "Image,hero.bmp,16,16\n"
        "Radius,6\n"
        "Type,Stop\n"
        "In 0 0 640 480\n"
        "Dr,0\n"
        "C,-1\n"
        "OnTouch,\"Pos,1,2\",Bark,\"Player.Pos,3,4\",\n"
        "OnEnd=\n"
        "OnOut,\n"
        "Later\n"  // a definition that stands later still has its lines
        "/Chr Later\n"
        "Hide\n"
        "/Evt Bark\n"
        "  Dog.Hide\n"
        "\n"
        "Back,back.bmp\n"
        "OnTouch,Hide\n"
        "/Evt Pos\n"  // a block named like a keyword, called by a short Pos
        "C,0\n"
        "/Start\n"
        "Back,\"back.bmp\"\n"
        "Data,map.bmp\n"
        "Player.Pos,1\n"
        "Dog.Bark\n"
        "Dog.OnTouch\n");
    const std::vector<Finding> found = CheckStage();
    EXPECT_TRUE(found.empty()) << Texts(found);
}

// Changes the current folder for the life of the object.
struct InFolder {
    fs::path old = fs::current_path();
    explicit InFolder(const fs::path& p) { fs::current_path(p); }
    ~InFolder() { fs::current_path(old); }
};

TEST(Check, TheDemoStageHasNoFinding) {
    InFolder in(fs::path(QUENWICK_SOURCE_DIR) / "examples" / "stage4");
    const std::vector<Finding> found = CheckStage();
    EXPECT_TRUE(found.empty()) << Texts(found);
}

// Lines that run later are looked at one by one: the handler that a handler line sets is looked
// at too, but a block call is not followed into the block's lines; a block that calls itself is
// one ring of calls, said once.
TEST(Check, HandlersOfHandlersAreLookedAtAndBlockCallsAreNotFollowed) {
    TempDir dir;
    WriteArt(dir);
    dir.WriteStage("/Chr Dog\nOnTouch,\"OnTouch,Pos,9,9\",\"Back,gone.bmp\"\nRadius,5\n/Evt Loop\nLoop\nPlayer.Loop\n"
                   "/Start\nData,map.bmp\nPlayer.Radius,5\n");
    const std::vector<Finding> found = CheckStage();
    EXPECT_EQ(Kinds(found), (std::vector<Expected>{{2, Kind::BadBitmap}, {2, Kind::SplitHandler}, {5, Kind::CallCycle}}))
        << Texts(found);
}

using Result = ProgramResult;

TEST(CheckCommand, ExitsZeroWhenCleanOneWithFindingsTwoForUsage) {
    TempDir clean;
    WriteArt(clean);
    clean.WriteStage("/Chr Player\nPos,1,2\n/Start\nData,map.bmp\n");
    const Result ok = RunProgram({"--check", clean.Path().string()});
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.out, "");

    // Findings name the stage file as the folder was named, from where the program started, so
    // that an editor can open it: here games/a/Stage4.dat, from the folder above games.
    TempDir top;
    fs::create_directories(top.Path() / "games" / "a");
    WriteFile(top.Path() / "games" / "a" / "Stage4.dat", "/Chr Player\r\nPos,1\r\n\r\nBnag\r\n");
    const Result bad = RunProgram({"--check", "games/a"});
    EXPECT_EQ(bad.status, 1) << bad.err;
    EXPECT_EQ(bad.out,
              "games/a/Stage4.dat:1: warning: the stage has no Data line, so it has no attribute map: the picture stays "
              "white and the player can never move; load one in the Start block, as in Data,map.bmp\n"
              "games/a/Stage4.dat:2: warning: Pos needs 2 numbers (x and y); with fewer, this line is tried as a block "
              "name and does nothing\n"
              "games/a/Stage4.dat:4: warning: Bnag is neither a command nor a block; this line does nothing\n");
    EXPECT_EQ(bad.err, "");

    // The check needs no --headless; a missing folder or an unknown option is a usage error.
    EXPECT_EQ(RunProgram({"--check", (clean.Path() / "no-such-folder").string()}).status, 2);
    EXPECT_EQ(RunProgram({"--check", "--no-such-option", clean.Path().string()}).status, 2);
    // No stage file at all: one finding for the file as a whole.
    TempDir empty;
    const Result none = RunProgram({"--check", empty.Path().string()});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out.rfind((empty.Path() / "Stage4.dat").string() + ": error: the stage cannot be loaded", 0), 0u)
        << none.out;
}

// --format=json says what the lines say, one object a finding, with the same exit status; an
// empty array for a clean stage; the format goes only with --check.
TEST(CheckCommand, FindingsAsJsonAreTheLinesFindings) {
    TempDir top;
    fs::create_directories(top.Path() / "games" / "a");
    WriteFile(top.Path() / "games" / "a" / "Stage4.dat", "/Chr Player\r\nPos,1\r\n\r\nBnag \"x\"\r\n/Start\nData,m.bmp\n");
    const Result lines = RunProgram({"--check", "games/a"});
    const Result json = RunProgram({"--check", "--format=json", "games/a"});
    EXPECT_EQ(json.status, lines.status);
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json.out));
    ASSERT_TRUE(doc.isArray()) << json.out;
    std::string again;
    for (const QJsonValue& v : doc.array()) {
        const QJsonObject f = v.toObject();
        EXPECT_TRUE(f["column"].isNull());
        EXPECT_TRUE(f["suggestion"].isNull());
        again += f["path"].toString().toStdString() + (f["line"].isNull() ? "" : ":" + std::to_string(f["line"].toInt())) +
                 ": " + f["severity"].toString().toStdString() + ": " + f["text"].toString().toStdString() + "\n";
    }
    EXPECT_EQ(again, lines.out);
    EXPECT_NE(lines.out.find(": error: "), std::string::npos) << lines.out;

    TempDir clean;
    WriteArt(clean);
    clean.WriteStage("/Chr Player\nPos,1,2\n/Start\nData,map.bmp\n");
    const Result none = RunProgram({"--check", "--format=json", clean.Path().string()});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "[]\n");
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--format=json", clean.Path().string()}, {"--check", "--format=yaml", clean.Path().string()}})
        EXPECT_EQ(RunProgram(args).status, 2);
}

}  // namespace
