// LoadStage: the stage file's lines and blocks become the running stage.
#include <algorithm>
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
    std::vector<std::string_view> lines;
    ForEachStageLine(content, [&](std::string_view line, std::size_t) { lines.push_back(line); });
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

    // 4: the file, read whole. Block lines are views into it, kept in one array in file order
    // that the blocks share, so loading copies no line.
    auto shared = std::make_shared<TSharedLines>();
    shared->Content = ReadStageFile(StageFileName(stage));

    // 5: tag lines choose the current block; body lines go to it. Each block's lines form one
    // run of the shared array, unless a later tag named the block again (Start and Player can
    // be continued): such a block gets its own copy of its runs.
    struct TRun {
        std::size_t block;
        std::size_t first;
        int count;
    };
    std::vector<TRun> runs;
    TChara* current = nullptr;
    std::size_t currentIndex = 0;
    ForEachStageLine(shared->Content, [&](std::string_view line, std::size_t number) {
        if (IsBlankLine(line)) return;
        if (line.front() != '/') {
            if (current == nullptr) return;
            if (runs.empty() || runs.back().block != currentIndex ||
                runs.back().first + static_cast<std::size_t>(runs.back().count) != shared->Items.size())
                runs.push_back({currentIndex, shared->Items.size(), 0});
            shared->Items.push_back({line, static_cast<int>(number)});
            ++runs.back().count;
            return;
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
            currentIndex = 0;
        } else if (name == "Player") {
            current = FPlayer;
            currentIndex = 1;
        } else if (!name.empty() && name.front() == '/') {
            // The current block goes on.
        } else {
            FCharas.push_back(std::make_unique<TChara>(*this));
            current = FCharas.back().get();
            currentIndex = FCharas.size() - 1;
            if (!name.empty()) FVariable->Put(name, static_cast<std::int32_t>(currentIndex));
        }
        if (current != nullptr) {
            current->IsChr = isChr;
            current->IsEvt = isEvt;
        }
    });
    std::vector<int> runsOf(FCharas.size(), 0);
    for (const TRun& r : runs) ++runsOf[r.block];
    for (const TRun& r : runs) {
        TStringList& list = *FCharas[r.block]->Lines;
        if (runsOf[r.block] == 1) {
            list.Share(shared, r.first, r.count);
        } else {
            for (int k = 0; k < r.count; ++k) {
                const TStringItem& item = shared->Items[r.first + static_cast<std::size_t>(k)];
                list.Add(item.Text, item.Line);
            }
        }
    }

    // 6: definitions, the player first; blocks that cannot be called lose their lines.
    for (std::size_t i = 1; i < FCharas.size(); ++i) {
        TChara* c = FCharas[i].get();
        if (c->IsChr) RunScript(c, c->Lines);
        if (!c->IsEvt) ReleaseScript(c->Lines);
    }

    // 7-8: the Start block, with no target; then the clock.
    RunScript(nullptr, FStart->Lines);
    Timer.SetEnabled(true);
}
