// LoadStage: the stage file's lines and blocks become the running stage.
#include <memory>

#include "chara/Chara.h"
#include "game/MainForm.h"
#include "game/StageFile.h"
#include "game/Variable.h"
#include "shell/platform/Files.h"
#include "shell/platform/Text.h"

std::string StageFileName(const std::string& stage) {
    std::size_t dot = std::string::npos;
    for (std::size_t i = 0; i < stage.size(); ++i) {
        const auto b = static_cast<unsigned char>(stage[i]);
        if (IsSjisLeadByte(b) && i + 1 < stage.size()) {
            ++i;  // the trail byte is never a separator or a dot
            continue;
        }
        if (b == '\\' || b == ':') dot = std::string::npos;
        else if (b == '.') dot = i;
    }
    return (dot == std::string::npos ? stage : stage.substr(0, dot)) + ".dat";
}

std::vector<std::string_view> SplitStageLines(std::string_view content) {
    if (const auto nul = content.find('\0'); nul != std::string_view::npos)
        content = content.substr(0, nul);
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < content.size()) {
        const char ch = content[i];
        if (ch == '\r' || ch == '\n') {
            lines.push_back(content.substr(start, i - start));
            i += (ch == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < content.size()) lines.push_back(content.substr(start));
    return lines;
}

std::string_view TrimBlanks(std::string_view line) {
    std::size_t b = 0;
    std::size_t e = line.size();
    while (b < e && static_cast<unsigned char>(line[b]) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(line[e - 1]) <= 0x20) --e;
    return line.substr(b, e - b);
}

bool IsBlankLine(std::string_view line) { return TrimBlanks(line).empty(); }

void TfmMain::LoadStage(const std::string& stage) {
    // 1-3: a fresh Start block and player, registered before anything can fail.
    ClearCharas(FCharas);
    FCharas.push_back(std::make_unique<TChara>(*this));
    FStart = FCharas.back().get();
    FVariable->Put("Start", 0);
    FCharas.push_back(std::make_unique<TChara>(*this));
    FPlayer = FCharas.back().get();
    FVariable->Put("Player", 1);

    // 4: the file, read whole; its lines live as long as the load.
    const std::string content = ReadStageFile(StageFileName(stage));
    const std::vector<std::string_view> lines = SplitStageLines(content);

    // 5: tag lines choose the current block; body lines go to it.
    TChara* current = nullptr;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string_view line = lines[n];
        if (IsBlankLine(line)) continue;
        if (line.front() != '/') {
            if (current != nullptr) current->Lines->Add(std::string(line), static_cast<int>(n + 1));
            continue;
        }
        bool isChr = true;
        bool isEvt = true;
        std::string_view rest = line.substr(1);
        if (line.substr(0, 4) == "/Chr") {
            isEvt = false;
            rest = line.substr(4);
        } else if (line.substr(0, 4) == "/Evt") {
            isChr = false;
            rest = line.substr(4);
        }
        const std::string_view name = TrimBlanks(rest);
        if (!name.empty() && name.front() == '*') {
            current = nullptr;
        } else if (name == "Start") {
            current = FStart;
        } else if (name == "Player") {
            current = FPlayer;
        } else if (!name.empty() && name.front() == '/') {
            // The current block goes on.
        } else {
            FCharas.push_back(std::make_unique<TChara>(*this));
            current = FCharas.back().get();
            if (!name.empty())
                FVariable->Put(std::string(name), static_cast<std::int32_t>(FCharas.size() - 1));
        }
        if (current != nullptr) {
            current->IsChr = isChr;
            current->IsEvt = isEvt;
        }
    }

    // 6: definitions, the player first; blocks that cannot be called lose their lines.
    for (std::size_t i = 1; i < FCharas.size(); ++i) {
        TChara* c = FCharas[i].get();
        if (c->IsChr) RunScript(c, c->Lines);
        if (!c->IsEvt) c->Lines.reset();
    }

    // 7-8: the Start block, with no target; then the clock.
    RunScript(nullptr, FStart->Lines);
    Timer.SetEnabled(true);
}
