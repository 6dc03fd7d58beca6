// The examples of the stage authors' guide, docs/stage-language.md, run as printed: every
// ```stage block loads without an error box and gives --check nothing to say; every
// ```stage-mistake block gives exactly the --check output of the ```check block after it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "script/Language.h"
#include "shell/author/Check.h"
#include "shell/author/Starter.h"
#include "tests/RunProgram.h"
#include "tests/TestStage.h"

namespace {

struct Example {
    int docLine = 0;       // where the block starts in the guide
    std::string kind;      // "stage" or "stage-mistake"
    std::string stage;
    std::string expected;  // stage-mistake: the check block that follows
    bool hasExpected = false;
};

std::vector<Example> ExamplesOfGuide() {
    std::ifstream in(std::string(QUENWICK_SOURCE_DIR) + "/docs/stage-language.md");
    std::vector<Example> examples;
    std::string line;
    int number = 0;
    std::string fence;  // the info string of the open block; empty outside blocks
    std::string body;
    while (std::getline(in, line)) {
        ++number;
        if (fence.empty()) {
            if (line.rfind("```", 0) == 0) {
                fence = line.substr(3);
                body.clear();
                if (fence.empty()) fence = "-";
                if (fence == "stage" || fence == "stage-mistake") examples.push_back({number, fence, "", "", false});
            }
            continue;
        }
        if (line != "```") {
            body += line + "\n";
            continue;
        }
        if (fence == "stage" || fence == "stage-mistake") {
            examples.back().stage = body;
        } else if (fence == "check" && !examples.empty() && examples.back().kind == "stage-mistake" &&
                   !examples.back().hasExpected) {
            examples.back().expected = body;
            examples.back().hasExpected = true;
        }
        fence.clear();
    }
    return examples;
}

// The guide's three pictures are the starter stage's (quenwick --new): a background, an attribute
// map and a sheet of 3 x 2 cells of 32 x 32.
void WriteGuideArt(const TempDir& dir) {
    for (const auto& [name, bytes] : StarterFiles())
        if (name != "Stage4.dat") dir.Write(name, bytes);
}

std::string Output(const std::vector<Finding>& findings) {
    std::string s;
    for (const Finding& f : findings) s += FormatFinding(f) + "\n";
    return s;
}

TEST(GuideExamples, RunAsPrinted) {
    const std::vector<Example> examples = ExamplesOfGuide();
    ASSERT_FALSE(examples.empty()) << "no ```stage block found in docs/stage-language.md";
    bool sawMistake = false;
    for (const Example& ex : examples) {
        SCOPED_TRACE("docs/stage-language.md:" + std::to_string(ex.docLine) + " (" + ex.kind + ")");
        TempDir dir;
        WriteGuideArt(dir);
        dir.WriteStage(ex.stage);
        if (ex.kind == "stage") {
            TestGame game;
            EXPECT_TRUE(game.Show());
            EXPECT_TRUE(game.errors.empty()) << game.errors.front();
            EXPECT_EQ(Output(CheckStage()), "");
        } else {
            sawMistake = true;
            ASSERT_TRUE(ex.hasExpected) << "a stage-mistake block needs a ```check block after it";
            EXPECT_NE(ex.expected, "");
            EXPECT_EQ(Output(CheckStage()), ex.expected);
        }
    }
    EXPECT_TRUE(sawMistake);
}

// The guide documents the whole language: every command (with its arguments, "Word,..." or the
// word alone), every handler and every movement type of the interpreter's tables.
// The starter stage: written whole into a new or empty folder, clean for the checker, and
// playable: the player walks, and walks behind the house; a folder that holds something is
// refused and keeps what it holds.
TEST(StarterStage, IsWrittenCleanAndPlays) {
    TempDir dir;
    const fs::path stage = dir.Path() / "first";
    const ProgramResult made = RunProgram({"--new", stage.string()});
    ASSERT_EQ(made.status, 0) << made.err;
    for (const char* name : {"Stage4.dat", "back.bmp", "map.bmp", "hero.bmp"}) EXPECT_TRUE(fs::exists(stage / name)) << name;
    const ProgramResult check = RunProgram({"--check", stage.string()});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(check.out, "");
    // Up and right from the start, into the house's blue area.
    WriteFile(dir.Path() / "walk.txt", "0 keydown Up\n0 keydown Right\n12 keyup Up\n18 keyup Right\n");
    const ProgramResult play = RunProgram({"--headless", "--input", (dir.Path() / "walk.txt").string(), "--dump", "-", stage.string()});
    EXPECT_EQ(play.status, 0) << play.err;
    EXPECT_NE(play.out.find("{\"x\": 204, \"y\": 104, \"visible\": true"), std::string::npos) << play.out;

    const fs::path busy = dir.Path() / "busy";
    fs::create_directory(busy);
    WriteFile(busy / "notes.txt", "mine");
    const ProgramResult refused = RunProgram({"--new", busy.string()});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("is not empty"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(busy / "Stage4.dat"));
}

TEST(GuideExamples, DocumentEveryWordOfTheLanguage) {
    std::ifstream in(std::string(QUENWICK_SOURCE_DIR) + "/docs/stage-language.md");
    std::ostringstream text;
    text << in.rdbuf();
    const std::string guide = text.str();
    const auto documented = [&](std::string_view word) {
        const std::string w(word);
        return guide.find("| `" + w + ",") != std::string::npos || guide.find("| `" + w + "`") != std::string::npos;
    };
    for (const CommandDef& c : Commands()) EXPECT_TRUE(documented(c.word)) << c.word;
    for (const HandlerDef& h : Handlers()) EXPECT_TRUE(documented(h.word)) << h.word;
    for (const MoveTypeDef& t : MoveTypes()) EXPECT_NE(guide.find("`" + std::string(t.word) + "`"), std::string::npos) << t.word;
}

}  // namespace
