// The stage checker: every kind of finding on a small stage at its exact line, stages that must
// give no finding at all, and the exit status of quenwick --check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <set>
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
#include "shell/author/Silence.h"
#include "tests/BmpWriter.h"
#include "tests/RunProgram.h"
#include "tests/TestStage.h"


namespace {

using Kind = Finding::Kind;

// One finding as the tests compare it, by line and kind only; the text is checked apart, through
// Texts and a case's textHas.
struct Expected {
    int line;
    Kind kind;
};

// A row of the table that FindsTheMistakeAtItsLine runs. The stage text is written after a
// three-line Start block, so the lines in findings count from the case's own first line and are
// moved down by 3 before they are compared. A null stage writes no stage file at all. An empty
// textHas matches any output, because std::string::find of an empty string returns 0.
struct Case {
    const char* name;
    const char* stage;
    std::vector<Expected> findings;  // all of them, in order
    const char* textHas = "";        // a piece of the first finding's text
};

// Bitmaps that the stages below name: a 64 x 48 walkable map and background, a sheet.
void WriteArt(const TempDir& dir) {
    // The map's colour is the one the checker takes as walkable, while back.bmp's green is a wall
    // when a stage names it as Data; ThePlayerOnAWall's text names that pixel as 0,255,0.
    dir.WriteSolidBmp("map.bmp", 64, 48, 0x0000FF);
    dir.WriteSolidBmp("back.bmp", 64, 48, 0x00FF00);
    // 48 x 16 gives three columns of 16 x 16 cells, the frames 0 to 2 in FrameBeyondTheSheet's
    // text. Cut into 16 x 8 cells it has two rows, which DrBeyondTheRows ("shows row 1") and
    // RowBeforeTheSheet (row -1) rely on.
    dir.WriteSolidBmp("hero.bmp", 48, 16, 0xFF0000);  // three frames of 16 x 16
    // A sheet with one soft edge pixel beside its yellow, and one with an alpha channel.
    std::vector<TColor> soft(16 * 16, clYellow);
    // The single pixel that is not yellow is the one that SoftEdgesBesideYellow counts in
    // "soft.bmp has 1 pixels".
    soft[5] = 0x14FAFA;
    dir.WriteBmp("soft.bmp", 16, 16, soft);
    // A 32-bit sheet whose pixels are all opaque red at first; the next line makes one of them
    // partly transparent, so that AlphaSheet has an alpha channel to find.
    std::string alpha = MakeBmp32(16, 16, std::vector<TColor>(16 * 16, clRed), 255);
    // The little-endian word at offset 10 of a BMP file header is the offset of the pixel data.
    // With four bytes a pixel, +3 is the alpha byte of the first pixel stored.
    alpha[GetLe32(alpha, 10) + 3] = '\x80';
    dir.Write("alpha.bmp", alpha);
    // A map with a red that is nearly red, a wholly blue one, a wider background, a PNG, a coin.
    std::vector<TColor> near(64 * 48, clRed);
    // One pixel close to the walkable red but not equal to it, counted by WallsNearlyRed as "1
    // pixels close".
    near[100] = 0x0000FA;
    dir.WriteBmp("nearmap.bmp", 64, 48, near);
    // An attribute map with no walkable pixel, which the quiet BehindOpaque stage uses as its
    // Data.
    dir.WriteSolidBmp("bluemap.bmp", 64, 48, clBlue);
    // 80 pixels wide against the map's 64, for the MapSize finding whose text names "80 x 48".
    dir.WriteSolidBmp("wide.bmp", 80, 48, 0x00FF00);
    // Only the eight-byte PNG signature followed by zeros, enough for the checker to tell a PNG
    // from a BMP and say "save it as BMP".
    dir.Write("pic.png", std::string("\x89PNG\r\n\x1A\n", 8) + std::string(32, '\0'));
    // A file whose name is close to the mistyped con.bmp, so that BitmapMissingNextToANearName
    // gets its "did you mean `coin.bmp`?".
    dir.WriteSolidBmp("coin.bmp", 16, 16, clRed);
}

// Drops each finding's text and keeps its order, so that EXPECT_EQ compares the sequence of lines
// and kinds in full.
std::vector<Expected> Kinds(const std::vector<Finding>& f) {
    std::vector<Expected> out;
    for (const Finding& x : f) out.push_back({x.line, x.kind});
    return out;
}

// Defined in the same anonymous namespace as Expected, so argument-dependent lookup finds it when
// std::vector<Expected> is compared with ==.
bool operator==(const Expected& a, const Expected& b) { return a.line == b.line && a.kind == b.kind; }

// googletest calls this to print Expected values in a failure message; the kind comes out as its
// underlying integer.
void PrintTo(const Expected& e, std::ostream* os) { *os << "{" << e.line << ", kind " << static_cast<int>(e.kind) << "}"; }

// Every finding formatted as the checker prints it, one a line. The tests stream this on failure
// and search it for textHas.
std::string Texts(const std::vector<Finding>& f) {
    std::string s;
    for (const Finding& x : f) s += FormatFinding(x) + "\n";
    return s;
}

// Lines past the 4,095 bytes the game reads: a Motion of 601 frames cut inside its 586th token,
// and a short line followed by blanks, which loses nothing.
const std::string kCutMotion = [] {
    // "Motion,1" is 8 bytes and each ",123456" is 7, so the line holds 8 + 600 × 7 = 4208 bytes
    // and 602 tokens. Reading 4095 bytes keeps 8 + 583 × 7 = 4089 of them, plus 6 bytes of the
    // next piece, ",12345". That makes 2 + 583 + 1 = 586 tokens, the last one `12345`, as the
    // case's text says.
    std::string s = "/Chr Dog\nMotion,1";
    for (int i = 0; i < 600; ++i) s += ",123456";
    return s + "\n";
}();
// "Hide" followed by 5000 blanks runs past the 4095 bytes that are read, yet only blanks are lost,
// so LineLongOnlyByBlanks expects no finding at all.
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
    // The rest of the table of silence, a case a row.
    {"BitmapThatIsAPng", "/Evt Dress\nImage,pic.png,16,16\n/Chr Dog\nDress\n", {{2, Kind::ErrorBox}},
     "this file is a PNG picture: save it as BMP"},
    {"BitmapMissingNextToANearName", "/Chr Dog\nMotion,1\nOnEnd,\"Image,con.bmp,16,16\"\n", {{3, Kind::BadBitmap}},
     "did you mean `coin.bmp`?"},
    {"TwoDots", "/Chr Dog\nPlayer.Dog.Hide\n", {{2, Kind::ExtraDot}}, "only the first \".\""},
    {"NameInTwoEncodings", "/Evt \xE7\x8A\xAC\nC,0\n/Chr Dog\n\x8C\xA2\n", {{1, Kind::UncalledBlock}, {4, Kind::MixedEncoding}},
     "saved in different encodings"},
    {"ExtraTokens", "/Chr Dog\nPos,1,2,3\nHide,\n", {{2, Kind::ExtraTokens}}, "so it ignores 3"},
    {"EqualsValueWithABlank", "/Evt Paint\nBack=back.bmp x\n/Start\nPlayer.Paint\n", {{2, Kind::EqualsValueCut}},
     "as in Back,\"back.bmp x\""},
    {"UnclosedQuote", "/Chr Dog\nMotion,1,2\nOnEnd,\"C,0\n", {{3, Kind::UnclosedQuote}}, "never closed"},
    {"TextAfterAQuote", "/Chr Dog\nMotion,1,2\nOnEnd,\"C,0\"Hide\n", {{3, Kind::TextAfterQuote}}, "`Hide`"},
    {"HotPointOffTheSprite", "/Chr Dog\nHotPt,2,0\n", {{2, Kind::HotPointFar}}, "may be meant"},
    {"LengthZero", "/Chr Player\nLength,0\n", {{2, Kind::StepLength}}, "makes no step"},
    {"EventBlockWithoutAName", "/Evt\nC,0\n", {{1, Kind::EmptyEventName}}, "no name"},
    {"BlockNamedLikeACommand", "/Evt Hide\nC,0\n/Chr Dog\nHide\n", {{1, Kind::UncallableName}}, "can never be called"},
    {"RingOfCalls", "/Evt A\nB\n/Evt B\nA\n/Chr Dog\nC,0\n", {{4, Kind::CallCycle}}, "A calls B calls A"},
    {"BlockNobodyCalls", "/Evt Bark\nC,0\n", {{1, Kind::UncalledBlock}}, "no line names the block Bark"},
    {"ShiftWithoutNoShift", "/Chr Player\nOnShift,\"Length,4\"\n", {{2, Kind::ShiftOnce}}, "never again"},
    {"NoShiftWithoutShift", "/Chr Player\nOnNoShift,\"Length,4\"\n", {{2, Kind::NoShiftNever}}, "never runs"},
    {"EndWithoutMotion", "/Chr Dog\nPos,5,5\nOnEnd,\"C,0\"\n", {{3, Kind::EndEveryTick}}, "on every tick"},
    {"HideThePlayer", "/Chr Player\nHide\n", {{2, Kind::HidePlayer}}, "still drawn"},
    {"PosOnTheStartBlock", "/Start\nStart.Pos,1,2\n", {{2, Kind::StartIsNoCharacter}}, "never drawn"},
    {"TypeHorz", "/Chr Dog\nType,Horz\n", {{2, Kind::TypeNoEffect}}, "as with Stop"},
    {"TypeKeyOnADog", "/Chr Dog\nType,Key\n", {{2, Kind::TypeNoEffect}}, "Dog stays where it is"},
    {"TypeFallOnThePlayer", "/Chr Player\nType,Fall\n", {{2, Kind::TypeNoEffect}}, "neither falls"},
    {"LengthOfAStandingDog", "/Chr Dog\nLength,4\n", {{2, Kind::LengthNoEffect}}, "may be meant"},
    {"FallingWithoutOut", "/Chr Rock\nPos,5,5\nType,Fall\n", {{3, Kind::FallsForGood}}, "never comes back"},
    {"PlacedOffTheMap", "/Chr Dog\nPos,500,5\n", {{2, Kind::OutsideMap}}, "wholly outside the map"},
    {"DrBeyondTheRows", "/Chr Dog\nImage,hero.bmp,16,8\nDr,3\nPos,5,5\n", {{3, Kind::DrOutsideRows}}, "shows row 1"},
    {"SheetOfPartialCells", "/Chr Dog\nImage,hero.bmp,32,16\nPos,5,5\n", {{2, Kind::PartialCells}}, "partial cells"},
    {"SoftEdgesBesideYellow", "/Chr Dog\nImage,soft.bmp,16,16\nPos,5,5\n", {{2, Kind::MaskEdge}}, "soft.bmp has 1 pixels"},
    {"SheetWithAlpha", "/Chr Dog\nImage,alpha.bmp,16,16\nPos,5,5\n", {{2, Kind::AlphaSheet}}, "alpha channel"},
    {"FullWidthCommas", "/Chr Dog\nPos\xEF\xBC\x8C" "1\xEF\xBC\x8C" "2\n", {{2, Kind::UnknownWord}, {2, Kind::FullWidth}},
     "as in Pos,1,2"},
    {"NoBreakSpace", "/Chr Dog\nPos,1,\xC2\xA0" "2\n", {{2, Kind::NumberDefault}, {2, Kind::NoBreakSpace}}, "as in Pos,1, 2"},
    {"NumberWithABlankInQuotes", "/Chr Dog\nPos,\"5 \",5\n", {{2, Kind::NumberDefault}}, "a blank after it counts"},
};

