// Whole stages played through the built program: headless ticks, timed input events, the JSON
// dump, the position probe, the menu's reload, malformed input files, and the PNG shot.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/RunProgram.h"
#include "tests/TestStage.h"

namespace {

// Colours are packed as 0xBBGGRR: the shot test reads red from the low byte and blue from bits 16
// to 23.
constexpr TColor kGreen = 0x00FF00;
constexpr TColor kGrey = 0x808080;
constexpr TColor kMagenta = 0xFF00FF;

// Status starts at -1, which none of the tests expect, so a result that was never filled in fails
// their status checks.
struct RunResult {
    int status = -1;
    std::string out;
    std::string err;

    // The JSON dump that --dump - wrote: standard output holds nothing else.
    QJsonObject Dump() const {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(out), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << out;
        return doc.object();
    }
    // The message boxes' lines, which go to standard error beside the error boxes' when the dump
    // goes to standard output.
    std::string Messages() const {
        std::string lines;
        std::size_t p = 0;
        while (p < err.size()) {
            const std::size_t e = err.find('\n', p);
            // With no newline left, npos takes the rest of the string; otherwise the length e - p
            // + 1 includes the newline.
            const std::string line = err.substr(p, e == std::string::npos ? std::string::npos : e - p + 1);
            if (line.rfind("quenwick", 0) != 0 && line.find(": error: ") == std::string::npos) lines += line;
            p = e == std::string::npos ? err.size() : e + 1;
        }
        return lines;
    }
};

// A stage folder made current; runs of the program happen in it.
struct CliTest : ::testing::Test {
    TempDir dir;

    // Runs quenwick --headless with args; the input file, if any, is in.txt.
    RunResult Run(const std::string& args, const std::string& input = "") {
        std::vector<std::string> words{"--headless"};
        if (!input.empty()) {
            dir.Write("in.txt", input);
            words.insert(words.end(), {"--input", "in.txt"});
        }
        for (const std::string& w : Words(args)) words.push_back(w);
        const ProgramResult p = RunProgram(words);
        return RunResult{p.status, p.out, p.err};
    }

    // The tests below read index 1 as the player and index 2 as the stage's first /Chr.
    static QJsonObject Chara(const QJsonObject& dump, int i) { return dump["charas"].toArray()[i].toObject(); }
};

// ---- Walking ----

// A corridor on row 1 of a 12 x 3 map: red x 0..4, blue x 5..7, a green wall at 8, then red.
// Rows 0 and 2 are green.
void WriteCorridor(const TempDir& dir) {
    std::vector<TColor> px(12 * 3, kGreen);
    // Index 12 + x is row 1; tracing x: 3 is red, 6 blue, 8 green, 10 red again.
    for (int x = 0; x < 12; ++x) px[static_cast<std::size_t>(12 + x)] = x < 5 ? clRed : x < 8 ? clBlue : x == 8 ? kGreen : clRed;
    dir.WriteBmp("map.bmp", 12, 3, px);
    // Length 1: the player moves one pixel a tick from (1, 1).
    dir.WriteStage("/Player\nPos 1,1\nLength 1\n/Start\nData map.bmp\n");
}

TEST_F(CliTest, ThePlayerWalksOnRedAndBlueAndStopsAtWalls) {
    WriteCorridor(dir);
    struct Case {
        const char* name;
        const char* input;
        int ticks;
        int x, y;
        bool rightHeld;
    };
    // From x 1 at one pixel a tick, 3 ticks give x 4, 6 give x 7 on blue, and the green at x 8
    // holds it at 7. An event at tick t acts from tick t + 1 on: pressed at 1, 3 ticks make 2
    // steps to x 3. Up meets green row 0, Left stops at x 0, the map's edge, and a diagonal whose
    // Down is blocked does not move at all.
    const Case cases[] = {
        {"three steps right", "0 keydown Right\n", 3, 4, 1, true},
        {"onto blue", "0 keydown Right\n", 6, 7, 1, true},
        {"stopped by the wall", "0 keydown Right\n", 10, 7, 1, true},
        {"released after two ticks", "0 keydown Right\n2 keyup Right\n", 5, 3, 1, false},
        {"pressed after the first tick", "1 keydown Right\n", 3, 3, 1, true},
        {"by key code", "0 keydown 39\n", 2, 3, 1, true},
        {"up into the wall", "0 keydown Up\n", 3, 1, 1, false},
        {"left off the map", "0 keydown Left\n", 3, 0, 1, false},
        {"a diagonal into the wall", "0 keydown Right\n0 keydown Down\n", 3, 1, 1, true},
        {"no keys", "", 4, 1, 1, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const RunResult r = Run("--ticks " + std::to_string(k.ticks) + " --dump - .", k.input);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const QJsonObject d = r.Dump();
        EXPECT_EQ(d["ticks"].toInt(), k.ticks);
        EXPECT_EQ(Chara(d, 1)["x"].toInt(), k.x);
        EXPECT_EQ(Chara(d, 1)["y"].toInt(), k.y);
        // The dump's keys.right says whether Right is still held after the last tick.
        EXPECT_EQ(d["keys"].toObject()["right"].toBool(), k.rightHeld);
    }
}

// ---- A falling character put back by its OnOut ----

const char* kRockStage =
    "/Player\n"
    "/Chr Rock\nPos 10,0\nType Fall\nLength 10\nHotPt 0,1\nIn 0,0,100,50\nOnOut \"Pos 10,0\"\n"
    "/Start\n";

TEST_F(CliTest, AFallingCharacterIsPutBackByItsOnOut) {
    dir.WriteStage(kRockStage);
    struct Case {
        int ticks, y;
    };
    // The rock falls 10 a tick from y 0: 40 after 4 ticks; on the fifth it reaches 50, out of In,
    // and OnOut puts it back to 0 within that tick. The cycle repeats every 5 ticks: 10 at 6, 0 at
    // 10, 10 at 11.
    const Case cases[] = {{0, 0}, {4, 40}, {5, 0}, {6, 10}, {10, 0}, {11, 10}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.ticks);
        const RunResult r = Run("--ticks " + std::to_string(k.ticks) + " --dump - .");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Chara(r.Dump(), 2)["y"].toInt(), k.y);
    }
}

