// LoadStage: the stage file's lines and blocks become the running stage.
#include <memory>
#include <vector>

#include "chara/Chara.h"
#include "game/MainForm.h"
#include "game/StageFile.h"
#include "game/Variable.h"
#include "script/Language.h"
#include "shell/platform/Files.h"

namespace {

// A run of consecutive lines of one block in the stage's shared line array.
struct BlockRun {
    std::size_t block;
    std::size_t first;
    int count;
};

}  // namespace

void TfmMain::LoadStage(const std::string& stage) {
    // A fresh Start block and player, registered before anything can fail.
    ClearCharas(FCharas);
    FStart = AppendChara();
    FVariable->Put(kStartName, 0);
    FPlayer = AppendChara();
    FVariable->Put(kPlayerName, 1);

    // The file, read whole. Block lines are views into it, kept in one array in file order that
    // the blocks share, so loading copies no line.
    auto shared = std::make_shared<SharedLines>();
    shared->content = ReadStageFile(StageFileName(stage));

    // Tag lines choose the current block (none before the first), and set its flags; the other
    // lines that are not blank go to it. Each block's lines form one run of the shared array.
    std::vector<BlockRun> runs;
    TChara* current = nullptr;
    std::size_t currentIndex = 0;
    ForEachBlockLine(
        shared->content,
        [&](const TagLine& tag, TagBlock block) {
            switch (block) {
                case TagBlock::None: current = nullptr; break;
                case TagBlock::Start:
                    current = FStart;
                    currentIndex = 0;
                    break;
                case TagBlock::Player:
                    current = FPlayer;
                    currentIndex = 1;
                    break;
                case TagBlock::Same: break;  // the current block goes on, with the tag's flags
                case TagBlock::New:
                    current = AppendChara();
                    currentIndex = FCharas.size() - 1;
                    if (!tag.name.empty()) FVariable->Put(tag.name, static_cast<std::int32_t>(currentIndex));
                    break;
            }
            if (current != nullptr) {
                current->IsChr = tag.isChr;
                current->IsEvt = tag.isEvt;
            }
        },
        [&](std::string_view line, std::size_t number) {
            const bool continues = !runs.empty() && runs.back().block == currentIndex &&
                                   runs.back().first + static_cast<std::size_t>(runs.back().count) == shared->items.size();
            if (!continues) runs.push_back({currentIndex, shared->items.size(), 0});
            shared->items.push_back({line, static_cast<int>(number)});
            ++runs.back().count;
        });
    // A block whose lines stand in one run shares them; a block that later tags named again
    // (Start and Player can be continued) gets its own copy of its runs.
    std::vector<int> runsOf(FCharas.size(), 0);
    for (const BlockRun& r : runs) ++runsOf[r.block];
    for (const BlockRun& r : runs) {
        TStringList& list = *FCharas[r.block]->Lines;
        if (runsOf[r.block] == 1) {
            list.Share(shared, r.first, r.count);
        } else {
            for (int k = 0; k < r.count; ++k) {
                const StringItem& item = shared->items[r.first + static_cast<std::size_t>(k)];
                list.Add(item.text, item.line);
            }
        }
    }

    // The definition pass, the player first: each definition block runs with its own character as
    // the default target; a block that cannot be called loses its lines.
    for (std::size_t i = 1; i < FCharas.size(); ++i) {
        TChara* c = FCharas[i].get();
        if (c->IsChr) RunScript(c, c->Lines);
        if (!c->IsEvt) ReleaseScript(c->Lines);
    }

    // The Start block runs last, with no target; then the clock starts.
    RunScript(nullptr, FStart->Lines);
    Timer.SetEnabled(true);
}
