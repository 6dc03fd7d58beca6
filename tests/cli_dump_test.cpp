// The built program on the command line: a headless run's JSON dump of a stage written here,
// and the usage, version and error exits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "shell/Installed.h"
#include "tests/RunProgram.h"
#include "tests/TestStage.h"


namespace {

// A small JSON reader: enough for the dump.
struct Json {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    // Numbers are held only as integers. The reader rejects a fraction or an exponent rather than
    // truncating it, so every number the dump writes must be whole.
    long long number = 0;
    std::string text;
    std::vector<Json> items;
    // Members keep the order of the text and are searched one by one. A repeated key is stored
    // twice, and lookup finds the first.
    std::vector<std::pair<std::string, Json>> members;

    bool IsNull() const { return kind == Kind::Null; }
    // A missing key throws runtime_error naming the key, so asking for a field the dump lacks
    // fails the test instead of reading a default. A non-object has no members, so any key throws.
    const Json& operator[](const std::string& key) const {
        for (const auto& [k, v] : members)
            if (k == key) return v;
        throw std::runtime_error("no member " + key);
    }
    // Uses at(), so an index past the end throws std::out_of_range instead of reading garbage.
    const Json& operator[](std::size_t i) const { return items.at(i); }
    // Counts members for an object and items for every other kind, so null, a number or a string
    // gives 0. The tests rely on this for empty lists such as "errors".
    std::size_t size() const { return kind == Kind::Object ? members.size() : items.size(); }

    // Takes the text of each item. An item that is not a string gives an empty string, because
    // kinds are not checked.
    std::vector<std::string> Strings() const {
        std::vector<std::string> out;
        for (const Json& j : items) out.push_back(j.text);
        return out;
    }
    // Likewise takes the number of each item, giving 0 for items that are not numbers.
    std::vector<long long> Numbers() const {
        std::vector<long long> out;
        for (const Json& j : items) out.push_back(j.number);
        return out;
    }
};

// A recursive-descent reader over one cursor p_. Value dispatches on the first byte after
// whitespace and calls String or itself for nested values. Eat, Expect and Word move p_ forward
// only when they match, and Document demands that the whole text is used.
class JsonReader {
public:
    // Keeps a reference, not a copy. The text must outlive every call, and a temporary made in the
    // same full expression as Document() lasts long enough.
    explicit JsonReader(const std::string& s) : s_(s) {}

