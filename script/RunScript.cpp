// RunScript: each line is cut into tokens, the "=" and "." rules pick the command word and the
// line target, and the dispatch table decides what runs. Lines that cannot be used do nothing.
#include <string_view>

#include "chara/Chara.h"
#include "game/Variable.h"
#include "script/Commands.h"
#include "script/Script.h"
#include "script/ScriptObserver.h"

namespace {

using Reason = ScriptObserver::Reason;

struct TCommand {
    std::string_view word;
    int minTokens;
    CommandFn run;
};

// Dispatch order; the first entry whose word matches and whose token count holds takes the line.
// Back and Data need no target; the others do.
constexpr TCommand kTargetFree[] = {
    {"Back", 2, CmdBack},
    {"Data", 2, CmdData},
};
constexpr TCommand kTargeted[] = {
    {"Image", 4, CmdImage},   {"Pos", 3, CmdPos},       {"Hide", 1, CmdHide},
    {"In", 5, CmdIn},         {"Motion", 1, CmdMotion}, {"Type", 2, CmdType},
    {"Length", 2, CmdLength}, {"HotPt", 3, CmdHotPt},   {"Radius", 2, CmdRadius},
    {"Dr", 2, CmdDr},         {"C", 2, CmdC},
};

// Keeps the call depth right however a nested run ends.
struct TDepthGuard {
    int& depth;
    explicit TDepthGuard(int& d) : depth(d) { ++depth; }
    ~TDepthGuard() { --depth; }
};

}  // namespace

void TfmMain::RunScript(TChara* target, TScript lines) {
    if (!lines) return;
    TTokenList tokens;
    // The count is read again before every line: a handler may refill its own list.
    for (int i = 0; i < lines->Count(); ++i) {
        const TStringItem& item = lines->Item(i);
        if (IsScriptBlank(item.Text)) continue;
        const int lineNo = item.Line;
        Tokenise(item.Text, tokens);  // from here on only the tokens are read, never item
        if (tokens.Count == 0) throw EListError();  // no token within the first 4095 bytes

        TCommandLine cmd{*this, target, tokens, lineNo};
        std::string_view word = tokens[0];
        // "=" rule: the text after the first "=" becomes token 1.
        if (const auto eq = word.find('='); eq != std::string_view::npos) {
            tokens.Insert(1, word.substr(eq + 1));
            word = word.substr(0, eq);
        }
        // "." rule: a registered block before the first "." becomes the line target.
        if (const auto dot = word.find('.'); dot != std::string_view::npos) {
            const std::int32_t v = FVariable->GetBlock(word.substr(0, dot));
            if (v >= 0) cmd.target = CharaAt(v);
            else if (Observer) Observer->LineIgnored(lineNo, Reason::PrefixNotBlock, word.substr(0, dot));
            word = word.substr(dot + 1);
        }
        const int n = tokens.Count;

        bool done = false;
        bool keywordTooShort = false;
        for (const TCommand& c : kTargetFree) {
            if (word != c.word) continue;
            if (n >= c.minTokens) {
                c.run(cmd);
                done = true;
            } else {
                keywordTooShort = true;
            }
            break;
        }
        if (done) continue;
        if (cmd.target == nullptr) {
            if (Observer) Observer->LineIgnored(lineNo, word.empty() ? Reason::EmptyCommand : Reason::NoTarget, word);
            continue;
        }
        for (const TCommand& c : kTargeted) {
            if (word != c.word) continue;
            if (n >= c.minTokens) {
                c.run(cmd);
                done = true;
            } else {
                keywordTooShort = true;
            }
            break;
        }
        if (done) continue;
        if (word.size() >= 2 && word.substr(0, 2) == "On") {
            CmdHandler(cmd, word);
            continue;
        }
        // Block call.
        if (word.empty()) {
            if (Observer) Observer->LineIgnored(lineNo, Reason::EmptyCommand, word);
            continue;
        }
        const std::int32_t v = FVariable->GetBlock(word);
        if (v < 0) {
            if (Observer)
                Observer->LineIgnored(lineNo, keywordTooShort ? Reason::TooFewTokens : Reason::UnknownWord, word);
            continue;
        }
        TChara* block = CharaAt(v);
        if (!block->Lines) {
            if (Observer) Observer->LineIgnored(lineNo, Reason::BlockWithoutLines, word);
            continue;
        }
        if (FCallDepth >= kMaxCallDepth) throw ECallDepthError(std::string(word), kMaxCallDepth);
        TDepthGuard guard(FCallDepth);
        RunScript(cmd.target, block->Lines);
    }
}