// The case's name, where a failure or a listing of the tests shows the parameter.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Holds no state of its own. TestWithParam<Case> lets INSTANTIATE_TEST_SUITE_P run
// FindsTheMistakeAtItsLine once for each row of kCases.
class CheckCase : public ::testing::TestWithParam<Case> {};

TEST_P(CheckCase, FindsTheMistakeAtItsLine) {
    const Case& c = GetParam();
    TempDir dir;
    WriteArt(dir);
    // The header gives every case a background and a walkable map, so that cases which are not
    // about these get no NoMap finding. NoStageFile's null stage leaves the folder with the art
    // only.
    if (c.stage != nullptr) dir.WriteStage(std::string("/Start\nBack,back.bmp\nData,map.bmp\n") + c.stage);
    const int shift = c.stage != nullptr ? 3 : 0;  // the lines written in front of the case's stage
    std::vector<Expected> expected = c.findings;
    for (Expected& e : expected)
        if (e.line > 0) e.line += shift;
    const std::vector<Finding> found = CheckStage();
    // Every finding must be there, in order and with none extra; on a mismatch the full texts are
    // printed beside the compared pairs.
    EXPECT_EQ(Kinds(found), expected) << Texts(found);
    // The search covers the texts of all findings, not only the first finding's.
    EXPECT_NE(Texts(found).find(c.textHas), std::string::npos) << Texts(found);
}

