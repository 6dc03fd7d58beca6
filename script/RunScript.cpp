// RunScript: each line is cut into tokens, the "=" and "." rules pick the command word and the
// line target, and the dispatch table decides what runs. Lines that cannot be used do nothing.
#include <string_view>
#include <utility>

#include "game/StageFile.h"
#include "shell/platform/Text.h"

#include "chara/Chara.h"
#include "game/Variable.h"
#include "script/Commands.h"
#include "script/Dispatch.h"
#include "script/Script.h"
#include "script/ScriptObserver.h"

namespace {

using Reason = ScriptObserver::Reason;

// Dispatch order; the first entry whose word matches and whose token count holds takes the line.
// Back and Data need no target; the others do.
constexpr TCommand kTargetFree[] = {
    {"Back", 2, false, CmdBack},
    {"Data", 2, false, CmdData},
};
constexpr TCommand kTargeted[] = {
    {"Image", 4, true, CmdImage},   {"Pos", 3, true, CmdPos},       {"Hide", 1, true, CmdHide},
    {"In", 5, true, CmdIn},         {"Motion", 1, true, CmdMotion}, {"Type", 2, true, CmdType},
    {"Length", 2, true, CmdLength}, {"HotPt", 3, true, CmdHotPt},   {"Radius", 2, true, CmdRadius},
    {"Dr", 2, true, CmdDr},         {"C", 2, true, CmdC},
};

// The entry of table whose word is word, or nullptr; no word stands in a table twice.
template <std::size_t N>
const TCommand* Find(const TCommand (&table)[N], std::string_view word) {
    for (const TCommand& c : table)
        if (word == c.word) return &c;
    return nullptr;
}

// Keeps the call depth right however a nested run ends.
struct TDepthGuard {
    int& depth;
    explicit TDepthGuard(int& d) : depth(d) { ++depth; }
    ~TDepthGuard() { --depth; }
};

}  // namespace

const TCommand* FindKeyword(std::string_view word) {
    if (const TCommand* c = Find(kTargetFree, word)) return c;
    return Find(kTargeted, word);
}

TDispatch DispatchLine(const TfmMain& form, TfmMain::TChara* target, TTokenList& tokens) {
    TDispatch d;
    d.target = target;
    std::string_view word = tokens[0];
    // "=" rule: the text after the first "=" becomes token 1.
    if (const auto eq = word.find('='); eq != std::string_view::npos) {
        tokens.Insert(1, word.substr(eq + 1));
        word = word.substr(0, eq);
    }
    // "." rule: a registered block before the first "." becomes the line target.
    if (const auto dot = word.find('.'); dot != std::string_view::npos) {
        const std::string_view prefix = word.substr(0, dot);
        const std::int32_t v = form.FVariable->GetBlock(prefix);
        if (v >= 0) {
            d.target = form.CharaAt(v);
        } else {
            d.prefixNotBlock = true;
            d.badPrefix = prefix;
        }
        word = word.substr(dot + 1);
    }
    d.word = word;
    const int n = tokens.Count;

    // A keyword whose token count fails is passed over, down to the block call.
    bool keywordTooShort = false;
    if (const TCommand* c = Find(kTargetFree, word)) {
        if (n >= c->minTokens) {
            d.kind = TDispatch::TKind::Command;
            d.command = c;
            return d;
        }
        keywordTooShort = true;
    }
    if (d.target == nullptr) {
        d.reason = word.empty() ? Reason::EmptyCommand : Reason::NoTarget;
        return d;
    }
    if (const TCommand* c = Find(kTargeted, word)) {
        if (n >= c->minTokens) {
            d.kind = TDispatch::TKind::Command;
            d.command = c;
            return d;
        }
        keywordTooShort = true;
    }
    if (word.size() >= 2 && word.substr(0, 2) == "On") {
        d.kind = TDispatch::TKind::Handler;
        return d;
    }
    // Block call.
    if (word.empty()) {
        d.reason = Reason::EmptyCommand;
        return d;
    }
    const std::int32_t v = form.FVariable->GetBlock(word);
    if (v < 0) {
        d.reason = keywordTooShort ? Reason::TooFewTokens : Reason::UnknownWord;
        return d;
    }
    d.block = form.CharaAt(v);
    if (!d.block->Lines) {
        d.reason = Reason::BlockWithoutLines;
        return d;
    }
    d.kind = TDispatch::TKind::BlockCall;
    return d;
}