// ---- A touch whose handler moves the player ----

TEST_F(CliTest, ATouchHandlerSendsThePlayerBack) {
    dir.WriteSolidBmp("map.bmp", 30, 3, clRed);
    dir.WriteStage(
        "/Player\nPos 1,1\nLength 1\nRadius 2\n"
        "/Chr Door\nPos 20,1\nRadius 2\nType Stop\nOnTouch \"Player.Pos 1,1\"\n"
        "/Start\nData map.bmp\n");
    struct Case {
        int ticks, x;
    };
    // At x 16 the centres are 4 apart, exactly the sum of the radii: no touch yet.
    const Case cases[] = {{15, 16}, {16, 1}, {17, 2}};
    // At 16 ticks the player reaches x 17, 3 from the door, and the handler puts it at x 1 in that
    // same tick; one tick later it has walked to x 2.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.ticks);
        const RunResult r = Run("--ticks " + std::to_string(k.ticks) + " --dump - .", "0 keydown Right\n");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Chara(r.Dump(), 1)["x"].toInt(), k.x);
    }
}

// ---- The position probe ----

TEST_F(CliTest, ALeftClickShowsThePositionAndTheClockGoesOn) {
    dir.WriteStage(kRockStage);
    struct Case {
        const char* name;
        const char* input;
        const char* shown;  // stdout before the dump
        int messages;
    };
    const Case cases[] = {
        {"left click", "0 click 100 20\n", "Position: 100,20\n", 1},
        {"left named", "0 click 0 0 left\n", "Position: 0,0\n", 1},
        {"two clicks", "1 click 1 2\n3 click 639 479\n", "Position: 1,2\nPosition: 639,479\n", 2},
        {"right click", "0 click 100 20 right\n", "", 0},
        {"middle click", "0 click 100 20 middle\n", "", 0},
        {"under Shift", "0 keydown Shift\n0 click 7 8\n", "Position: 7,8\n", 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Left is the default button: 'click x y' and 'click x y left' both show the position,
        // right and middle show nothing, and a held Shift changes nothing.
        const RunResult r = Run("--ticks 4 --dump - .", k.input);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.Messages(), k.shown);
        const QJsonObject d = r.Dump();
        // Each dump message is an array whose first item is 'Position' and whose second is the
        // text after 'Position: ', which must match the first message line.
        const QJsonArray messages = d["messages"].toArray();
        ASSERT_EQ(messages.size(), k.messages);
        if (k.messages > 0) {
            EXPECT_EQ(messages[0].toArray()[0].toString().toStdString(), "Position");
            EXPECT_EQ("Position: " + messages[0].toArray()[1].toString().toStdString() + "\n",
                      r.Messages().substr(0, r.Messages().find('\n') + 1));
        }
        // A message box leaves the clock running.
        EXPECT_TRUE(d["timer"].toBool());
        EXPECT_EQ(Chara(d, 2)["y"].toInt(), 40);  // four ticks ran
    }
}