// The name function turns each case's name into the instance's name, so names in kCases must be
// unique and usable as googletest test names.
INSTANTIATE_TEST_SUITE_P(Kinds, CheckCase, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Findings about the stage file as a whole: each stage is written as it stands.
struct WholeCase {
    // Unlike Case, the stage is written as it stands, with no Start block in front of it, so the
    // expected lines are the lines of the file itself.
    const char* name;
    std::string stage;
    std::vector<Expected> findings;
    const char* textHas = "";
    // Passed as the tick count to CheckStage. The findings that only a run can give (RunErrorBox,
    // EveryTick, LeftTheMap) come with the rows that set it above 0.
    std::int64_t run = 0;  // with --run: the ticks the stage plays
};
const WholeCase kWholeCases[] = {
        {"NoDataLine", "/Chr Player\nPos,1,1\n/Start\nBack,back.bmp\n", {{3, Kind::NoMap}}, "has no Data line"},
        {"NoStartBlockAtAll", "/Chr Player\nPos,1,1\n", {{1, Kind::NoMap}}, "has no Data line"},
        {"AByteOrderMark", "\xEF\xBB\xBF/Chr Player\nPos,5,5\n/Start\nData,map.bmp\n", {{1, Kind::TagMistake}},
         "byte-order mark"},
        {"ThePlayerOnAWall", "/Chr Player\nPos,5,5\n/Start\nData,back.bmp\n", {{2, Kind::PlayerStuck}, {4, Kind::NoWalkable}},
         "the player starts at 5,5, on a map pixel of 0,255,0, which is a wall"},
        {"ThePlayerOutsideTheMap", "/Chr Player\nPos,500,5\n/Start\nData,map.bmp\n", {{2, Kind::PlayerStuck}},
         "outside the attribute map (64 x 48)"},
        {"APlayerThatDoesNotWalk", "/Chr Player\nPos,5,5\nType,Stop\n/Start\nData,back.bmp\n", {}, ""},
        {"WallsNearlyRed", "/Chr Player\nPos,5,5\n/Start\nData,nearmap.bmp\n", {{4, Kind::NearWalkable}}, "1 pixels close"},
        {"ABackgroundWiderThanTheMap", "/Chr Player\nPos,5,5\n/Start\nBack,wide.bmp\nData,map.bmp\n", {{4, Kind::MapSize}},
         "80 x 48"},
        {"ANulByte", std::string("/Chr Player\nPos,5,5\n/Start\nData,map.bmp\n") + std::string(1, '\0') + "Bnag\n", {{4, Kind::NulByte}},
         "the 6 bytes after it"},
        // What only a run shows.
        {"AHandlerThatFailsWhilePlaying", "/Chr Dog\nPos,5,5\nMotion,0\nOnEnd,\"Back,gone.bmp\"\n/Start\nData,map.bmp\n",
         {{4, Kind::RunErrorBox}, {4, Kind::BadBitmap}}, "at tick 1 of the run", 3},
        {"ATouchOnEveryTick",
         "/Chr Dog\nPos,5,5\nRadius,10\nOnTouch,\"C,0\"\n/Chr Player\nPos,5,5\nRadius,10\n/Start\nData,map.bmp\n",
         {{4, Kind::EveryTick}}, "from tick 1 to the end of the run (20)", 20},
        {"ARockThatFallsAway", "/Chr Rock\nPos,5,5\nType,Fall\n/Start\nData,map.bmp\n",
         {{1, Kind::LeftTheMap}, {3, Kind::FallsForGood}}, "left the map at tick", 40},
        {"TheDemoPlaysClean", "", {}, "", 0},
};

TEST(Check, FindsWhatTheWholeStageLacks) {
    for (const WholeCase& c : kWholeCases) {
        // An empty stage marks a row that is played elsewhere, so it writes no file here.
        if (c.stage.empty()) continue;
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteArt(dir);
        dir.WriteStage(c.stage);
        // With c.run at 0 for most rows, only the load-time findings can come out.
        const std::vector<Finding> found = CheckStage(c.run);
        EXPECT_EQ(Kinds(found), c.findings) << Texts(found);
        EXPECT_NE(Texts(found).find(c.textHas), std::string::npos) << Texts(found);
    }
}

// Rows of the table for which nothing can be said without false alarms: their stages check clean.
struct QuietCase {
    // A row of the table of silence for which the checker says nothing, and a stage that must
    // check clean under that row.
    Kind row;
    const char* stage;
};
// Each stage shows what its row covers and must stay silent: empty arguments, a step outside the
// Motion table, text outside any block, area sides, a player behind opaque scenery, names in two
// encodings, and a touch that is never reached during a run.
const QuietCase kQuietCases[] = {
    {Kind::EmptyArgument, "/Chr Dog\nPos,,5\nMotion,0,,2\n"},
    {Kind::StepOutsideTable, "/Chr Dog\nMotion,1,2\nC,-3\n"},
    {Kind::NotesOutsideBlocks, "My stage\n/*notes\nBnag,1\n/Chr Dog\nC,0\n"},
    {Kind::AreaSides, "/Chr Dog\nIn,0,0,64,48\n"},
    {Kind::BehindOpaque, "/Chr Player\nPos,5,5\n/Start\nBack,back.bmp\nData,bluemap.bmp\n"},
    {Kind::MixedLines, "/Chr \x8C\xA2\nC,0\n/Chr \xE7\x8A\xAC\nC,0\n"},
    // A character whose OnTouch the player never reaches, in a run without keys.
    {Kind::NeverRanInRun, "/Chr Dog\nPos,50,40\nRadius,2\nOnTouch,Hide\n/Chr Player\nPos,5,5\nRadius,2\n/Start\nData,map.bmp\n"},
};

TEST(Check, RowsWithoutAFindingCheckClean) {
    for (const QuietCase& c : kQuietCases) {
        // SilenceRowOf gives the row's id for the trace, so a failure names the row rather than a
        // number.
        SCOPED_TRACE(SilenceRowOf(c.row).id);
        TempDir dir;
        WriteArt(dir);
        const std::string stage(c.stage);
        // A Start block with map.bmp is added only when the stage loads no Data of its own, so
        // BehindOpaque keeps bluemap.bmp and NeverRanInRun keeps its own map.
        dir.WriteStage(stage.find("Data,") != std::string::npos ? stage : stage + "/Start\nData,map.bmp\n");
        // Checked with a run of 20 ticks, so that findings made while playing must stay quiet as
        // well. The dog at 50,40 with a radius of 2 stays out of the reach of a player at 5,5 who
        // gets no keys.
        const std::vector<Finding> found = CheckStage(20);
        EXPECT_TRUE(found.empty()) << Texts(found);
    }
}

// Every row of the table of silence has its case: a finding of its kind in a case above, or a
// quiet stage for a row that has no finding.
TEST(Check, EveryRowOfTheTableHasItsCase) {
    // The kinds that any case of the three tables shows, as a finding or as a quiet row.
    std::set<Kind> shown;
    for (const Case& c : kCases)
        for (const Expected& e : c.findings) shown.insert(e.kind);
    for (const WholeCase& c : kWholeCases)
        for (const Expected& e : c.findings) shown.insert(e.kind);
    for (const QuietCase& c : kQuietCases) shown.insert(c.row);
    for (const SilenceRow& row : SilenceTable()) {
        // Adding a row to the silence table without a case for it fails here, naming the row's id.
        EXPECT_TRUE(shown.count(row.kind) > 0) << row.id << " has no case";
        // The rule works in both directions: a row whose reach is None needs a quiet case, and a
        // quiet case may only stand for such a row.
        EXPECT_EQ(row.reach == SilenceReach::None, std::any_of(std::begin(kQuietCases), std::end(kQuietCases),
                                                                [&](const QuietCase& q) { return q.row == row.kind; }))
            << row.id << ": a row without a finding has a quiet case, and only such a row";
    }
}

// The authors' guide shows the table as the checker holds it.
TEST(Check, TheGuideShowsTheTableOfSilence) {
    // Opened in binary so that the bytes are compared as they are, with no translation of line
    // ends.
    std::ifstream in(fs::path(QUENWICK_SOURCE_DIR) / "docs" / "stage-language.md", std::ios::binary);
    const std::string guide((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Without the table's opening marker WithSilenceTable would have nothing to replace, and the
    // comparison below could not fail for the right reason.
    ASSERT_NE(guide.find(kSilenceTableBegin), std::string::npos);
    // WithSilenceTable gives the guide with its table written from the checker's own; when the
    // result is unchanged, the guide is up to date.
    EXPECT_TRUE(WithSilenceTable(guide) == guide)
        << "docs/stage-language.md's table of silence is not the one of shell/author/Silence.def; write it with:\n"
           "  cmake --build build --target silence_table";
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
    // Called with no tick count, so only what the load and the lines show is checked.
    const std::vector<Finding> found = CheckStage();
    EXPECT_TRUE(found.empty()) << Texts(found);
}

// Changes the current folder for the life of the object.
struct InFolder {
    // Members are initialised before the constructor's body runs, so old holds the folder as it
    // was before the change.
    fs::path old = fs::current_path();
    explicit InFolder(const fs::path& p) { fs::current_path(p); }
    // Puts the old folder back on every way out of the test, the early return of a failed ASSERT
    // included.
    ~InFolder() { fs::current_path(old); }
};

TEST(Check, TheDemoStageHasNoFinding) {
    // CheckStage works on the stage of the current folder, so the test moves into the demo's
    // folder for as long as the checks last.
    InFolder in(fs::path(QUENWICK_SOURCE_DIR) / "examples" / "stage4");
    const std::vector<Finding> found = CheckStage();
    EXPECT_TRUE(found.empty()) << Texts(found);
    // Played for a minute too: the leaves come back, the hen and the bird keep to their places.
    const std::vector<Finding> run = CheckStage(480);
    EXPECT_TRUE(run.empty()) << Texts(run);
}

// --run: with --check only, a whole number of ticks from 1; the findings of a run come out as
// JSON too, and a word with a near name comes with the line to paste.
TEST(CheckCommand, RunTakesTicksAndSuggestionsCanBePasted) {
    TempDir dir;
    WriteArt(dir);
    dir.WriteStage("/Chr Rock\nPos,5,5\nType,Fall\nImgae,hero.bmp,16,16\n/Start\nData,map.bmp\n");
    // The bad invocations: --run with no count, a count of 0, a count that is not a number, --run
    // without --check, and a count past the upper bound.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--check", "--run"}, {"--check", "--run", "0"}, {"--check", "--run", "x"}, {"--run", "5"},
             {"--check", "--run", "1000001"}}) {
        std::vector<std::string> args = bad;
        args.push_back(dir.Path().string());
        const ProgramResult r = RunProgram(args);
        // Status 2 is a usage error, apart from 1 for findings.
        EXPECT_EQ(r.status, 2) << bad.back();
        // The usage error is reported on exactly one line of standard error.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    const ProgramResult json = RunProgram({"--check", "--run", "40", "--format=json", dir.Path().string()});
    // Findings at all give status 1, whatever the format.
    EXPECT_EQ(json.status, 1);
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json.out));
    ASSERT_TRUE(doc.isArray()) << json.out;
    std::string texts;
    std::string pasted;
    for (const QJsonValue& v : doc.array()) {
        texts += v.toObject()["text"].toString().toStdString() + "\n";
        if (v.toObject()["line"].toInt() == 4) pasted = v.toObject()["suggestion"].toString().toStdString();
    }
    EXPECT_NE(texts.find("left the map at tick"), std::string::npos) << texts;
    EXPECT_EQ(pasted, "Image,hero.bmp,16,16");
    // Without --run the same stage is only loaded, so the fall never shows.
    EXPECT_EQ(RunProgram({"--check", dir.Path().string()}).out.find("left the map"), std::string::npos);
}