    // After the single top-level value, only whitespace may remain. In "{\"a\": 1} x" the cursor
    // stops at 'x', and that throws.
    Json Document() {
        Json j = Value();
        Space();
        if (p_ != s_.size()) Fail("text after the value");
        return j;
    }

private:
    // The message carries the byte offset where reading stopped. It is a runtime_error, which Dump
    // catches and reports.
    [[noreturn]] void Fail(const std::string& what) const {
        throw std::runtime_error("JSON: " + what + " at " + std::to_string(p_));
    }
    // Skips only the four JSON whitespace bytes; any other byte ends the run.
    void Space() {
        while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\n' || s_[p_] == '\r' || s_[p_] == '\t')) ++p_;
    }
    // Skips whitespace, then consumes c only if it is the next byte. At the end of the text it
    // returns false and moves nothing.
    bool Eat(char c) {
        Space();
        if (p_ < s_.size() && s_[p_] == c) {
            ++p_;
            return true;
        }
        return false;
    }
    void Expect(char c) {
        if (!Eat(c)) Fail(std::string("expected ") + c);
    }
    // Compares at the cursor without skipping whitespace, because Value has already done that. It
    // does not look at the byte after the word.
    bool Word(const char* w) {
        const std::string word(w);
        if (s_.compare(p_, word.size(), word) != 0) return false;
        p_ += word.size();
        return true;
    }
    static void PutUtf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    unsigned Hex4() {
        if (p_ + 4 > s_.size()) Fail("short \\u escape");
        const unsigned v = static_cast<unsigned>(std::stoul(s_.substr(p_, 4), nullptr, 16));
        p_ += 4;
        return v;
    }
    // Expect consumes the opening quote, skipping whitespace before it. Non-escape bytes,
    // including non-ASCII ones, are copied unchanged, so UTF-8 in the dump passes straight
    // through. Control bytes below 0x20 must arrive escaped.
    std::string String() {
        Expect('"');
        std::string out;
        for (;;) {
            if (p_ >= s_.size()) Fail("unterminated string");
            const char c = s_[p_++];
            if (c == '"') return out;
            if (static_cast<unsigned char>(c) < 0x20) Fail("raw control byte in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (p_ >= s_.size()) Fail("unterminated escape");
            switch (s_[p_++]) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    unsigned cp = Hex4();
                    if (cp >= 0xD800 && cp < 0xDC00 && Word("\\u")) cp = 0x10000 + ((cp - 0xD800) << 10) + (Hex4() - 0xDC00);
                    PutUtf8(out, cp);
                    break;
                }
                default: Fail("bad escape");
            }
        }
    }
    Json Value() {
        Space();
        if (p_ >= s_.size()) Fail("no value");
        Json j;
        const char c = s_[p_];
        if (c == '{') {
            ++p_;
            j.kind = Json::Kind::Object;
            // Handles "{}" and "{ }" before the loop, which always reads a key. After a comma a
            // key is required, so "{\"a\":1,}" fails in String's Expect.
            if (Eat('}')) return j;
            do {
                Space();
                std::string key = String();
                Expect(':');
                j.members.emplace_back(std::move(key), Value());
            } while (Eat(','));
            Expect('}');
        } else if (c == '[') {
            ++p_;
            j.kind = Json::Kind::Array;
            // Same shape as objects. In "[1,]" the value after the comma starts with ']', which
            // reaches the "unexpected byte" failure that the reader test expects.
            if (Eat(']')) return j;
            do j.items.push_back(Value());
            while (Eat(','));
            Expect(']');
        } else if (c == '"') {
            j.kind = Json::Kind::String;
            j.text = String();
        } else if (Word("true")) {
            j.kind = Json::Kind::Bool;
            j.boolean = true;
        } else if (Word("false")) {
            j.kind = Json::Kind::Bool;
        } else if (Word("null")) {
            j.kind = Json::Kind::Null;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            std::size_t used = 0;
            j.kind = Json::Kind::Number;
            j.number = std::stoll(s_.substr(p_), &used);
            p_ += used;
            if (p_ < s_.size() && (s_[p_] == '.' || s_[p_] == 'e' || s_[p_] == 'E')) Fail("not an integer");
        } else {
            Fail("unexpected byte");
        }
        return j;
    }

    const std::string& s_;
    std::size_t p_ = 0;
};

TEST(DumpJsonReader, ReadsWhatTheDumpWrites) {
    const Json j = JsonReader(R"({"a": [1, -2, true, false, null], "b": "x\"\\\u00e9\n", "c": {}})").Document();
    EXPECT_EQ(j["a"].size(), 5u);
    EXPECT_EQ(j["a"][1].number, -2);
    EXPECT_TRUE(j["a"][2].boolean);
    EXPECT_FALSE(j["a"][3].boolean);
    EXPECT_TRUE(j["a"][4].IsNull());
    EXPECT_EQ(j["b"].text, "x\"\\\xc3\xa9\n");
    EXPECT_THROW(JsonReader("[1,]").Document(), std::runtime_error);
    EXPECT_THROW(JsonReader("{\"a\": 1} x").Document(), std::runtime_error);
}

using Result = ProgramResult;

// Counts '\n' bytes, so a single message ending in one newline counts 1. A last line without a
// newline is not counted.
int LineCount(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

// Each test gets a fresh TempDir with an empty "stage" subfolder. The program is started from the
// TempDir and is given the stage folder as its argument.
class CliDumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The stage lives in a subfolder: the program must enter STAGE_DIR to find it.
        stage = dir.Path() / "stage";
        fs::create_directory(stage);
    }
    void Write(const std::string& name, const std::string& bytes) const { WriteFile(stage / name, bytes); }
    // Writes a w by h 24-bit BMP of one colour. The pixel count is multiplied in size_t.
    void WriteSolid(const std::string& name, int w, int h, TColor c) const {
        Write(name, MakeBmp24(w, h, std::vector<TColor>(static_cast<std::size_t>(w) * h, c)));
    }
    // A parse failure is recorded as non-fatal, together with the raw output, and a null Json is
    // returned. Any key lookup on that null value then throws, which ends the test.
    Json Dump(const Result& r) {
        try {
            return JsonReader(r.out).Document();
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what() << "\n" << r.out;
            return Json{};
        }
    }

    TempDir dir;
    fs::path stage;
};