TEST_F(CliTest, AClickAfterAFailedLoadKeepsTheClockOff) {
    // No stage file is written, so the load fails with status 1, yet the click is still shown,
    // with the clock off.
    const RunResult r = Run("--ticks 2 --dump - .", "0 click 100 20\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.Messages(), "Position: 100,20\n");
    const QJsonObject d = r.Dump();
    EXPECT_FALSE(d["timer"].toBool());
    EXPECT_EQ(d["errors"].toArray().size(), 1);
    EXPECT_EQ(d["messages"].toArray().size(), 1);
}

// ---- The menu ----

TEST_F(CliTest, TheMenuReloadsTheStageAndKeepsTheClockAndTheSheets) {
    dir.WriteSolidBmp("rock.bmp", 2, 2, kGreen);
    // The Image line goes into the /Start section after the Rock's definition, giving the Rock a 2
    // x 2 picture cut from one sheet.
    dir.WriteStage(std::string(kRockStage) + "Rock.Image rock.bmp,2,2\n");
    const RunResult plain = Run("--ticks 5 --dump - .");
    // Same stage and length as plain, but the menu is chosen at tick 3.
    const RunResult reloaded = Run("--ticks 5 --dump - .", "3 menu\n");
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(reloaded.status, 0) << reloaded.err;
    const QJsonObject before = plain.Dump();
    const QJsonObject after = reloaded.Dump();
    EXPECT_EQ(Chara(before, 2)["y"].toInt(), 0);   // 50: put back
    EXPECT_EQ(Chara(after, 2)["y"].toInt(), 20);   // 30, reloaded to 0, two more ticks
    EXPECT_TRUE(after["timer"].toBool());
    EXPECT_EQ(after["imageLists"].toInt(), 1);     // the sheet was not cut again
    // The registry matches the run without the menu, and the reload leaves three charas, not more.
    EXPECT_EQ(after["registry"].toArray(), before["registry"].toArray());
    EXPECT_EQ(after["charas"].toArray().size(), 3);
}

TEST_F(CliTest, TheMenuLoadsTheStageFileAgainAfterAFailedLoad) {
    // No stage file: the show and the menu's reload each report it.
    const RunResult r = Run("--ticks 2 --dump - .", "0 menu\n");
    EXPECT_EQ(r.status, 1);
    const QJsonObject d = r.Dump();
    EXPECT_EQ(d["errors"].toArray().size(), 2);  // the show and the reload both fail
    EXPECT_FALSE(d["timer"].toBool());
}

// ---- Malformed input files ----

TEST_F(CliTest, AMalformedInputLineStopsTheRunBeforeAnythingRuns) {
    // No stage file: a run that started would show an error box on stderr.
    struct Case {
        const char* name;
        const char* input;
        int line;
    };
    const Case cases[] = {
        {"a tick that is no number", "x keydown Left\n", 1},
        {"a negative tick", "0 keydown Left\n# note\n\n-1 menu\n", 4},
        {"ticks that decrease", "2 menu\n1 menu\n", 2},
        {"a tick beyond the largest", "0 menu\n100000001 menu\n", 2},
        {"no event", "0\n", 1},
        {"an unknown event", "0 jump\n", 1},
        {"keydown without a key", "0 keydown\n", 1},
        {"keyup with two keys", "0 keyup Left Right\n", 1},
        {"an unknown key name", "0 keyup Foo\n", 1},
        {"a key code beyond 16 bits", "0 keydown 70000\n", 1},
        {"click without y", "0 click 10\n", 1},
        {"click at no number", "0 click 10 x\n", 1},
        {"click with an unknown button", "1 menu\n1 click 1 2 side\n", 2},
        {"click with too many words", "0 click 1 2 left now\n", 1},
        {"menu with a word", "\n\n0 menu now\n", 3},
        {"back without a count", "0 back\n", 1},
        {"back of no ticks", "0 menu\n1 back 0\n", 2},
        {"back of a word", "0 back two\n", 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // --shot and --dump both write once a run starts, so no shot.png and an empty stdout show
        // the input was refused first.
        const RunResult r = Run("--ticks 3 --dump - --shot shot.png .", k.input);
        EXPECT_EQ(r.status, 2);
        const std::string prefix = "quenwick: in.txt:" + std::to_string(k.line) + ": ";
        EXPECT_EQ(r.err.substr(0, prefix.size()), prefix) << r.err;
        // Longer than the prefix and its newline: the line gives a reason after the line number.
        EXPECT_GT(r.err.size(), prefix.size() + 1) << "a reason is given";
        // The only newline is the last byte, so the report is a single line.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(fs::exists(dir.Path() / "shot.png"));
    }
}

// A recording replays to its end without --ticks; a shorter --ticks ends the run there, with one
// note for the events it leaves out.
TEST_F(CliTest, ARunLastsAsTheInputOrTicksSay) {
    WriteCorridor(dir);
    struct Case {
        const char* name;
        const char* args;
        const char* input;
        int ticks;
        int x;
        bool note;
    };
    // With no --ticks the run ends at the last event's tick or at the # ticks line: Right held 0
    // to 3 walks x 1 to 4. With --ticks 2 the keyup at 5 is left out, and Right held for 2 ticks
    // gives x 3.
    const Case cases[] = {
        {"no --ticks: to the last event", "--dump - .", "0 keydown Right\n3 keyup Right\n", 3, 4, false},
        {"no --ticks: to the recording's # ticks line", "--dump - .", "0 keydown Right\n2 keyup Right\n# ticks 6\n", 6, 3,
         false},
        {"no --ticks, no events: no period", "--dump - .", "# nothing\n", 0, 1, false},
        {"a shorter --ticks: later events are left out", "--ticks 2 --dump - .", "0 keydown Right\n5 keyup Right\n# ticks 9\n",
         2, 3, true},
        {"a longer --ticks: the run goes on", "--ticks 5 --dump - .", "0 keydown Right\n2 keyup Right\n", 5, 3, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const RunResult r = Run(k.args, k.input);
        ASSERT_EQ(r.status, 0) << r.err;
        const QJsonObject d = r.Dump();
        EXPECT_EQ(d["ticks"].toInt(), k.ticks);
        EXPECT_EQ(Chara(d, 1)["x"].toInt(), k.x);
        // The note is the only stderr output and names the last tick delivered and the run's
        // length.
        if (k.note) EXPECT_EQ(r.err, "quenwick: in.txt: the events after tick 2 are not delivered (the run lasts 2 ticks)\n");
        else EXPECT_EQ(r.err, "");
    }
}

// A back line puts the game where it was that many ticks before (never before the last load);
// later lines count the periods of the run as it goes on. The dump and the shot are those of a
// run of the timeline that resulted, without steps back.
TEST_F(CliTest, ABackLineStepsBackAndTheRunGoesOnFromThere) {
    WriteCorridor(dir);
    struct Case {
        const char* name;
        const char* input;
        const char* timeline;  // the same game without steps back
    };
    // Ticks count the run as it goes on: in 'events after a back', back 2 at tick 3 puts the game
    // at 1, the keyup at run tick 4 falls at game tick 2, and # ticks 5 ends at game tick 3, the
    // timeline given beside it.
    const Case cases[] = {
        {"back two ticks", "0 keydown Right\n3 back 2\n# ticks 3\n", "0 keydown Right\n# ticks 1\n"},
        {"events after a back", "0 keydown Right\n3 back 2\n4 keyup Right\n# ticks 5\n",
         "0 keydown Right\n2 keyup Right\n# ticks 3\n"},
        {"backs one after another", "0 keydown Right\n4 back 1\n4 back 2\n4 keyup Right\n6 back 1\n# ticks 7\n",
         "0 keydown Right\n1 keyup Right\n# ticks 3\n"},
        {"never before the show", "0 keydown Right\n2 back 100\n# ticks 4\n", "0 keydown Right\n# ticks 2\n"},
        {"never before the last load", "0 keydown Right\n2 menu\n4 back 10\n", "0 keydown Right\n2 menu\n"},
        {"a message of a tick stepped back from", "1 click 3 1\n2 back 2\n", "# ticks 0\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // No --ticks: the length comes from the input's events and its # ticks line.
        const RunResult r = Run("--dump - --shot back.png .", k.input);
        ASSERT_EQ(r.status, 0) << r.err;
        const RunResult want = Run("--dump - --shot timeline.png .", k.timeline);
        EXPECT_EQ(r.out, want.out);
        // The dumps on stdout and the two shots must both match byte for byte.
        EXPECT_EQ(ReadAll(dir.Path() / "back.png"), ReadAll(dir.Path() / "timeline.png"));
    }
    // An error box shown in a tick stepped back from was shown all the same: the exit status
    // says so, while the dump has only the boxes of the timeline.
    dir.WriteStage("/Player\nPos 1,1\nOnShift,\"Back,missing.bmp\"\n/Start\nData map.bmp\n");
    // Shift at tick 1 shows the error box, and back 2 at tick 2 returns the game to tick 0, before
    // it.
    const RunResult r = Run("--dump - .", "1 keydown Shift\n2 back 2\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.Dump()["errors"].toArray().size(), 0);
    EXPECT_NE(r.err.find("missing.bmp"), std::string::npos);
}

TEST_F(CliTest, MessageLinesGoToStandardOutputUnlessTheDumpDoes) {
    WriteCorridor(dir);
    // With the dump in a file, the Position line is all of stdout; with --dump -, it moves to
    // stderr while the dump holds the message.
    const RunResult toFile = Run("--dump dump.json .", "0 click 3 1\n");
    EXPECT_EQ(toFile.out, "Position: 3,1\n");
    EXPECT_EQ(toFile.err, "");
    const RunResult toStdout = Run("--dump - .", "0 click 3 1\n");
    EXPECT_EQ(toStdout.Dump()["messages"].toArray().size(), 1);
    EXPECT_EQ(toStdout.err, "Position: 3,1\n");
}

// Every error box is followed on stderr by where and why, in English; the dump keeps the exact
// texts of the boxes.
TEST_F(CliTest, EachKindOfErrorSaysWhereAndWhyOnStderr) {
    dir.WriteSolidBmp("map.bmp", 8, 8, clRed);
    // The eight bytes that begin every PNG file, then 64 zero bytes: a file named .bmp that is a
    // PNG inside.
    dir.Write("photo.bmp", std::string("\x89PNG\r\n\x1A\n", 8) + std::string(64, '\0'));
    std::string badBits = MakeBmp24(2, 2, {clRed, clRed, clRed, clRed});
    // Bit count 7 is not among 1, 4, 8, 16, 24 or 32.
    PutLe16(badBits, bmpfield::kBitCount, 7);
    dir.Write("odd.bmp", badBits);
    std::string jpeg = MakeBmp24(2, 2, {clRed, clRed, clRed, clRed});
    PutLe16(jpeg, bmpfield::kBitCount, 0);
    // Compression 4 with bit count 0 is how the BMP format marks embedded JPEG data.
    PutLe32(jpeg, bmpfield::kCompression, 4);
    dir.Write("jpeg.bmp", jpeg);
    // A folder with a bitmap's name.
    fs::create_directory(dir.Path() / "folder.bmp");
    struct Case {
        const char* name;
        std::string stage;
        std::string box;
        std::string place;  // the second line, from the start
    };
    const Case cases[] = {
        {"a missing file", "/Start\nData,map.bmp\nBack,Sub\\nope.bmp\n", "ﾌｧｲﾙ Sub\\nope.bmp は開けません.",
         "./Stage4.dat:3: error: Sub\\nope.bmp cannot be opened: there is no such file (looked for as Sub/nope.bmp); "
         "check its name and that it lies in the stage's folder"},
        {"a folder", "/Chr Player\nImage,folder.bmp,4,4\n", "ﾌｧｲﾙ folder.bmp は開けません.",
         "./Stage4.dat:2: error: folder.bmp cannot be opened: it is a folder, not a file; check "
         "its name and that it lies in the stage's folder"},
        {"a PNG file", "/Start\nBack,photo.bmp\n", "ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です.",
         "./Stage4.dat:2: error: photo.bmp is not a bitmap the game can read: this file is a PNG "
         "picture: save it as BMP"},
        {"a malformed bitmap", "/Start\nData,odd.bmp\n", "ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です.",
         "./Stage4.dat:2: error: odd.bmp is not a bitmap the game can read: it has 7 bits a pixel; "
         "a BMP has 1, 4, 8, 16, 24 or 32"},
        {"a BMP that holds a JPEG picture", "/Start\nBack,jpeg.bmp\n", "ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です.",
         "./Stage4.dat:2: error: jpeg.bmp is not a bitmap the game can read: this BMP holds a JPEG picture: save it as "
         "a plain BMP"},
        {"block calls without end", "/Evt Loop\nLoop\n/Start\nPlayer.Loop\n", "ﾌﾞﾛｯｸ Loop の呼び出しが 1000 段を超えました.",
         "./Stage4.dat:2: error: block calls nest more than 1000 deep (a block that calls itself, directly or through "
         "others, never returns)"},
        {"a line with no word in its first 4095 bytes", "/Start\n" + std::string(4095, ' ') + "Player.Hide\n",
         "ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています.",
         "./Stage4.dat:2: error: the line's first word lies beyond its first 4095 bytes, which is all that is read of a "
         "line"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        dir.WriteStage(k.stage);
        const RunResult r = Run("--dump - .");
        EXPECT_EQ(r.status, 1);
        // Stderr holds exactly two lines: the box's text after 'quenwick: ', then the place and
        // the reason.
        EXPECT_EQ(r.err, "quenwick: " + k.box + "\n" + k.place + "\n");
        const QJsonArray errors = r.Dump()["errors"].toArray();
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors[0].toString().toStdString(), k.box);
    }
}

TEST_F(CliTest, CommentsBlankLinesCarriageReturnsAndRepeatedTicksAreFine) {
    WriteCorridor(dir);
    const RunResult r = Run("--ticks 3 --dump - .",
                            "# walk\r\n\r\n0 keydown Right\r\n0 keydown Shift\r\n  \r\n3 keyup Shift\r\n3 keyup Right");
    ASSERT_EQ(r.status, 0) << r.err;
    const QJsonObject d = r.Dump();
    // Right is held for 3 ticks, so x 1 + 3 = 4; the keyup at tick 3 is still delivered at the end
    // of a 3-tick run, so the dump shows Right released.
    EXPECT_EQ(Chara(d, 1)["x"].toInt(), 4);
    EXPECT_FALSE(d["keys"].toObject()["right"].toBool());
}

// ---- The shot ----

TEST_F(CliTest, TheShotIsThePictureTheWindowWouldShow) {
    std::vector<TColor> bg(8 * 8, kGrey);
    // Index 5 is (5, 0), the first row's sixth pixel.
    bg[5] = clYellow;  // a hole at (5, 0)
    dir.WriteBmp("bg.bmp", 8, 8, bg);
    dir.WriteSolidBmp("map.bmp", 8, 6, clRed);
    dir.WriteSolidBmp("p.bmp", 2, 2, kMagenta);
    // The player is a 2 x 2 magenta square that the one-tick shot shows from (2, 4) to (3, 5).
    dir.WriteStage("/Player\nImage p.bmp,2,2\nHotPt -1,-1\nPos 2,4\n/Start\nBack bg.bmp\nData map.bmp\n");
    struct Case {
        int ticks;
        std::vector<std::pair<std::pair<int, int>, TColor>> pixels;
    };
    const Case cases[] = {
        // Before the first frame: white at the client size.
        {0, {{{0, 0}, clWhite}, {{2, 4}, clWhite}}},
        {1, {{{0, 0}, kGrey}, {{5, 0}, clWhite}, {{2, 4}, kMagenta}, {{3, 5}, kMagenta}, {{4, 4}, kGrey}}},
    };
    // After one tick the background is grey, its yellow pixel at (5, 0) comes out white, and the
    // player covers (2, 4) and (3, 5) but not (4, 4).
    for (const Case& k : cases) {
        SCOPED_TRACE(k.ticks);
        // Each case removes the previous shot, so a stale file cannot pass.
        fs::remove(dir.Path() / "shot.png");
        const RunResult r = Run("--ticks " + std::to_string(k.ticks) + " --shot shot.png .");
        ASSERT_EQ(r.status, 0) << r.err;
        QImage shot;
        ASSERT_TRUE(shot.load(QString::fromStdString((dir.Path() / "shot.png").string()), "PNG"));
        EXPECT_EQ(shot.width(), 8);
        EXPECT_EQ(shot.height(), 6);  // the attribute map's size, not the background's
        for (const auto& [at, colour] : k.pixels) {
            const QColor c = shot.pixelColor(at.first, at.second);
            // The QColor is packed as a TColor: red in the low byte, then green, then blue.
            const TColor got = static_cast<TColor>(c.red()) | static_cast<TColor>(c.green()) << 8 |
                               static_cast<TColor>(c.blue()) << 16;
            EXPECT_EQ(got, colour) << "at " << at.first << "," << at.second;
        }
    }
}

}  // namespace