// A line with curly quotes gets the line with straight ones to paste, not a split handler.
TEST(Check, CurlyQuotesGiveTheLineWithStraightOnes) {
    TempDir dir;
    WriteArt(dir);
    // Curly quotes around the two OnShift tokens; the OnNoShift line keeps the ShiftOnce finding
    // away, so CurlyQuote is the only finding left.
    dir.WriteStage("/Chr Player\nOnShift,\u201CLength,12\u201D,\u201CMotion,0,2\u201D\nOnNoShift,\"Length,8\"\n/Start\nData,map.bmp\n");
    const std::vector<Finding> found = CheckStage();
    ASSERT_EQ(Kinds(found), (std::vector<Expected>{{2, Kind::CurlyQuote}})) << Texts(found);
    EXPECT_EQ(found[0].suggestion.value_or(""), "OnShift,\"Length,12\",\"Motion,0,2\"");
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
    // A stage with a walkable map and a player placed on it, which gives no finding at all.
    clean.WriteStage("/Chr Player\nPos,1,2\n/Start\nData,map.bmp\n");
    const Result ok = RunProgram({"--check", clean.Path().string()});
    EXPECT_EQ(ok.status, 0) << ok.err;
    // A clean check prints nothing, not even a summary.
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
    // Findings go to standard output only; standard error stays empty when the run has no usage
    // error.
    EXPECT_EQ(bad.err, "");

    // The check needs no --headless; a missing folder or an unknown option is a usage error.
    EXPECT_EQ(RunProgram({"--check", (clean.Path() / "no-such-folder").string()}).status, 2);
    EXPECT_EQ(RunProgram({"--check", "--no-such-option", clean.Path().string()}).status, 2);
    // No stage file at all: one finding for the file as a whole.
    TempDir empty;
    // A folder with no stage file is a finding, status 1, and not a usage error.
    const Result none = RunProgram({"--check", empty.Path().string()});
    EXPECT_EQ(none.status, 1);
    // The finding starts with the folder as it was given, joined with Stage4.dat, and carries no
    // line number.
    EXPECT_EQ(none.out.rfind((empty.Path() / "Stage4.dat").string() + ": error: the stage cannot be loaded", 0), 0u)
        << none.out;
}

