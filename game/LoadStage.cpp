// LoadStage: the stage file's lines and blocks become the running stage.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "chara/Chara.h"
#include "game/Limits.h"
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
    std::size_t count;
};
constexpr std::size_t kNoRun = SIZE_MAX;

// Room for the lines of a stage whose lines average this many bytes, made at once; a stage of
// shorter lines makes its array grow.
constexpr std::size_t kBytesALineAtFirst = 16;

// The block that body lines go to while the file is read: none, or a character and its index.
struct CurrentBlock {
    TfmMain::TChara* chara = nullptr;
    std::size_t index = 0;
};

// A tag line chooses the current block and sets its flags. Out of line: the loop over the lines
// stays small for the body lines, which are nearly all of them.
[[gnu::noinline]] void EnterBlock(TfmMain& form, const TagLine& tag, TagBlock block, std::size_t number, CurrentBlock& current) {
    switch (block) {
        case TagBlock::None: current.chara = nullptr; break;  // the lines up to the next tag are dropped
        case TagBlock::Start: current = {form.FStart, 0}; break;
        case TagBlock::Player: current = {form.FPlayer, 1}; break;
        case TagBlock::Same: break;  // the current block goes on, with the tag's flags
        case TagBlock::New:
            if (form.FCharas.size() >= form.BlockLimit) {
                EOutOfMemory e("the stage has more than " + std::to_string(form.BlockLimit) +
                               " blocks, the most the game loads; this tag line opens one more");
                e.PlaceAt(static_cast<int>(number));
                throw e;
            }
            current = {form.AppendChara(), form.FCharas.size() - 1};
            if (!tag.name.empty()) form.FVariable->Put(tag.name, static_cast<std::int32_t>(current.index));
            break;
    }
    if (current.chara != nullptr) {
        current.chara->IsChr = tag.isChr;
        current.chara->IsEvt = tag.isEvt;
    }
}

}  // namespace

void TfmMain::LoadStage(const std::string& stage) {
    BeginCall();
    // A fresh Start block and player, registered before anything can fail.
    ClearCharas(FCharas);
    FStart = AppendChara();
    FVariable->Put(kStartName, 0);
    FPlayer = AppendChara();
    FVariable->Put(kPlayerName, 1);

    // The file, read whole (a file past the bound is refused unread). Block lines are records of
    // where they lie in it, kept in one array in file order that the blocks share, so loading
    // copies no line.
    auto shared = std::make_shared<SharedLines>();
    shared->content = ReadFileAtMost(StageFileName(stage), kMaxStageFileBytes);
    // The lines' records: room made for the usual stage at once, trimmed to what was kept below.
    shared->items.Resize(shared->content.size() / kBytesALineAtFirst + 1);

    // Tag lines choose the current block (none before the first), and set its flags; the other
    // lines that are not blank go to it. Each block's lines form one run of the shared array.
    std::vector<BlockRun> runs;
    CurrentBlock current;
    const char* const base = shared->content.data();
    ForEachBlockLine(
        shared->content, [&](const TagLine& tag, TagBlock block, std::size_t number, std::string_view, bool) { EnterBlock(*this, tag, block, number, current); },
        [&](std::string_view line, std::size_t number) {
            // Lines are only ever appended, so a run goes on while its block does.
            if (runs.empty() || runs.back().block != current.index) runs.push_back({current.index, shared->items.size(), 0});
            shared->items.push_back({static_cast<std::uint32_t>(line.data() - base), static_cast<std::uint32_t>(line.size()),
                                     static_cast<std::int32_t>(number)});
            ++runs.back().count;
        });
    // A block whose lines stand in one run shares them; a block that later tags named again
    // (Start and Player can be continued) has its runs copied together after the file's lines.
    std::vector<std::size_t> firstRun(FCharas.size(), kNoRun);
    std::vector<std::size_t> linesOf(FCharas.size(), 0);
    std::size_t copies = 0;
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const std::size_t b = runs[k].block;
        if (firstRun[b] == kNoRun) firstRun[b] = k;
        else if (linesOf[b] == runs[firstRun[b]].count) copies += linesOf[b];  // its second run
        if (firstRun[b] != k) copies += runs[k].count;
        linesOf[b] += runs[k].count;
    }
    LineRecords& items = shared->items;
    items.Resize(items.size() + copies);  // exactly the records that are kept
    for (std::size_t b = 0; b < FCharas.size(); ++b) {
        if (firstRun[b] == kNoRun || linesOf[b] == runs[firstRun[b]].count) continue;
        const std::size_t at = items.size();
        for (std::size_t k = firstRun[b]; k < runs.size(); ++k)
            if (runs[k].block == b)
                for (std::size_t i = runs[k].first; i < runs[k].first + runs[k].count; ++i) {
                    const LineRecord copy = items[i];
                    items.push_back(copy);
                }
        runs[firstRun[b]] = {b, at, linesOf[b]};
    }
    for (std::size_t b = 0; b < FCharas.size(); ++b)
        if (firstRun[b] != kNoRun) FCharas[b]->Lines->Share(shared, runs[firstRun[b]].first, static_cast<int>(linesOf[b]));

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
