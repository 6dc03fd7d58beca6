// RunScript: each line is cut into tokens, dispatch decides what the line reaches, and that runs.
// Lines that cannot be used do nothing. The work of a host's call and block nesting are bounded.
#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>

#include "chara/Chara.h"
#include "game/StageFile.h"
#include "script/Commands.h"
#include "script/Dispatch.h"
#include "game/Limits.h"
#include "script/ScriptObserver.h"
#include "script/Tokens.h"
#include "shell/platform/Text.h"

namespace {

// Keeps the call depth right however a nested run ends.
struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
};

}  // namespace

void TfmMain::BitmapFileRead(const std::string& file, std::size_t bytes, const TBitmap& picture) {
    // Decoding costs by the file's bytes or by the pixels made, whichever is more: a small
    // compressed file can make a large picture.
    const std::int64_t pixelBytes = std::int64_t{picture.Width()} * picture.Height() * 4;
    FCallWork += 1 + std::max(static_cast<std::int64_t>(bytes), pixelBytes) / kFileBytesPerWork;
    if (OnBitmapFileLoaded) OnBitmapFileLoaded(file);
}

namespace {

// Says where a call that did too much work was, so that the author finds the loop.
std::string TooMuchWorkCause(std::int64_t limit, std::string_view block, int blockLine, int line) {
    std::string where = "at " + StageFileName(kStageName) + ":" + std::to_string(line);
    if (!block.empty())
        where = "in the block " + DecodeForDisplay(block) + " (called at " + StageFileName(kStageName) + ":" +
                std::to_string(blockLine) + "), " + where;
    return "the scripts did more than " + std::to_string(limit) +
           " units of work in one load, tick or key (a line is a unit, and one more for every " +
           std::to_string(kLineBytesPerWork) + " bytes of it), " + where +
           "; blocks that each call others several times multiply their work";
}

}  // namespace

void TfmMain::RunScript(TChara* target, Script lines) {
    if (!lines) return;
    // One token list a nesting level, kept from run to run: a run allocates nothing once warm.
    if (FTokenLists.size() <= static_cast<std::size_t>(FCallDepth)) FTokenLists.push_back(std::make_unique<TokenList>());
    TokenList& tokens = *FTokenLists[static_cast<std::size_t>(FCallDepth)];
    // A script that runs a second time without having changed keeps its lines' tokens from then
    // on: a handler's lines are cut once, not on every run.
    TStringList::Derived& derived = lines->DerivedData();
    if (!derived.data && ++derived.reads >= 2) {
        auto cut = std::make_shared<const ScriptTokens>(*lines);
        FCallWork += static_cast<std::int64_t>(cut->Bytes()) / kLineBytesPerWork;
        derived.data = std::move(cut);
    }
    // The cut tokens of the lines as they are now, if kept; held while a line runs, since the
    // line may change the list, which then drops them.
    std::shared_ptr<const void> held = derived.data;
    // A loaded stage's lines never change: tokens view them where they lie, and the run keeps them.
    const std::shared_ptr<const SharedLines> stable = lines->SharedText();
    // The count is read again before every line: a handler may refill its own list.
    for (int i = 0; i < lines->Count(); ++i) {
        if (lines->DerivedData().data != held) held = lines->DerivedData().data;
        const auto* cut = static_cast<const ScriptTokens*>(held.get());
        const StringItem item = lines->Item(i);
        if (cut ? cut->Blank(i) : IsScriptBlank(item.text)) continue;
        const int lineNo = item.line;
        if (Observer) Observer->LineStarting(lineNo);
        FCallWork += 1 + static_cast<std::int64_t>(std::min(item.text.size(), kMaxTokenisedBytes)) / kLineBytesPerWork;
        try {
            if (FCallWork > CallWorkLimit)
                throw ERunLengthError(TooMuchWorkCause(CallWorkLimit, FRunningBlock, FRunningBlockLine, lineNo));
            // From here on only the tokens are read, never item.
            if (cut) cut->CopyTo(i, tokens);
            else Tokenise(item.text, tokens, stable == nullptr);
            if (tokens.count == 0)  // no token within the first 4095 bytes
                throw EListError("the line's first word lies beyond its first 4095 bytes, which is all that is read of a line");

            const Dispatch d = DispatchLine(*this, target, tokens);
            if (Observer) Observer->LineDispatched(lineNo, d, tokens);
            switch (d.kind) {
                case Dispatch::Kind::Command: d.command->run(CommandLine{*this, *d.command, d.target, tokens, lineNo}); break;
                case Dispatch::Kind::Handler: CmdHandler(*d.target, *d.handler, tokens, lineNo); break;
                case Dispatch::Kind::BlockCall: {
                    if (FCallDepth >= kMaxCallDepth) throw ECallDepthError(std::string(d.word), kMaxCallDepth);
                    DepthGuard guard(FCallDepth);
                    const std::string_view outerBlock = std::exchange(FRunningBlock, d.word);
                    const int outerLine = std::exchange(FRunningBlockLine, lineNo);
                    RunScript(d.target, d.block->Lines);
                    FRunningBlock = outerBlock;
                    FRunningBlockLine = outerLine;
                    break;
                }
                case Dispatch::Kind::Nothing: break;
            }
        } catch (EGameError& e) {
            e.PlaceAt(lineNo);  // the innermost line that was running
            throw;
        }
    }
}