TEST_F(CliDumpTest, DumpOfALoadedStage) {
    Write("Stage4.dat",
          "/Chr Player\r\n"
          "Image,hero.bmp,16,16\r\n"
          "HotPt,0,1\r\n"
          "Radius,4\r\n"
          "/Chr Dog\r\n"
          "Image,hero.bmp,16,16\r\n"
          "Pos,100,50\r\n"
          "Motion,1,0\r\n"
          "Type,Fall\r\n"
          "In,1,2,3,4\r\n"
          "OnTouch,\"Pos,1,2\",Hide\r\n"
          "/Evt Bark\r\n"
          "Dog.Hide\r\n"
          "Say \"a \\ b\"\r\n"
          "/Evt \x8c\xa2\r\n"  // a Shift-JIS name
          "Hide\r\n"
          "/Start\r\n"
          "Back,bg.bmp\r\n"
          "Data,map.bmp\r\n"
          "Player.Pos,20,30\r\n");
    // Both Chr blocks name the same 16 by 16 cells of hero.bmp, so they share one image list; see
    // imageLists and the registry below.
    WriteSolid("hero.bmp", 32, 32, clRed);
    WriteSolid("bg.bmp", 80, 60, clWhite);
    WriteSolid("map.bmp", 80, 60, clRed);

    // "--dump -" writes the JSON to stdout, so a clean run must leave stderr empty.
    const Result r = RunProgram({"--headless", "--dump", "-", stage.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const Json d = Dump(r);
    ASSERT_EQ(d.kind, Json::Kind::Object);

    EXPECT_EQ(d["ticks"].number, 0);
    EXPECT_TRUE(d["timer"].boolean);
    // Expected to equal 80 by 60, the size written for bg.bmp and map.bmp.
    EXPECT_EQ(d["client"].Numbers(), (std::vector<long long>{80, 60}));
    for (const char* k : {"left", "right", "up", "down"}) EXPECT_FALSE(d["keys"][k].boolean) << k;
    EXPECT_FALSE(d["shiftOn"].boolean);
    EXPECT_EQ(d["imageLists"].number, 1);
    // Start and Player hold 0 and 1; the missing-stage test shows both exist even with no stage
    // file. The other blocks follow in file order from 2. The "il:" entries key the shared image
    // list and its DrCount of 2.
    EXPECT_EQ(d["registry"].Strings(),
              (std::vector<std::string>{"Start=0", "Player=1", "Dog=2", "Bark=3", "\xe7\x8a\xac=4",
                                        "il:hero.bmp,16,16=0", "il:hero.bmp,16,16,DrCount=2"}));
    EXPECT_EQ(d["errors"].size(), 0u);
    EXPECT_EQ(d["messages"].size(), 0u);

    const Json& c = d["charas"];
    ASSERT_EQ(c.size(), 5u);

    const Json& start = c[0];
    // The Start record keeps its lines verbatim, without the CRLF. It counts as both Chr and Evt.
    EXPECT_EQ(start["lines"].Strings(), (std::vector<std::string>{"Back,bg.bmp", "Data,map.bmp", "Player.Pos,20,30"}));
    EXPECT_TRUE(start["isChr"].boolean);
    EXPECT_TRUE(start["isEvt"].boolean);
    EXPECT_FALSE(start["visible"].boolean);
    EXPECT_TRUE(start["imageList"].IsNull());

    const Json& player = c[1];
    EXPECT_EQ(player["x"].number, 20);
    EXPECT_EQ(player["y"].number, 30);
    EXPECT_TRUE(player["visible"].boolean);
    EXPECT_TRUE(player["isChr"].boolean);
    EXPECT_FALSE(player["isEvt"].boolean);
    // Chr blocks have null lines because their settings are read into fields. Player wrote no
    // Type, Motion or In, so type, motion and in show the values the dump gives without them.
    EXPECT_TRUE(player["lines"].IsNull());
    EXPECT_EQ(player["cell"].Numbers(), (std::vector<long long>{16, 16}));
    EXPECT_EQ(player["hot"].Numbers(), (std::vector<long long>{0, 1}));
    EXPECT_EQ(player["radius"].number, 4);
    EXPECT_EQ(player["drCount"].number, 2);
    EXPECT_EQ(player["imageList"].number, 0);
    EXPECT_EQ(player["type"].text, "Key");
    EXPECT_EQ(player["length"].number, 8);
    EXPECT_EQ(player["motion"].size(), 0u);
    EXPECT_EQ(player["in"].Numbers(), (std::vector<long long>{0, 0, 730, 480}));

    const Json& dog = c[2];
    EXPECT_EQ(dog["x"].number, 100);
    EXPECT_EQ(dog["y"].number, 50);
    EXPECT_TRUE(dog["visible"].boolean);
    EXPECT_TRUE(dog["lines"].IsNull());
    EXPECT_EQ(dog["motion"].Numbers(), (std::vector<long long>{1, 0}));
    EXPECT_EQ(dog["c"].number, 0);
    EXPECT_EQ(dog["frame"].number, 1);
    EXPECT_EQ(dog["type"].text, "Fall");
    EXPECT_EQ(dog["in"].Numbers(), (std::vector<long long>{1, 2, 3, 4}));
    // The quoted "Pos,1,2" stays one entry: a comma inside quotes does not split the handler list.
    // Handlers the block never set are null.
    EXPECT_EQ(dog["onTouch"].Strings(), (std::vector<std::string>{"Pos,1,2", "Hide"}));
    for (const char* h : {"onEnd", "onOut", "onShift", "onNoShift"}) EXPECT_TRUE(dog[h].IsNull()) << h;
    EXPECT_EQ(dog["imageList"].number, 0);

    const Json& bark = c[3];
    EXPECT_FALSE(bark["isChr"].boolean);
    EXPECT_TRUE(bark["isEvt"].boolean);
    // The C++ literal is exactly the file's bytes; the quotes and backslash of an event line are
    // kept as written.
    EXPECT_EQ(bark["lines"].Strings(), (std::vector<std::string>{"Dog.Hide", "Say \"a \\ b\""}));
    EXPECT_TRUE(bark["imageList"].IsNull());
    // An Evt block with no Image line still reports 64 by 64 cells and a drCount of 1.
    EXPECT_EQ(bark["cell"].Numbers(), (std::vector<long long>{64, 64}));
    EXPECT_EQ(bark["drCount"].number, 1);
    EXPECT_FALSE(bark["visible"].boolean);

    // The name in the file is Shift-JIS bytes. The registry and name fields give the UTF-8 bytes
    // expected above.
    EXPECT_EQ(c[4]["lines"].Strings(), (std::vector<std::string>{"Hide"}));

    // Each record's block name, as the registry holds it; decoded like every text of the stage.
    EXPECT_EQ(start["name"].text, "Start");
    EXPECT_EQ(player["name"].text, "Player");
    EXPECT_EQ(dog["name"].text, "Dog");
    EXPECT_EQ(c[4]["name"].text, "\xe7\x8a\xac");
}

// The name of a record is the block name the registry maps to its index, the entry written last
// for it: a name that a later block or another letter case took over, and a block with no name,
// give none.
TEST_F(CliDumpTest, TheDumpNamesEachRecordByTheRegistry) {
    // Records follow block order from index 2: Dog 2, the unnamed block 3, Dog again 4, CAT 5, cat
    // 6, player 7. Each later entry replaces an earlier one regardless of letter case, so indexes
    // 1, 2 and 5 keep no name.
    Write("Stage4.dat", "/Chr Dog\nHide\n/\nHide\n/Chr Dog\nHide\n/Evt CAT\n/Evt cat\n/Evt player\n");
    const Result r = RunProgram({"--headless", "--dump", "-", stage.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json dump = Dump(r);
    const Json& c = dump["charas"];
    ASSERT_EQ(c.size(), 8u);
    EXPECT_EQ(c[0]["name"].text, "Start");
    EXPECT_TRUE(c[1]["name"].IsNull());  // "player" took the entry of Player over
    EXPECT_TRUE(c[2]["name"].IsNull());  // the first Dog: the later one took the name
    EXPECT_TRUE(c[3]["name"].IsNull());  // no name
    EXPECT_EQ(c[4]["name"].text, "Dog");
    EXPECT_TRUE(c[5]["name"].IsNull());
    EXPECT_EQ(c[6]["name"].text, "cat");
    EXPECT_EQ(c[7]["name"].text, "player");
}

// No Stage4.dat is written. The run exits 1, but it still dumps what was loaded to stdout.
TEST_F(CliDumpTest, MissingStageFile) {
    const Result r = RunProgram({"--headless", "--dump", "-", stage.string()});
    EXPECT_EQ(r.status, 1);
    // First the hint (where a stage is), then the game's own error box.
    const std::string hint = MissingStageHint(fs::canonical(stage), fs::canonical(QUENWICK_BINARY).parent_path());
    // rfind(prefix, 0) == 0 is a starts-with test. MissingStageHint is given canonical paths, and
    // its first line names the canonical stage folder.
    EXPECT_EQ(hint.rfind("quenwick: no Stage4.dat in " + fs::canonical(stage).string() + "; ", 0), 0u) << hint;
    // Then where and why, in English, with the stage file named as it was from the start folder.
    const std::string path = (stage / "Stage4.dat").string();
    // Three stderr lines follow in order: the hint, the game's own message, and a line naming the
    // file as given on the command line with its canonical path in parentheses.
    EXPECT_EQ(r.err, hint + "\nquenwick: ﾌｧｲﾙ Stage4.dat は開けません.\n" + path +
                         ": error: Stage4.dat cannot be opened: there is no such file (looked for as " +
                         (fs::canonical(stage) / "Stage4.dat").string() + "); check its name and that it lies in the stage's folder\n");
    const Json d = Dump(r);
    EXPECT_EQ(d["errors"].Strings(), (std::vector<std::string>{"ﾌｧｲﾙ Stage4.dat は開けません."}));
    EXPECT_FALSE(d["timer"].boolean);
    // With nothing loaded, only the two fixed records remain, and the timer is off.
    EXPECT_EQ(d["registry"].Strings(), (std::vector<std::string>{"Start=0", "Player=1"}));
    EXPECT_EQ(d["charas"].size(), 2u);
}

TEST_F(CliDumpTest, DumpFileIsTakenFromTheStartingFolder) {
    Write("Stage4.dat", "/Chr Dog\nPos,1,2\n");
    // A relative dump path is resolved against the folder the program started in (dir), not the
    // stage folder it enters. Because the output goes to a file, stdout stays empty.
    const Result r = RunProgram({"--headless", "--dump", "out.json", stage.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    ASSERT_TRUE(fs::exists(dir.Path() / "out.json"));
    EXPECT_FALSE(fs::exists(stage / "out.json"));
    const Json d = JsonReader(ReadAll(dir.Path() / "out.json")).Document();
    EXPECT_EQ(d["charas"][2]["x"].number, 1);
}

// A build without the web engine says how to get one, and exits 2 without writing anything.
TEST_F(CliDumpTest, ExportWithoutTheWebEngineSaysHowToGetIt) {
    // The build flag QUENWICK_WEB decides which of this test and the next runs. Here the run must
    // exit 2, print one line naming the CMake option, and create no output folder.
    if (QUENWICK_WEB) GTEST_SKIP() << "this build has the web engine; the web tests export";
    Write("Stage4.dat", "/Chr Dog\nPos,1,2\n");
    const Result r = RunProgram({"--export-web", (dir.Path() / "page").string(), stage.string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(LineCount(r.err), 1);
    EXPECT_NE(r.err.find("-DQUENWICK_WEB=ON"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir.Path() / "page"));
}

// An exported page carries the engine's licence, whole, in a comment; the stage stays its author's.
TEST_F(CliDumpTest, AnExportedPageCarriesTheEnginesLicence) {
    // Each phrase must appear in the page. Every phrase except the one about the stage's ownership
    // must also appear in LICENSE at the source root, which ties the page's copy to that file.
    if (!QUENWICK_WEB) GTEST_SKIP() << "this build has no web engine";
    Write("Stage4.dat", "/Chr Dog\nPos,1,2\n");
    const Result r = RunProgram({"--export-web", (dir.Path() / "page").string(), stage.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string page = ReadAll(dir.Path() / "page" / "index.html");
    const std::string licence = ReadAll(fs::path(QUENWICK_SOURCE_DIR) / "LICENSE");
    for (const char* words : {"Copyright (c) 2026 The Quenwick developers", "Permission is hereby granted, free of charge",
                              "THE SOFTWARE IS PROVIDED \"AS IS\"", "is its author's"}) {
        EXPECT_NE(page.find(words), std::string::npos) << words;
        if (std::string_view(words) != "is its author's") EXPECT_NE(licence.find(words), std::string::npos) << words;
    }
}

// Help goes to stdout and mentions --headless. Version is exactly one line starting with the
// program's name and a space. Neither run writes to stderr.
TEST_F(CliDumpTest, HelpAndVersionExitZero) {
    const Result help = RunProgram({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--headless"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");

    const Result version = RunProgram({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("quenwick ", 0), 0u) << version.out;
    EXPECT_EQ(LineCount(version.out), 1);
    EXPECT_EQ(version.err, "");
}

TEST_F(CliDumpTest, UsageErrorsExitTwoWithOneLine) {
    // The cases are an unknown option, a missing value, a headless option without --headless,
    // non-numeric ticks, two stage folders, and export combined with other options. Each must exit
    // 2 with one prefixed stderr line and nothing on stdout.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--headless", "--frobnicate", stage.string()},
        {"--headless", "--dump"},            // a missing value
        {"--dump", "-", stage.string()},     // a headless option without --headless
        {"--headless", "--ticks", "many"},
        {"--headless", stage.string(), stage.string()},
        {"--export-web"},                             // a missing value
        {"--export-web", "out", "--headless", stage.string()},  // the export goes alone
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const Result r = RunProgram(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(LineCount(r.err), 1) << r.err;
        EXPECT_EQ(r.err.rfind("quenwick: ", 0), 0u) << r.err;
        EXPECT_EQ(r.err.back(), '\n');
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(CliDumpTest, StageDirMayNameTheStageFileInAnyLetterCase) {
    // Run from dir: a bare file name has no folder part and names the current folder.
    const struct {
        const char* folder;
        const char* name;
    } cases[] = {{"a", "Stage4.dat"}, {"b", "STAGE4.DAT"}, {"c", "stage4.dAT"}, {"", "Stage4.dat"}};
    for (const auto& c : cases) {
        const fs::path folder = dir.Path() / c.folder;
        fs::create_directories(folder);
        WriteFile(folder / c.name, "/Chr Dog\nPos,1,2\n");
        // fs::path("") / name is just the name, so the last case passes a bare file name, which
        // names dir itself.
        const std::string arg = (fs::path(c.folder) / c.name).string();
        SCOPED_TRACE(arg);
        // A path to the stage file in any letter case is accepted, and its folder becomes the
        // stage; charas[2] is the Dog block.
        const Result r = RunProgram({"--headless", "--dump", "-", arg});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(Dump(r)["charas"][2]["x"].number, 1);
        fs::remove(folder / c.name);
    }
}

TEST_F(CliDumpTest, StageDirThatCannotBeEntered) {
    const fs::path file = dir.Path() / "plain.txt";
    WriteFile(file, "x");
    WriteSolid("garden.bmp", 4, 4, clRed);
    // The cases are a missing folder, a plain file, a BMP inside the stage, a file under a missing
    // folder, and Stage4.dat in a stage that has none. Unlike the missing-stage test, which exits
    // 1 inside an existing folder, each of these exits 2 before loading.
    const std::string cases[] = {(dir.Path() / "no-such-folder").string(), file.string(), (stage / "garden.bmp").string(),
                                 (dir.Path() / "no-such-folder" / "Stage4.dat").string(),
                                 (stage / "Stage4.dat").string()};
    for (const std::string& d : cases) {
        SCOPED_TRACE(d);
        const Result r = RunProgram({"--headless", "--dump", "-", d});
        EXPECT_EQ(r.status, 2);
        const std::string prefix = "quenwick: cannot enter " + d + ": ";
        ASSERT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
        // Requires at least one byte of reason beyond the final newline.
        EXPECT_GT(r.err.size(), prefix.size() + 1) << "no reason given";
        EXPECT_EQ(LineCount(r.err), 1);
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