void ReportDispatch(ScriptObserver& observer, int line, const TDispatch& d) {
    if (d.prefixNotBlock) observer.LineIgnored(line, Reason::PrefixNotBlock, d.badPrefix);
    if (d.kind == TDispatch::TKind::Nothing) observer.LineIgnored(line, d.reason, d.word);
}

void TfmMain::BitmapFileRead(const std::string& file, std::size_t bytes) {
    FRunWork += 1 + static_cast<std::int64_t>(bytes / kFileBytesPerWork);
    if (OnBitmapFileLoaded) OnBitmapFileLoaded(file);
}

namespace {

// Says where a run that did too much work was, so that the author finds the loop.
std::string RunTooLongCause(std::int64_t limit, std::string_view block, int blockLine, int line) {
    std::string where = "at " + StageFileName(kStageName) + ":" + std::to_string(line);
    if (!block.empty())
        where = "in the block " + DecodeForDisplay(block) + " (called at " + StageFileName(kStageName) + ":" +
                std::to_string(blockLine) + "), " + where;
    return "the script did more than " + std::to_string(limit) + " steps of work without ending, " + where +
           "; blocks that each call others several times multiply their work";
}

}  // namespace

void TfmMain::RunScript(TChara* target, TScript lines) {
    if (!lines) return;
    if (FCallDepth == 0) {  // a new outermost run: handler, definitions or Start
        FRunWork = 0;
        FRunningBlock = {};
    }
    // One token list a nesting level, kept from run to run: a run allocates nothing once warm.
    if (FTokenLists.size() <= static_cast<std::size_t>(FCallDepth)) FTokenLists.push_back(std::make_unique<TTokenList>());
    TTokenList& tokens = *FTokenLists[static_cast<std::size_t>(FCallDepth)];
    // The count is read again before every line: a handler may refill its own list.
    for (int i = 0; i < lines->Count(); ++i) {
        const TStringItem& item = lines->Item(i);
        if (IsScriptBlank(item.Text)) continue;
        const int lineNo = item.Line;
        if (Observer) Observer->LineStarting(lineNo);
        if (++FRunWork > RunWorkLimit)
            throw ERunLengthError(RunTooLongCause(RunWorkLimit, FRunningBlock, FRunningBlockLine, lineNo));
        try {
            Tokenise(item.Text, tokens);  // from here on only the tokens are read, never item
            if (tokens.Count == 0) throw EListError();  // no token within the first 4095 bytes

            const TDispatch d = DispatchLine(*this, target, tokens);
            if (Observer) ReportDispatch(*Observer, lineNo, d);
            const TCommandLine cmd{*this, d.target, tokens, lineNo, false};
            switch (d.kind) {
                case TDispatch::TKind::Command: d.command->run(cmd); break;
                case TDispatch::TKind::Handler: CmdHandler(cmd, d.word); break;
                case TDispatch::TKind::BlockCall: {
                    if (FCallDepth >= kMaxCallDepth) throw ECallDepthError(std::string(d.word), kMaxCallDepth);
                    TDepthGuard guard(FCallDepth);
                    const std::string_view outerBlock = std::exchange(FRunningBlock, d.word);
                    const int outerLine = std::exchange(FRunningBlockLine, lineNo);
                    RunScript(d.target, d.block->Lines);
                    FRunningBlock = outerBlock;
                    FRunningBlockLine = outerLine;
                    break;
                }
                case TDispatch::TKind::Nothing: break;
            }
        } catch (EGameError& e) {
            e.PlaceAt(lineNo);  // the innermost line that was running
            throw;
        }
    }
}