// --format=json says what the lines say, one object a finding, with the same exit status; an
// empty array for a clean stage; the format goes only with --check.
TEST(CheckCommand, FindingsAsJsonAreTheLinesFindings) {
    TempDir top;
    fs::create_directories(top.Path() / "games" / "a");
    // Data names m.bmp, which is not in the folder, so the output holds an error-level finding as
    // well as warnings.
    WriteFile(top.Path() / "games" / "a" / "Stage4.dat", "/Chr Player\r\nPos,1\r\n\r\nBnag \"x\"\r\n/Start\nData,m.bmp\n");
    const Result lines = RunProgram({"--check", "games/a"});
    const Result json = RunProgram({"--check", "--format=json", "games/a"});
    EXPECT_EQ(json.status, lines.status);
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json.out));
    ASSERT_TRUE(doc.isArray()) << json.out;
    std::string again;
    for (const QJsonValue& v : doc.array()) {
        const QJsonObject f = v.toObject();
        // Neither is set for these findings, and they are written as JSON null rather than left
        // out.
        EXPECT_TRUE(f["column"].isNull());
        EXPECT_TRUE(f["suggestion"].isNull());
        // Each line is rebuilt from the object's fields, the ":line" part left out when line is
        // null, and the result must equal the text output byte for byte.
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
    // A clean stage still prints a valid JSON document: an empty array and a line end.
    EXPECT_EQ(none.out, "[]\n");
    // --format without --check, and a format other than json, are both usage errors.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--format=json", clean.Path().string()}, {"--check", "--format=yaml", clean.Path().string()}})
        EXPECT_EQ(RunProgram(args).status, 2);
}

