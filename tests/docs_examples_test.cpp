// The examples of the stage authors' guide, docs/stage-language.md, run as printed: every
// ```stage block loads without an error box and gives --check nothing to say; every
// ```stage-mistake block gives exactly the --check output of the ```check block after it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "script/Language.h"
#include "shell/headless/Check.h"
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

// The guide's three pictures: a red (walkable) map, a background with a yellow hole, and a
// sheet of 3 x 2 cells of 32 x 32.
void WriteGuideArt(const TempDir& dir) {
    dir.WriteSolidBmp("map.bmp", 64, 48, 0x0000FF);
    std::vector<TColor> back(64 * 48, 0x00A000);
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 20; ++x) back[static_cast<std::size_t>(y * 64 + x)] = 0x00FFFF;
    dir.WriteBmp("back.bmp", 64, 48, back);
    std::vector<TColor> hero(96 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x)
            hero[static_cast<std::size_t>(y * 96 + x)] = static_cast<TColor>(0x101010 * (x / 32 + 1) + 0x40 * (y / 32));
    dir.WriteBmp("hero.bmp", 96, 64, hero);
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
