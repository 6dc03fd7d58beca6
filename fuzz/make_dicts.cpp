// make_fuzz_dicts FOLDER: writes the fuzz targets' dictionaries from the tables of the stage
// language and of the input file, so that a word added to a table reaches the fuzzer with no
// second list to keep: the tags, commands, handler words, movement types and fixed names; the
// names of the fixtures' blocks and bitmaps; the bytes the tokeniser and the number rule read.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "fuzz/FuzzGame.h"
#include "game/StageFile.h"
#include "script/Language.h"
#include "shell/host/Input.h"
#include "shell/platform/Keys.h"

namespace {

// A dictionary entry: the bytes in double quotes, every byte outside printable ASCII, every
// quote and backslash escaped.
std::string Entry(const std::string& bytes) {
    std::string out = "\"";
    for (const unsigned char ch : bytes) {
        if (ch < 0x20 || ch >= 0x7F || ch == '"' || ch == '\\') {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", ch);
            out += hex;
        } else {
            out += static_cast<char>(ch);
        }
    }
    return out + "\"";
}

bool Write(const std::filesystem::path& file, const std::string& heading, const std::vector<std::string>& words) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "# " << heading << " Made by make_fuzz_dicts from the program's tables.\n";
    std::set<std::string> seen;
    for (const std::string& w : words)
        if (!w.empty() && seen.insert(w).second) out << Entry(w) << "\n";
    return static_cast<bool>(out);
}

// The words of the language, from its tables.
std::vector<std::string> LanguageWords() {
    std::vector<std::string> w{std::string(kStartName), std::string(kPlayerName), std::string(kStartName) + ".",
                               std::string(kPlayerName) + "."};
    for (const CommandDef& c : Commands()) w.emplace_back(c.word);
    for (const HandlerDef& h : Handlers()) w.emplace_back(h.word);
    for (const MoveTypeDef& t : MoveTypes()) w.emplace_back(t.word);
    return w;
}

// The bytes that the tokeniser, the "=" and "." rules and the number rule read, with numbers at
// the edges of 32 bits, Windows paths and two Shift-JIS characters (a full-width letter and one
// whose second byte is a backslash).
const std::vector<std::string> kLineBytes = {
    ",", "\"", "\"\"", "=", ".", " ", "\t", "$", "0x", "x", "-2147483648", "2147483647", "4294967295", "-1",
    "\\", "\x82\x60", "\x81\x5c"};

// The files of the fixture folder, as a stage names them (one in another letter case too).
std::vector<std::string> FixtureFiles() {
    std::vector<std::string> w;
    for (const auto& [name, bytes] : fuzzgame::StageBitmaps()) w.push_back(name);
    w.insert(w.end(), {"dir.bmp", "missing.bmp", "A.BMP"});
    return w;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_dicts FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);

    std::vector<std::string> common = LanguageWords();
    for (const std::string& f : FixtureFiles()) common.push_back(f);
    common.insert(common.end(), kLineBytes.begin(), kLineBytes.end());

    // fuzz_stage: whole stage files, so the tags and the line ends too.
    std::vector<std::string> stage;
    for (const TagDef& t : Tags()) {
        stage.push_back(std::string(t.tag) + " ");
        stage.push_back("\n" + std::string(t.tag) + " ");
    }
    stage.insert(stage.end(), {std::string(kTagMark), std::string(kTagMark) + "*", "\n", "\r\n", "\r", std::string(1, '\0')});
    stage.insert(stage.end(), common.begin(), common.end());

    // fuzz_script: one line against fuzz_script's stage, so its block names (alone and as a
    // prefix) and a sheet key that its Image lines cut.
    std::vector<std::string> script;
    ForEachStageLine(fuzzgame::kScriptStage, [&](std::string_view line, std::size_t) {
        if (!line.starts_with(kTagMark)) return;
        const std::string name(ReadTagLine(line).name);
        if (name.empty()) return;
        script.push_back(name);
        script.push_back(name + ".");
    });
    script.push_back(TfmMain::SheetKey("a.bmp", 16, 16));
    script.insert(script.end(), common.begin(), common.end());

    // fuzz_input: the events, keys and buttons of an input file.
    std::vector<std::string> input;
    for (const EventWord& e : EventWords()) input.emplace_back(e.word);
    for (const KeyName& k : KeyNames()) input.emplace_back(k.name);
    for (const ButtonWord& b : ButtonWords()) input.emplace_back(b.word);
    input.insert(input.end(), {"#", "# ticks ", "\n", "\r\n", "\t", "+", "-", "37", "65535", "65536", "100000000", "100000001",
                               "9223372036854775807"});

    const bool ok = Write(folder / "fuzz_stage.dict", "Block tags, line ends and the words and bytes of the stage language.", stage) &&
                    Write(folder / "fuzz_script.dict", "The stage's block names, and the words and bytes of the stage language.", script) &&
                    Write(folder / "fuzz_input.dict", "Events, keys and buttons of an input file.", input);
    if (!ok) std::fprintf(stderr, "make_fuzz_dicts: cannot write into %s\n", folder.c_str());
    return ok ? 0 : 1;
}