// The studio's browser test holds the page's findings to the program's on these stages: with
// QW_WRITE_CHECK_STAGES=DIR, each case's stage is written into DIR/NAME as the test above writes it.
TEST(CheckCase, WritesItsStagesForTheBrowserTest) {
    const char* out = std::getenv("QW_WRITE_CHECK_STAGES");
    // Without the variable the test is skipped, so an ordinary run of the suite writes nothing
    // outside its temporary folders.
    if (out == nullptr) GTEST_SKIP() << "QW_WRITE_CHECK_STAGES names no folder";
    for (const Case& c : kCases) {
        TempDir dir;
        WriteArt(dir);
        // The same Start block in front as in FindsTheMistakeAtItsLine, so the browser sees the
        // very files and line numbers that the program checked.
        if (c.stage != nullptr) dir.WriteStage(std::string("/Start\nBack,back.bmp\nData,map.bmp\n") + c.stage);
        // One folder for each case, named after it; the names are unique, as the instantiation
        // above already needs.
        const fs::path to = fs::path(out) / c.name;
        fs::create_directories(to);
        // Copies the art together with the stage, overwriting what an earlier run left. For
        // NoStageFile only the art is copied.
        fs::copy(dir.Path(), to, fs::copy_options::overwrite_existing | fs::copy_options::recursive);
    }
}

}  // namespace
